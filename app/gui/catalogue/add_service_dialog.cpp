/*
 * Asks for a new service's name, code and price and turns them into the JSON body to send. save()
 * builds the body and closes the dialog only when there is one. ask() runs the dialog from start
 * to end and hands the body to the caller; sending it is the caller's work.
 */
#include "gui/catalogue/add_service_dialog.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/catalogue/catalogue_set_up.h"
#include "gui/catalogue/catalogue_dialog_parts.h"
#include "gui/kit/labelled.h"
#include "gui/records/dialog_parts.h"

AddServiceDialog::AddServiceDialog(QWidget *context)
    : SheetDialog(context), m_name(new QLineEdit(this)), m_sku(new QLineEdit(this)), m_price(new QLineEdit(this))
{
    setClosesOnOutsideTap(true);
    QVBoxLayout *layout = catalogue_parts::sheetColumn(this, QStringLiteral("Add a service"), QSize(400, 320));
    addLabelled(layout, QStringLiteral("Service name"), m_name);
    addLabelled(layout, QStringLiteral("Unique service code"), m_sku);
    m_price->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    addLabelled(layout, QStringLiteral("Price"), m_price);
    layout->addWidget(catalogue_parts::note(
        QStringLiteral("Services do not need stock. Add consumed materials after saving."), this));
    auto *buttons = new QDialogButtonBox(this);
    connect(dialog_parts::addButton(buttons, QStringLiteral("Cancel"), QDialogButtonBox::RejectRole, "text"),
            &QPushButton::clicked, this, [this] { finish(QDialog::Rejected); });
    connect(dialog_parts::addButton(buttons, QStringLiteral("Save"), QDialogButtonBox::AcceptRole),
            &QPushButton::clicked, this, &AddServiceDialog::save);
    layout->addWidget(buttons);
    m_name->setFocus();
}

// Without a body the dialog stays open with the typed text, so the user can fill in what is
// lacking.
void AddServiceDialog::save()
{
    m_body = catalogue_set_up::newServiceBody(m_name->text(), m_sku->text(), m_price->text());
    if (m_body)
        finish(QDialog::Accepted);
}

QCoro::Task<std::optional<Json>> AddServiceDialog::ask(QWidget *context)
{
    QPointer<AddServiceDialog> dialog = new AddServiceDialog(context);
    QCoro::Task<int> running = dialog->run();
    const int result = co_await std::move(running);
    std::optional<Json> body;
    // The dialog may be destroyed during the wait, so the guarded pointer is checked first. The
    // body is copied out before the dialog is scheduled for deletion.
    if (dialog) {
        if (result == QDialog::Accepted)
            body = dialog->body();
        dialog->deleteLater();
    }
    co_return body;
}
