/*
 * Builds the inputs for registering a serial number and ties them to a WarrantyRegistrationForm,
 * which holds the values and does the searching and saving. Edits go from the widgets into the
 * form; the form's callback asks for a redraw, and redrawForm() copies the options, chosen sale
 * line, locking and button text back. The form has to be opened before the inputs are wired, since
 * the days field takes its first text from it. runWarrantyRegistration() shows the dialog and
 * waits until it ends.
 */
#include "gui/service/warranty_registration_dialog.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/net/api.h"
#include "gui/kit/apply_theme.h"
#include "gui/kit/labelled.h"
#include "gui/kit/limited_text_edit.h"

WarrantyRegistrationDialog::WarrantyRegistrationDialog(QWidget *context, std::shared_ptr<Api> api,
                                                       Session *session)
    : DeskWriteDialog(context, QStringLiteral("Register a sold serial number"), nullptr, 520)
{
    setObjectName(QStringLiteral("warranty-registration"));
    m_form = WarrantyRegistrationForm::open(
        std::move(api), [this] { redraw(); }, session);
    addText(QString::fromUtf8(WarrantyRegistrationForm::ExplanationText));
    m_receipt = new QLineEdit(this);
    addLabelled(fields(), QStringLiteral("Exact receipt reference"), m_receipt);
    connect(m_receipt, &QLineEdit::textEdited, this,
            [this](const QString &text) { m_form->setReceipt(text); });
    connect(m_receipt, &QLineEdit::returnPressed, this, [this] { m_form->findSoldItems(); });
    m_find = new QPushButton(QStringLiteral("Find sold items"), this);
    m_find->setAccessibleName(QStringLiteral("Find sold items"));
    m_find->setProperty(ThemeRole::ButtonVariant, "outlined");
    // Enter in the receipt field already searches through returnPressed; as an auto-default button
    // this one could take the same key press and search again.
    m_find->setAutoDefault(false);
    fields()->addWidget(m_find, 0, Qt::AlignLeft);
    connect(m_find, &QPushButton::clicked, this, [this] { m_form->findSoldItems(); });
    m_soldItem = new QComboBox(this);
    m_soldItem->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_soldItem->setMinimumContentsLength(30);
    addLabelled(fields(), QStringLiteral("Sold item"), m_soldItem);
    // The activated signal reports only choices made by the user, so setting the index in
    // redrawForm() does not come back here as a choice.
    connect(m_soldItem, &QComboBox::activated, this,
            [this](int index) { m_form->chooseSaleLine(m_soldItem->itemData(index).toLongLong()); });
    m_serial = new QLineEdit(this);
    m_serial->setMaxLength(100);
    addLabelled(fields(), QStringLiteral("Manufacturer serial / IMEI"), m_serial);
    connect(m_serial, &QLineEdit::textEdited, this, [this](const QString &text) { m_form->setSerial(text); });
    m_days = new QLineEdit(m_form->days(), this);
    m_days->setInputMethodHints(Qt::ImhDigitsOnly);
    addLabelled(fields(), QStringLiteral("Coverage days (1–3650)"), m_days);
    connect(m_days, &QLineEdit::textEdited, this, [this](const QString &text) { m_form->setDays(text); });
    m_terms = new LimitedTextEdit(1000, 3, this);
    addLabelled(fields(), QStringLiteral("Agreed coverage terms and exclusions"), m_terms);
    connect(m_terms, &QPlainTextEdit::textChanged, this,
            [this] { m_form->setTerms(m_terms->toPlainText()); });

    bindWrite(m_form->write());
    setDismissGuard([this] { return !m_form->saving(); });
    setSubmit([this] { return m_form->save(); });
    setCanSubmit([this] { return !m_form->saving(); });
    setOnRedraw([this] { redrawForm(); });
    redraw();
}

WarrantyRegistrationDialog::~WarrantyRegistrationDialog()
{
    // The form is shared and its callback captures this dialog, so it is closed before the dialog
    // goes.
    m_form->close();
}

void WarrantyRegistrationDialog::redrawForm()
{
    // The options start afresh, with nothing chosen, whenever a search replaces them.
    const QString shown = json::toText(m_form->options());
    // The options last shown are kept as text in a property of the combo box, so redraws with
    // equal options leave its entries alone.
    if (m_soldItem->property("shown").toString() != shown) {
        const QSignalBlocker blocker(m_soldItem);
        m_soldItem->clear();
        for (const Json &option : m_form->options()) {
            // A sale line is a whole number; an option that names none cannot be registered.
            if (json::at(option, "id").is_number_integer())
                m_soldItem->addItem(WarrantyRegistrationForm::optionLabel(option),
                                    QVariant::fromValue(json::at(option, "id").get<qint64>()));
        }
        m_soldItem->setProperty("shown", shown);
    }
    {
        // Adding the first entry to an empty combo box makes it current, so the index is set again
        // after any refill. Without a sale line it becomes -1, which shows nothing; findData()
        // also gives -1 for a line that is not listed.
        const QSignalBlocker blocker(m_soldItem);
        m_soldItem->setCurrentIndex(
            m_form->saleLine() ? m_soldItem->findData(QVariant::fromValue(*m_form->saleLine())) : -1);
    }
    const bool locked = m_form->locked();
    for (QWidget *input :
         std::initializer_list<QWidget *>{m_receipt, m_find, m_soldItem, m_serial, m_days, m_terms})
        input->setEnabled(!locked);
    mainButton()->setText(m_form->buttonText());
    mainButton()->setAccessibleName(m_form->buttonText());
    closeButton()->setEnabled(!m_form->saving());
}

QCoro::Task<> runWarrantyRegistration(QWidget *context, std::shared_ptr<Api> api, Session *session)
{
    auto *dialog = new WarrantyRegistrationDialog(context, std::move(api), session);
    // The dialog deletes itself once closed, so the pointer must not be used after the await.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QCoro::Task<int> running = dialog->run();
    co_await std::move(running);
}
