/*
 * Asks the cashier for a yes or no on the customer's age and reports it as the dialog result:
 * accepted from the confirm button, rejected from the cancel button. Escape also rejects, as in
 * any QDialog, so leaving without an answer does not count as confirmed.
 */
#include "gui/checkout/age_check_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/kit/apply_theme.h"

AgeCheckDialog::AgeCheckDialog(const QString &minimumAge, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("age-check-dialog"));
    setWindowTitle(QStringLiteral("Check customer age"));
    // The title must be set first, because the accessible name and the heading both read it back.
    setAccessibleName(windowTitle());
    setMinimumWidth(400);
    applyTheme(this, themeOf(parent));

    auto *column = new QVBoxLayout(this);
    auto *heading = new QLabel(windowTitle(), this);
    heading->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 600;"));
    column->addWidget(heading);
    // The age is inserted as the text it was given, with no parsing or range check.
    auto *text = new QLabel(QStringLiteral("Inspect valid identification. Confirm the customer meets the configured "
                                           "minimum age of %1. Do not retain an ID photo or number.")
                                .arg(minimumAge),
                            this);
    text->setWordWrap(true);
    column->addWidget(text);
    auto *row = new QHBoxLayout();
    row->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Cancel sale"), this);
    cancel->setAccessibleName(cancel->text());
    cancel->setProperty(ThemeRole::ButtonVariant, "text");
    auto *confirm = new QPushButton(QStringLiteral("ID checked \u2014 age confirmed"), this);
    confirm->setAccessibleName(confirm->text());
    row->addWidget(cancel);
    row->addWidget(confirm);
    column->addLayout(row);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, this, &QDialog::accept);
}
