#pragma once

#include <QList>

#include <qcoro/qcorotask.h>

#include <optional>

#include "base/catalogue/catalogue_set_up.h"
#include "gui/records/sheet_dialog.h"

class QLineEdit;
class QVBoxLayout;

// "Selling units for <item>": one name and one factor per unit, the stored ones first, and
// "Add selling unit" for another row. Every input stays editable; the platform refuses a
// changed factor of a stored unit.
class SellingUnitsDialog : public SheetDialog {
    Q_OBJECT
public:
    SellingUnitsDialog(QWidget *context, const QString &itemName, const QString &baseUnit,
                       const QList<catalogue_set_up::SellingUnitRow> &rows);

    void addRow(const catalogue_set_up::SellingUnitRow &row = {});
    QList<catalogue_set_up::SellingUnitRow> rows() const;
    int rowCount() const { return int(m_names.size()); }
    QLineEdit *nameInput(int row) const { return m_names.at(row); }
    QLineEdit *factorInput(int row) const { return m_factors.at(row); }

    // Shows the dialog; the rows when "Save" closed it.
    static QCoro::Task<std::optional<QList<catalogue_set_up::SellingUnitRow>>> ask(
        QWidget *context, QString itemName, QString baseUnit, QList<catalogue_set_up::SellingUnitRow> rows);

private:
    QVBoxLayout *m_rows;
    QList<QLineEdit *> m_names;
    QList<QLineEdit *> m_factors;
};
