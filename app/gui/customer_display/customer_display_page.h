#pragma once

#include <QPointer>

#include "gui/records/sheet_dialog.h"

class CheckoutCustomerDisplay;
class QLabel;
class QVBoxLayout;

// "Customer view": the customer display inside the application, for a till window too narrow
// for a second browser window. It draws the till's last published cart whenever it changes.
class CustomerDisplayPage : public SheetDialog {
    Q_OBJECT
public:
    CustomerDisplayPage(CheckoutCustomerDisplay *display, QWidget *context);

    // The texts drawn, top to bottom (for tests and screen readers alike).
    QStringList texts() const;

private:
    void redraw();

    QPointer<CheckoutCustomerDisplay> m_display;
    QLabel *m_shop = nullptr;
    QLabel *m_branch = nullptr;
    QLabel *m_total = nullptr;
    QLabel *m_status = nullptr;
    QWidget *m_items = nullptr;
    QVBoxLayout *m_itemColumn = nullptr;
    QLabel *m_amounts = nullptr;
    QLabel *m_message = nullptr;
};
