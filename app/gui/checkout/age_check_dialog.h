#pragma once

#include <QDialog>

// "Check customer age": the cashier confirms that the customer's identification shows the
// minimum age before restricted goods are sold. Only "ID checked — age confirmed" lets the sale
// go on.
class AgeCheckDialog : public QDialog {
    Q_OBJECT
public:
    AgeCheckDialog(const QString &minimumAge, QWidget *parent);
};
