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
    const QString heading = QStringLiteral("Selling units for ") + itemName;
    setWindowTitle(heading);
    setClosesOnOutsideTap(true);
    resize(520, 480);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(catalogue_parts::title(heading, this));
    layout->addWidget(catalogue_parts::note(
        QStringLiteral("Stock is held in ") + baseUnit
            + QStringLiteral(". Enter how many base units each selling unit contains. Example: crate = 24 bottles; "
                             "gram = 0.001 kilograms."),
        this));
    layout->addWidget(catalogue_parts::note(
        QStringLiteral("Existing conversion factors cannot change. Use a new name for a different pack size."), this));
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    auto *holder = new QWidget(scroll);
    m_rows = new QVBoxLayout(holder);
    m_rows->addStretch(1);
    scroll->setWidget(holder);
    layout->addWidget(scroll, 1);
    for (const catalogue_set_up::SellingUnitRow &row : rows)
        addRow(row);
    auto *add = new QPushButton(IconFont::icon(catalogue_parts::Add, palette().color(QPalette::ButtonText)),
                                QStringLiteral("Add selling unit"), this);
    add->setAccessibleName(add->text());
    connect(add, &QPushButton::clicked, this, [this] {
        addRow();
        m_names.last()->setFocus();
    });
    layout->addWidget(add, 0, Qt::AlignLeft);
    auto *buttons = new QDialogButtonBox(this);
    connect(dialog_parts::addButton(buttons, QStringLiteral("Cancel"), QDialogButtonBox::RejectRole, "text"),
            &QPushButton::clicked, this, [this] { finish(QDialog::Rejected); });
    connect(dialog_parts::addButton(buttons, QStringLiteral("Save"), QDialogButtonBox::AcceptRole),
            &QPushButton::clicked, this, [this] { finish(QDialog::Accepted); });
    layout->addWidget(buttons);
}

void SellingUnitsDialog::addRow(const catalogue_set_up::SellingUnitRow &row)
{
    auto *line = new QWidget(this);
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
    m_rows->insertWidget(m_rows->count() - 1, line);
    m_names.append(name);
    m_factors.append(factor);
}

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
    QPointer<SellingUnitsDialog> dialog = new SellingUnitsDialog(context, itemName, baseUnit, rows);
    const int result = co_await dialog->run();
    std::optional<QList<catalogue_set_up::SellingUnitRow>> chosen;
    if (dialog) {
        if (result == QDialog::Accepted)
            chosen = dialog->rows();
        dialog->deleteLater();
    }
    co_return chosen;
}
