/*
 * Builds a form over one DarajaSettings model and keeps the two in step. Typing and choices go
 * from the widgets into the model through its setters, and render() copies the model's state back
 * into the widgets. The constructor wires both directions, draws once and then starts a load;
 * later redraws come through the callback given to the model. Because render() also writes to the
 * fields the user types in, its writes must neither reach the setters again nor disturb a field
 * that already holds the right text. The destructor closes the model before it empties the fields.
 */
#include "gui/checkout/daraja_settings_page.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "gui/kit/apply_theme.h"
#include "gui/kit/labelled.h"
#include "gui/kit/spoken_text.h"

namespace {

QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Without this, QLabel guesses the format, and a message that contains markup would be drawn
    // as rich text instead of being shown as written.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// A masked field: characters shown as "•", no suggestions or automatic corrections.
QLineEdit *secretField(QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setEchoMode(QLineEdit::Password);
    // These hints address input methods such as on-screen keyboards; the echo mode above governs
    // what the field itself draws.
    field->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText
                               | Qt::ImhNoAutoUppercase);
    field->setStyleSheet(QStringLiteral("lineedit-password-character: 8226;"));
    return field;
}

// QLineEdit::setText() moves the cursor to the end and drops the selection and undo history.
// Skipping equal text lets render() run while someone types in the middle of a field.
void setIfDifferent(QLineEdit *field, const QString &text)
{
    if (field->text() != text)
        field->setText(text);
}

// Selects the entry whose data, not its label, equals the value. An unknown value gives index -1
// and leaves the present choice alone.
void select(QComboBox *box, const QString &value)
{
    const int index = box->findData(value);
    if (index >= 0 && index != box->currentIndex()) {
        // setCurrentIndex() emits currentIndexChanged, whose handlers write to the model and, for
        // the account, call render() again. Blocking the signal keeps a redraw from turning into
        // an edit.
        const QSignalBlocker quiet(box);
        box->setCurrentIndex(index);
    }
}

}  // namespace

