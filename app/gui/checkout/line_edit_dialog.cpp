/*
 * Puts a cart line's unit, quantity and price into editable fields and leaves the judgement of
 * them to m_rules. Choosing a unit asks m_rules for the matching price text, and "Apply" hands it
 * both texts and stores the line it returns. A refusal arrives as an AppError, whose text is shown
 * under the fields while the dialog stays open. The changed line is therefore set only on the way
 * to accept().
 */
#include "gui/checkout/line_edit_dialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/util/app_error.h"
#include "gui/kit/apply_theme.h"

namespace {

// Ties label and field together: the buddy lets a shortcut in the label focus the field, and the
// accessible name gives screen readers the same words.
QLabel *fieldLabel(const QString &text, QWidget *field, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setBuddy(field);
    field->setAccessibleName(text);
    return label;
}

}  // namespace

LineEditDialog::LineEditDialog(const Json &product, const CartLine &line, QWidget *parent)
    : QDialog(parent), m_rules(product, line)
{
    setObjectName(QStringLiteral("line-edit-dialog"));
    setWindowTitle(QStringLiteral("Quantity, unit and price"));
    setAccessibleName(windowTitle());
    setMinimumWidth(380);
    applyTheme(this, themeOf(parent));

    auto *column = new QVBoxLayout(this);
    column->setSpacing(12);
    auto *heading = new QLabel(line.name, this);
    heading->setWordWrap(true);
    heading->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 600;"));
    column->addWidget(heading);

    auto *form = new QFormLayout();
    form->setRowWrapPolicy(QFormLayout::WrapAllRows);
    // A product without unit choices gets no selector, so m_unit stays null and unitChoice()
    // returns null.
    if (!m_rules.units().isEmpty()) {
        m_unit = new QComboBox(this);
        m_unit->setObjectName(QStringLiteral("line-unit"));
        for (const SaleUnitChoice &choice : m_rules.units())
            m_unit->addItem(choice.label, choice.value);
        // findData() gives -1 when the current unit is not among the choices; qMax(0, -1) then
        // selects the first entry instead of showing none.
        m_unit->setCurrentIndex(qMax(0, m_unit->findData(m_rules.unit())));
        // activated is emitted for a user's choice only, so resetting the index in chooseUnit()
        // does not call it again.
        connect(m_unit, &QComboBox::activated, this, &LineEditDialog::chooseUnit);
        form->addRow(fieldLabel(QStringLiteral("Selling unit"), m_unit, this), m_unit);
    }
    m_quantity = new QLineEdit(m_rules.startQuantityText(), this);
    m_quantity->setObjectName(QStringLiteral("line-quantity"));
    m_quantity->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    form->addRow(fieldLabel(QStringLiteral("Quantity"), m_quantity, this), m_quantity);
    m_price = new QLineEdit(m_rules.startPriceText(), this);
    m_price->setObjectName(QStringLiteral("line-price"));
    m_price->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    form->addRow(fieldLabel(QStringLiteral("Price per selected unit"), m_price, this), m_price);
    column->addLayout(form);

    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("line-error"));
    m_error->setWordWrap(true);
    m_error->setStyleSheet(QStringLiteral("color: %1;").arg(themeOf(this).scheme.error.name()));
    m_error->hide();
    column->addWidget(m_error);

    auto *buttons = new QHBoxLayout();
    buttons->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setAccessibleName(cancel->text());
    cancel->setProperty(ThemeRole::ButtonVariant, "text");
    auto *applyButton = new QPushButton(QStringLiteral("Apply"), this);
    applyButton->setObjectName(QStringLiteral("line-apply"));
    applyButton->setAccessibleName(applyButton->text());
    // Enter in either field therefore acts as "Apply".
    applyButton->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(applyButton);
    column->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(applyButton, &QPushButton::clicked, this, &LineEditDialog::apply);
}

QString LineEditDialog::errorText() const
{
    // isHidden() looks at the label's own state, so the text can be read even while the dialog
    // itself is not on screen.
    return m_error->isHidden() ? QString() : m_error->text();
}

void LineEditDialog::showError(const QString &text)
{
    m_error->setText(text);
    m_error->setVisible(!text.isEmpty());
}

void LineEditDialog::chooseUnit(int index)
{
    try {
        // The price is replaced only after m_rules has answered; if it throws, setText() is not
        // reached and the typed price stays.
        m_price->setText(m_rules.chooseUnit(m_unit->itemData(index).toString()));
        showError(QString());
    } catch (const AppError &error) {
        // Returns the selector to the unit m_rules reports, so the list does not show a choice
        // that was refused.
        m_unit->setCurrentIndex(qMax(0, m_unit->findData(m_rules.unit())));
        showError(error.text());
    }
}

void LineEditDialog::apply()
{
    try {
        // If this throws, the assignment does not happen and m_changed keeps its earlier value.
        m_changed = m_rules.apply(m_quantity->text(), m_price->text());
    } catch (const AppError &error) {
        showError(error.text());
        return;
    }
    accept();
}
