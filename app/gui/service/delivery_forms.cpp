/*
 * Builds two modal forms in code, each as a coroutine that ends when its dialog closes.
 * runDeliveryAction keeps its few values in shared pointers and makes the request body from them
 * on submit. runDeliveryPreparation leaves state and saving to a DeliveryPreparation object, whose
 * change callback redraws the dialog and whose write the dialog is bound to. Neither returns a
 * result, so a caller cannot tell a sent request from a dismissed form.
 */
#include "gui/service/delivery_forms.h"

#include <QAbstractListModel>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QVBoxLayout>

#include "base/desk_kit/confirmed_sender.h"
#include "base/net/api.h"
#include "gui/kit/desk_write_dialog.h"
#include "gui/kit/labelled.h"

namespace {

// The sales of the drop-down, read row by row as the view asks for them.
class SaleChoiceModel : public QAbstractListModel {
public:
    SaleChoiceModel(std::vector<DeliveryPreparation::SaleChoice> sales, QObject *parent)
        : QAbstractListModel(parent), m_sales(std::move(sales))
    { }
    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        // A flat list: rows exist only under the invalid root index, and a valid parent has no
        // children.
        return parent.isValid() ? 0 : int(m_sales.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        const DeliveryPreparation::SaleChoice &sale = m_sales[std::size_t(index.row())];
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return sale.label;
        // UserRole is the role itemData() reads by default, so the sale handler gets the id from
        // here.
        if (role == Qt::UserRole)
            return sale.id;
        return {};
    }

private:
    std::vector<DeliveryPreparation::SaleChoice> m_sales;
};

DeskWriteTexts deliveryButtons(bool refusalRetryLine)
{
    return {QStringLiteral("Confirm"), QStringLiteral("Retry same request"), QStringLiteral("Saving…"),
            QString::fromUtf8(DistributionDesk::RetryLine), refusalRetryLine};
}

}  // namespace

QCoro::Task<> runDeliveryAction(QWidget *context, std::shared_ptr<Api> api, Json order, QString action,
                                Json staffOptions)
{
    // Created outside the dialog because the submit handler also needs it, for the client id and
    // for sending.
    const auto write = DeskWrite::create(WritePolicy::KeepUntilClosed, deliveryButtons(false));
    auto *dialog = new DeskWriteDialog(context, DistributionDesk::actionTitle(action), write);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->addText(json::textAt(order, "reference") + QStringLiteral(" · ")
                    + json::textAt(order, "recipient"));
    if (action == QLatin1String("receive-return"))
        dialog->addText(QString::fromUtf8(DistributionDesk::CustodyText));
    // The state of the form, read when its body is built.
    auto staff = std::make_shared<std::optional<QString>>();
    // Shared pointers let the edit handlers and the submit handler, which each hold a copy, work
    // on one value. The staff value stays empty for actions other than a reassignment.
    auto note = std::make_shared<QString>();
    if (action == QLatin1String("reassign")) {
        auto *choice = new QComboBox(dialog);
        for (const Json &option : staffOptions)
            choice->addItem(json::textAt(option, "name"), json::textAt(option, "id"));
        // Adding items to an empty combo box selects the first one. Without this reset a name
        // would look chosen while the staff value was still empty.
        choice->setCurrentIndex(-1);
        addLabelled(dialog->fields(), QStringLiteral("New delivery staff"), choice);
        dialog->addLockable(choice);
        QObject::connect(choice, &QComboBox::activated, dialog,
                         [choice, staff](int index) { *staff = choice->itemData(index).toString(); });
    }
    auto *field = new QLineEdit(dialog);
    addLabelled(dialog->fields(), DistributionDesk::noteLabel(action), field);
    dialog->addLockable(field);
    QObject::connect(field, &QLineEdit::textEdited, dialog, [note](const QString &text) { *note = text; });
    const QString path = DistributionDesk::actionPath(order, action);
    // Captures by value keep the write, the order and the entered values alive for as long as the
    // dialog holds the handler.
    dialog->setSubmit([write, api, order, staff, note, path]() {
        // Never refused here: an empty note or a reassignment without a choice is the platform's to judge.
        return write->submit(
            [write, order, staff, note] {
                // Runs when the body is built, not when the form opens, so it sees the note and
                // staff as entered by then.
                return DistributionDesk::actionBody(write->clientId(), order, *note, *staff);
            },
            confirmedSender(api, "POST", path));
    });
    dialog->redraw();
    QCoro::Task<int> running = dialog->run();
    // The dialog's result code is dropped; returning only means that the form has closed.
    co_await std::move(running);
}

void fillSaleChoice(QComboBox *choice, const std::vector<DeliveryPreparation::SaleChoice> &sales)
{
    // The combo box deletes the model it owned before.
    choice->setModel(new SaleChoiceModel(sales, choice));
    // setModel selects the first row of the new model, which would show a sale nobody picked, so
    // the selection is cleared afterwards.
    choice->setCurrentIndex(-1);
}