DarajaSettingsPage::DarajaSettingsPage(const PageContext &context, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DarajaSettingsPage"));
    // The model is shared and may hold the callback longer than the page lives. The QPointer
    // becomes null with the page, so a late call does nothing.
    QPointer<DarajaSettingsPage> self(this);
    m_model = DarajaSettings::create(context.api, {[self] {
                                         if (self)
                                             self->render();
                                     }});
    const AppTheme theme = themeOf(parent ? parent : this);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *body = new QWidget(scroll);
    body->setMaximumWidth(720);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(10);
    auto *heading = plainLabel(QStringLiteral("M-Pesa configuration"), body);
    QFont headingFont = heading->font();
    headingFont.setPixelSize(22);
    headingFont.setWeight(QFont::DemiBold);
    heading->setFont(headingFont);
    column->addWidget(heading);
    for (const QString &text :
         {QStringLiteral("Connect this business’s own Till or Paybill. Internet access and an administrator account are "
                         "required."),
          QStringLiteral("Use Safaricom’s test shortcode and test credentials in sandbox. Use the client’s own approved "
                         "credentials only in live mode."),
          QStringLiteral("Sandbox mode never posts real sales. Live payment requests require the server feature to be "
                         "enabled and the merchant’s production account to be approved.")})
        column->addWidget(plainLabel(text, body));
    m_progress = new QProgressBar(body);
    // Equal minimum and maximum of 0 make the bar a busy indicator with no percentage.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(4);
    m_progress->setAccessibleName(QStringLiteral("Working"));
    column->addWidget(m_progress);
    m_error = plainLabel(QString(), body);
    m_error->setStyleSheet(QStringLiteral("color: %1;").arg(theme.scheme.error.name()));
    column->addWidget(m_error);
    m_message = plainLabel(QString(), body);
    column->addWidget(m_message);

    // Everything that needs a loaded configuration sits under this one widget, so render() hides
    // or shows it in one call. The progress bar, both message labels and the retry button stay
    // outside it and remain usable without a configuration.
    m_form = new QWidget(body);
    auto *form = new QVBoxLayout(m_form);
    form->setContentsMargins(0, 0, 0, 0);
    m_environment = new QComboBox(m_form);
    // The second argument is the value handed to the model and looked up by select(); the first is
    // only what the user reads, so a label can be reworded without touching what is stored.
    m_environment->addItem(QStringLiteral("Sandbox — testing"), QStringLiteral("sandbox"));
    m_environment->addItem(QStringLiteral("Live — production"), QStringLiteral("live"));
    addLabelled(form, QStringLiteral("Environment"), m_environment);
    m_account = new QComboBox(m_form);
    m_account->addItem(QStringLiteral("Buy Goods Till"), QStringLiteral("till"));
    m_account->addItem(QStringLiteral("Paybill"), QStringLiteral("paybill"));
    addLabelled(form, QStringLiteral("Collection account"), m_account);
    m_shortcode = new QLineEdit(m_form);
    // The label is kept because its wording comes from the model and is written again on each
    // render(), as is that of the destination.
    m_shortcodeLabel = addLabelled(form, m_model->shortcodeLabel(), m_shortcode);
    m_destination = new QLineEdit(m_form);
    m_destinationLabel = addLabelled(form, m_model->destinationLabel(), m_destination);
    m_credentialsNote = plainLabel(QString(), m_form);
    form->addWidget(m_credentialsNote);
    m_consumerKey = secretField(m_form);
    addLabelled(form, QStringLiteral("Consumer key"), m_consumerKey);
    m_consumerSecret = secretField(m_form);
    addLabelled(form, QStringLiteral("Consumer secret"), m_consumerSecret);
    m_passkey = secretField(m_form);
    addLabelled(form, QStringLiteral("M-Pesa Express passkey"), m_passkey);
    form->addWidget(plainLabel(QStringLiteral("The connection check uses saved settings and tests API credentials only. "
                                              "It does not verify the passkey, Till ownership or payment access."),
                               m_form));
    auto *buttons = new QHBoxLayout;
    m_save = new QPushButton(QStringLiteral("Save configuration"), m_form);
    m_check = new QPushButton(QStringLiteral("Check saved connection"), m_form);
    m_reload = new QPushButton(QStringLiteral("Reload saved settings"), m_form);
    m_check->setProperty(ThemeRole::ButtonVariant, QStringLiteral("outlined"));
    m_reload->setProperty(ThemeRole::ButtonVariant, QStringLiteral("text"));
    for (QPushButton *button : {m_save, m_check, m_reload})
        buttons->addWidget(button);
    buttons->addStretch(1);
    form->addLayout(buttons);
    column->addWidget(m_form);
    m_retry = new QPushButton(QStringLiteral("Retry connection"), body);
    column->addWidget(m_retry, 0, Qt::AlignLeft);
    for (QPushButton *button : {m_save, m_check, m_reload, m_retry}) {
        button->setAccessibleName(button->text());
        // An auto-default button inside a dialog can be pressed by Enter in a text field; this
        // keeps Enter from starting a save or a load.
        button->setAutoDefault(false);
    }
    column->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll);

    // Connected only after the boxes are filled: adding the first item moves the index from -1 to
    // 0, which would otherwise count as a choice and be written to the model.
    connect(m_environment, &QComboBox::currentIndexChanged, this,
            [this] { m_model->setEnvironment(m_environment->currentData().toString()); });
    connect(m_account, &QComboBox::currentIndexChanged, this, [this] {
        m_model->setAccountType(m_account->currentData().toString());
        // Drawn again at once, so that the labels and notes read from the model reflect the
        // account type just set.
        render();
    });
    // textEdited reports the user's edits only, not setText(), so what render() writes into the
    // fields is not sent back to the model. With textChanged it would be.
    connect(m_shortcode, &QLineEdit::textEdited, this, [this](const QString &text) { m_model->setShortcode(text); });
    connect(m_destination, &QLineEdit::textEdited, this, [this](const QString &text) { m_model->setDestination(text); });
    connect(m_consumerKey, &QLineEdit::textEdited, this, [this](const QString &text) { m_model->setConsumerKey(text); });
    connect(m_consumerSecret, &QLineEdit::textEdited, this,
            [this](const QString &text) { m_model->setConsumerSecret(text); });
    connect(m_passkey, &QLineEdit::textEdited, this, [this](const QString &text) { m_model->setPasskey(text); });
    connect(m_save, &QPushButton::clicked, this, [this] { m_model->save(); });
    connect(m_check, &QPushButton::clicked, this, [this] { m_model->check(); });
    connect(m_reload, &QPushButton::clicked, this, [this] { m_model->load(); });
    // Does the same as the reload button, which is out of reach while the form is hidden.
    connect(m_retry, &QPushButton::clicked, this, [this] { m_model->load(); });
    // Draws the model's initial state first, so labels, visibility and enabled states are settled
    // before the load begins.
    render();
    m_model->load();
}

