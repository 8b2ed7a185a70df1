#pragma once

#include <qcoro/qcorotask.h>

#include <memory>

#include "base/rentals/rental_history_list.h"
#include "gui/records/sheet_dialog.h"

class DeskListView;

// "Agreement changes · <reference>": the agreement's amendments, newest first, "Load older
// changes" while the platform holds more. Closed by "Close" or a tap outside; replies that come
// later are dropped.
class RentalHistoryDialog : public SheetDialog {
    Q_OBJECT
public:
    RentalHistoryDialog(QWidget *page, Session *session, std::shared_ptr<Api> api, Json agreement,
                        DescribeFunction describe);

    // Shows the dialog, loads the first page after its first frame, completes when it closed.
    QCoro::Task<> show();

    DeskListView *listView() const { return m_view; }

private:
    void redraw();

    RentalHistoryList *m_history;
    DeskListView *m_view;
};
