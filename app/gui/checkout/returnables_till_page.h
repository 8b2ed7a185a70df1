#pragma once

#include <QPointer>
#include <QWidget>

#include "base/rentals/returnable_desk.h"
#include "gui/rentals/returnable_desk_page.h"

class QPushButton;
class QVBoxLayout;

// "Containers and refundable deposits", opened from the till over the whole page: the
// returnable containers desk under the till's own title bar, with a way back to the till, which
// is left exactly as it was and takes nothing back from the desk.
class ReturnablesTillPage : public QWidget {
    Q_OBJECT
public:
    static constexpr const char *kTitle = "Containers and refundable deposits";

    explicit ReturnablesTillPage(QWidget *parent = nullptr);

    QPushButton *backButton() const { return m_back; }
    // Opens a fresh desk (loads on show); the one before, if any, is dropped with what it loaded.
    void open(ReturnableDesk::Inputs inputs);
    // Drops the desk: results still on their way are dropped with it.
    void release();
    ReturnableDeskPage *desk() const { return m_desk; }

Q_SIGNALS:
    void closed();

private:
    QPushButton *m_back = nullptr;
    QVBoxLayout *m_column = nullptr;
    QPointer<ReturnableDeskPage> m_desk;
};