QCoro::Task<> runDeliveryPreparation(QWidget *context, std::shared_ptr<Api> api,
                                     std::vector<DeliveryPreparation::SaleChoice> sales, Session *session)
{
    // Dialog and form need each other: the form's callback redraws the dialog, and the dialog uses
    // the form's write. The dialog therefore starts with a null write and gets the real one from
    // bindWrite below.
    auto *dialog = new DeskWriteDialog(context, QStringLiteral("Prepare sale for delivery"), nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const auto form = DeliveryPreparation::open(
        std::move(api), std::move(sales), [dialog] { dialog->redraw(); }, session);
    // The form's callback holds a bare dialog pointer, so the form is closed when the dialog goes.
    // The handler's own copy of the form keeps it alive until then.
    QObject::connect(dialog, &QObject::destroyed, [form] { form->close(); });
    dialog->addText(QString::fromUtf8(DeliveryPreparation::ExplanationText));
    auto *saleChoice = new QComboBox(dialog);
    saleChoice->setMinimumContentsLength(24);
    // The width comes from the 24 characters set above instead of from measuring each entry, which
    // would read the whole sales list through the model.
    saleChoice->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The sales parameter was moved into the form, so the list is taken from there.
    fillSaleChoice(saleChoice, form->sales());
    addLabelled(dialog->fields(), QStringLiteral("Original sale receipt"), saleChoice);
    auto *progress = new QProgressBar(dialog);
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setAccessibleName(QStringLiteral("Loading delivery staff"));
    dialog->fields()->addWidget(progress);
    auto *staffError = new QLabel(dialog);
    staffError->setWordWrap(true);
    dialog->fields()->addWidget(staffError);
    auto *staffChoice = new QComboBox(dialog);
    addLabelled(dialog->fields(), QStringLiteral("Delivery staff"), staffChoice);
    auto *recipient = new QLineEdit(dialog);
    auto *contact = new QLineEdit(dialog);
    auto *address = new QLineEdit(dialog);
    addLabelled(dialog->fields(), QStringLiteral("Recipient name"), recipient);
    addLabelled(dialog->fields(), QStringLiteral("Contact number (optional)"), contact);
    addLabelled(dialog->fields(), QStringLiteral("Delivery address / directions"), address);
    // Only the text fields are left to the dialog's own locking. The two drop-downs must also wait
    // for the staff to load, so the redraw hook enables them itself.
    for (QWidget *input : {static_cast<QWidget *>(recipient), static_cast<QWidget *>(contact),
                           static_cast<QWidget *>(address)})
        dialog->addLockable(input);
    QObject::connect(saleChoice, &QComboBox::activated, dialog, [form, saleChoice](int index) {
        form->chooseSale(saleChoice->itemData(index).toString());
    });
    QObject::connect(staffChoice, &QComboBox::activated, dialog, [form, staffChoice](int index) {
        form->chooseStaff(staffChoice->itemData(index).toString());
    });
    QObject::connect(recipient, &QLineEdit::textEdited, dialog,
                     [form](const QString &text) { form->setRecipient(text); });
    QObject::connect(contact, &QLineEdit::textEdited, dialog,
                     [form](const QString &text) { form->setContact(text); });
    QObject::connect(address, &QLineEdit::textEdited, dialog,
                     [form](const QString &text) { form->setAddress(text); });
    dialog->bindWrite(form->write());
    dialog->setSubmit([form] { return form->save(); });
    // The bare widget pointers are children of the dialog that holds this hook, so they live as
    // long as it does. The form is held by a shared copy.
    dialog->setOnRedraw([form, progress, staffError, staffChoice, saleChoice] {
        progress->setVisible(form->staffLoading());
        staffError->setText(form->staffError().value_or(QString()));
        staffError->setVisible(form->staffError().has_value());
        // Rebuilt empty whenever the sale or the staff list changes.
        const QString shown = form->sale().value_or(QString()) + json::toText(form->staffOptions());
        // The key joins the sale id and the staff list, so changing the sale clears the chosen
        // staff even when both sales have the same list. With an unchanged key the user's choice
        // survives the redraw.
        if (staffChoice->property("shown").toString() != shown) {
            const QSignalBlocker blocker(staffChoice);
            staffChoice->clear();
            for (const Json &option : form->staffOptions())
                staffChoice->addItem(json::textAt(option, "name"), json::textAt(option, "id"));
            // Undoes the automatic selection of the first item added, so that what is shown as
            // chosen comes from the user.
            staffChoice->setCurrentIndex(-1);
            staffChoice->setProperty("shown", shown);
        }
        // Both drop-downs are disabled while staff load, so the sale cannot be changed in the
        // middle of that.
        const bool locked = form->write()->locked() || form->staffLoading();
        saleChoice->setEnabled(!locked);
        staffChoice->setEnabled(!locked);
    });
    dialog->redraw();
    QCoro::Task<int> running = dialog->run();
    co_await std::move(running);
}
