#pragma once

#include <qcoro/qcorotask.h>

#include <optional>

#include "base/util/json.h"
#include "gui/records/sheet_dialog.h"

class QLineEdit;

// "Add a service": name, unique code and price. "Save" does nothing while any of them is blank;
// a tap outside or "Cancel" closes it without a result.
class AddServiceDialog : public SheetDialog {
    Q_OBJECT
public:
    explicit AddServiceDialog(QWidget *context);

    QLineEdit *nameInput() const { return m_name; }
    QLineEdit *skuInput() const { return m_sku; }
    QLineEdit *priceInput() const { return m_price; }
    // The new service's body once "Save" closed the dialog.
    const std::optional<Json> &body() const { return m_body; }
    void save();

    // Shows the dialog; the body when it was saved.
    static QCoro::Task<std::optional<Json>> ask(QWidget *context);

private:
    QLineEdit *m_name;
    QLineEdit *m_sku;
    QLineEdit *m_price;
    std::optional<Json> m_body;
};