DarajaSettingsPage::~DarajaSettingsPage()
{
    // Closed first, while the page is still whole. The fields are child widgets, deleted only
    // after this body ends, so they can still be cleared below; clear() does not emit textEdited,
    // so the setters are not called.
    m_model->close();
    // The fields' own copies of what was typed go with them.
    for (QLineEdit *field : {m_consumerKey, m_consumerSecret, m_passkey, m_shortcode, m_destination})
        field->clear();
}

bool DarajaSettingsPage::showsForm() const
{
    // isVisibleTo() asks whether the form would show if the page did, so the answer is right even
    // before the page is on screen.
    return m_form->isVisibleTo(this);
}

QString DarajaSettingsPage::errorText() const
{
    return m_error->isVisibleTo(this) ? m_error->text() : QString();
}

QString DarajaSettingsPage::messageText() const
{
    return m_message->isVisibleTo(this) ? m_message->text() : QString();
}

// Reads the model and writes only to widgets, so it can be called at any time after the
// constructor has created them all, and repeating it changes nothing.
void DarajaSettingsPage::render()
{
    const DarajaSettings &model = *m_model;
    const bool busy = model.busy();
    m_progress->setVisible(busy);
    showSpokenText(m_error, model.error());
    showSpokenText(m_message, model.message());
    m_form->setVisible(model.configuration().has_value());
    // With a configuration the form shows; with none while busy only the progress bar tells that
    // work is under way; with none and idle the retry button appears.
    m_retry->setVisible(!model.configuration() && !busy);
    select(m_environment, model.environment());
    select(m_account, model.accountType());
    m_shortcodeLabel->setText(model.shortcodeLabel());
    m_shortcode->setAccessibleName(model.shortcodeLabel());
    m_destinationLabel->setText(model.destinationLabel());
    m_destination->setAccessibleName(model.destinationLabel());
    m_credentialsNote->setText(model.credentialsNote());
    // The fields follow the model in both directions: a value the model has changed or emptied
    // replaces the text here.
    setIfDifferent(m_shortcode, model.shortcode());
    setIfDifferent(m_destination, model.destination());
    setIfDifferent(m_consumerKey, model.consumerKey());
    setIfDifferent(m_consumerSecret, model.consumerSecret());
    setIfDifferent(m_passkey, model.passkey());
    // The list type is spelled out because the pointers are of different classes, from which a
    // plain braced list could not deduce a common type.
    for (QWidget *control : std::initializer_list<QWidget *>{m_environment, m_account, m_shortcode, m_destination,
                                                             m_consumerKey, m_consumerSecret, m_passkey, m_save, m_reload})
        control->setEnabled(!busy);
    // Kept out of the list above because the model decides this one by its own rule, not by busy()
    // alone.
    m_check->setEnabled(model.checkEnabled());
}
