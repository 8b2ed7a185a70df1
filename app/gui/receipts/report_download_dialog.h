#pragma once

#include <qcoro/qcorotask.h>

#include <optional>

#include "base/receipts/report_download.h"
#include "gui/records/sheet_dialog.h"

class QComboBox;
class QLabel;
class QPushButton;
class QWidget;

// "Download a report": which report, which file format and, for restocking, which target. Each
// opening starts from the defaults; the scope note follows the chosen report at once.
class ReportDownloadDialog : public SheetDialog {
    Q_OBJECT
public:
    ReportDownloadDialog(report_download::Filters filters, QWidget *context);

    const report_download::Choice &choice() const { return m_choice; }

    QComboBox *kindBox() const { return m_kind; }
    QComboBox *formatBox() const { return m_format; }
    QComboBox *targetBox() const { return m_target; }
    QLabel *scopeNote() const { return m_note; }
    QPushButton *downloadButton() const { return m_download; }
    QPushButton *cancelButton() const { return m_cancel; }
    // The "Target stock" choice is offered (the report is "restocking").
    bool offersTarget() const;

private:
    void render();

    report_download::Filters m_filters;
    report_download::Choice m_choice;
    QComboBox *m_kind = nullptr;
    QComboBox *m_format = nullptr;
    QLabel *m_targetLabel = nullptr;
    QComboBox *m_target = nullptr;
    QLabel *m_note = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_download = nullptr;
};

// Shows the dialog over context; the choice when "Download" was pressed, nothing otherwise.
QCoro::Task<std::optional<report_download::Choice>> askReportChoice(QWidget *context, report_download::Filters filters);
