#pragma once

#include <QFrame>

#include "base/checkout/cart_line.h"

class QLabel;
class QPushButton;
class QToolButton;

// One line of the cart on the till: the name, "quantity x price" (and who performed a
// service), the line total, and its buttons. A tap on the card edits the line like "Edit price".
class CartLineCard : public QFrame {
    Q_OBJECT
public:
    struct Options {
        bool editable = false;      // "Edit price", removing and tapping
        bool offersStaff = false;   // "Assign service staff" is shown
        bool staffEnabled = false;
    };

    CartLineCard(const QString &productId, const CartLine &line, Options options, QWidget *parent);

    const QString &productId() const { return m_productId; }
    QPushButton *editButton() const { return m_edit; }
    QToolButton *removeButton() const { return m_remove; }
    QToolButton *staffButton() const { return m_staff; }
    QString subtitle() const;
    QString totalText() const;

Q_SIGNALS:
    void editRequested(const QString &productId);
    void removeRequested(const QString &productId);
    void staffRequested(const QString &productId);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString m_productId;
    bool m_editable = false;
    QLabel *m_subtitle = nullptr;
    QLabel *m_total = nullptr;
    QPushButton *m_edit = nullptr;
    QToolButton *m_remove = nullptr;
    QToolButton *m_staff = nullptr;
};
