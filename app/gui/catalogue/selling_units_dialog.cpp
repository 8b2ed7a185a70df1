/*
 * Shows one line of two text inputs per selling unit and hands the typed text back as rows. ask()
 * drives it: it makes the dialog, waits for run() and reads rows() only when the dialog was
 * accepted. addRow() serves both the stored units and the add button, and appends each pair of
 * inputs to two lists that rows() matches by index, so both must grow together and keep the same
 * order. The text is returned as typed, without parsing.
 */
#include "gui/catalogue/selling_units_dialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "gui/catalogue/catalogue_dialog_parts.h"
#include "gui/kit/labelled.h"
#include "gui/records/dialog_parts.h"
#include "print/fonts/icon_font.h"

SellingUnitsDialog::SellingUnitsDialog(QWidget *context, const QString &itemName, const QString &baseUnit,
                                       const QList<catalogue_set_up::SellingUnitRow> &rows)
    : SheetDialog(context)
{
    setClosesOnOutsideTap(true);
    QVBoxLayout *layout = catalogue_parts::sheetColumn(this, QStringLiteral("Selling units for ") + itemName,
                                                       QSize(520, 480));
    layout->addWidget(catalogue_parts::note(
        QStringLiteral("Stock is held in ") + baseUnit
            + QStringLiteral(". Enter how many base units each selling unit contains. Example: crate = 24 bottles; "
                             "gram = 0.001 kilograms."),
        this));
    layout->addWidget(catalogue_parts::note(
        QStringLiteral("Existing conversion factors cannot change. Use a new name for a different pack size."), this));
    // Must be set before the loop below, because addRow() inserts into this layout.
    m_rows = catalogue_parts::scrollingRows(this, layout);
    for (const catalogue_set_up::SellingUnitRow &row : rows)
        addRow(row);
    auto *add = new QPushButton(IconFont::icon(catalogue_parts::Add, palette().color(QPalette::ButtonText)),
                                QStringLiteral("Add selling unit"), this);
    add->setAccessibleName(add->text());
    // The new inputs are appended last, so last() is the name field just made and the user can
    // type at once.
    connect(add, &QPushButton::clicked, this, [this] {
        addRow();
        m_names.last()->setFocus();
    });
    layout->addWidget(add, 0, Qt::AlignLeft);
    catalogue_parts::addCancelSave(this, layout);
}

void SellingUnitsDialog::addRow(const catalogue_set_up::SellingUnitRow &row)
{
    auto *line = new QWidget(m_rows->parentWidget());
    auto *columns = new QHBoxLayout(line);
    columns->setContentsMargins(0, 0, 0, 0);
    auto *name = new QLineEdit(row.label, line);
    auto *factor = new QLineEdit(row.factor, line);
    factor->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    auto *nameColumn = new QVBoxLayout;
    auto *factorColumn = new QVBoxLayout;
    addLabelled(nameColumn, QStringLiteral("Unit name"), name);
    addLabelled(factorColumn, QStringLiteral("Base units contained"), factor);
    columns->addLayout(nameColumn, 1);
    columns->addLayout(factorColumn, 1);
    // Goes in before the layout's last item, which stays at the end: with three items the line
    // takes index 2 and the old last item moves to 3.
    m_rows->insertWidget(m_rows->count() - 1, line);
    m_names.append(name);
    m_factors.append(factor);
}

// Blank lines are included too, so the caller gets one entry per line shown, in display order.
QList<catalogue_set_up::SellingUnitRow> SellingUnitsDialog::rows() const
{
    QList<catalogue_set_up::SellingUnitRow> rows;
    for (qsizetype i = 0; i < m_names.size(); ++i)
        rows.append({m_names.at(i)->text(), m_factors.at(i)->text()});
    return rows;
}

QCoro::Task<std::optional<QList<catalogue_set_up::SellingUnitRow>>> SellingUnitsDialog::ask(
    QWidget *context, QString itemName, QString baseUnit, QList<catalogue_set_up::SellingUnitRow> rows)
{
    // The dialog can be destroyed while the coroutine waits. The QPointer then turns null and the
    // answer is empty, as it is after a cancel.
    QPointer<SellingUnitsDialog> dialog = new SellingUnitsDialog(context, itemName, baseUnit, rows);
    QCoro::Task<int> running = dialog->run();
    const int result = co_await std::move(running);
    std::optional<QList<catalogue_set_up::SellingUnitRow>> chosen;
    if (dialog) {
        if (result == QDialog::Accepted)
            chosen = dialog->rows();
        dialog->deleteLater();
    }
    co_return chosen;
}
