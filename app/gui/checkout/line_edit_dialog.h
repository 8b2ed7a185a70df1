#pragma once

#include <QDialog>

#include <optional>

#include "base/checkout/cart_line.h"
#include "base/checkout/line_edit.h"

class QComboBox;
class QLabel;
class QLineEdit;

// "Quantity, unit and price": changes the quantity, selling unit and agreed unit price of one
// cart line. Choosing a unit puts the catalogue price of that unit into the price field;
// "Apply" with a text that is not acceptable says why and keeps the dialog open.
class LineEditDialog : public QDialog {
    Q_OBJECT
public:
    LineEditDialog(const Json &product, const CartLine &line, QWidget *parent);

    // The changed line once "Apply" accepted the dialog.
    const std::optional<CartLine> &changedLine() const { return m_changed; }

    QComboBox *unitChoice() const { return m_unit; }
    QLineEdit *quantityField() const { return m_quantity; }
    QLineEdit *priceField() const { return m_price; }
    QString errorText() const;

private:
    void chooseUnit(int index);
    void apply();
    void showError(const QString &text);

    LineEdit m_rules;
    QComboBox *m_unit = nullptr;
    QLineEdit *m_quantity = nullptr;
    QLineEdit *m_price = nullptr;
    QLabel *m_error = nullptr;
    std::optional<CartLine> m_changed;
};
