/*
 * Turns a JSON list of staff into one button each and records the id behind the button pressed. A
 * choice stores the id and accepts the dialog, while "Cancel" rejects it and leaves chosenId()
 * empty.
 */
#include "gui/checkout/service_staff_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/kit/apply_theme.h"

ServiceStaffDialog::ServiceStaffDialog(const Json &options, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("service-staff-dialog"));
    setWindowTitle(QStringLiteral("Who performed this service?"));
    setAccessibleName(windowTitle());
    setMinimumWidth(360);
    applyTheme(this, themeOf(parent));

    auto *column = new QVBoxLayout(this);
    column->setSpacing(8);
    auto *heading = new QLabel(windowTitle(), this);
    heading->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 600;"));
    column->addWidget(heading);
    // With nobody to choose, the explanation takes the place of the buttons and "Cancel" remains.
    if (!options.is_array() || options.empty()) {
        auto *none = new QLabel(QString::fromLatin1(kNoStaffText), this);
        none->setObjectName(QStringLiteral("no-staff"));
        none->setWordWrap(true);
        column->addWidget(none);
    }
    for (const Json &option : options) {
        const QString name = json::textAt(option, "name");
        auto *entry = new QPushButton(name, this);
        entry->setAccessibleName(name);
        entry->setProperty(ThemeRole::ButtonVariant, "outlined");
        const QString id = json::textAt(option, "id");
        // The id is captured by value because the click comes long after the loop variable is
        // gone. Each button carries its own id, so two people of the same name stay distinct.
        connect(entry, &QPushButton::clicked, this, [this, id] {
            // Stored before accept(), so that code reacting to the dialog's end already finds the
            // id.
            m_chosen = id;
            accept();
        });
        column->addWidget(entry);
    }
    auto *row = new QHBoxLayout();
    row->addStretch(1);
    auto *close = new QPushButton(QStringLiteral("Cancel"), this);
    close->setAccessibleName(close->text());
    close->setProperty(ThemeRole::ButtonVariant, "text");
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(close);
    column->addLayout(row);
}
