#include "gui/account/account_page.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "base/net/api.h"
#include "gui/kit/apply_theme.h"
#include "base/util/format_error.h"
#include "print/fonts/icon_font.h"
#include "gui/kit/page_request_stamp.h"
#include "gui/kit/password_entry.h"
#include "base/session/session.h"
#include "base/platform/file_selection.h"
#include "base/platform/platform.h"

namespace {

QLabel *heading(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700;"));
    label->setAccessibleName(text);
    return label;
}

QPushButton *button(const QString &text, QWidget *parent)
{
    auto *pushButton = new QPushButton(text, parent);
    pushButton->setAccessibleName(text);
    return pushButton;
}

// Renews the saved sign-in's offline proof from the new password, when the session is still
// the sign-in that changed it. Answers a remark for the user when the proof could not be kept.
QCoro::Task<QString> renewOfflineProof(QPointer<Session> session, bool sameSignIn, QString newPassword)
{
    if (!session || !sameSignIn)
        co_return QString();
    QString problem;
    try {
        QCoro::Task<> renewing = session->renewPasswordProof(newPassword);
        co_await std::move(renewing);
    } catch (...) {
        problem = QStringLiteral("Offline sign-in on this computer could not be updated: ")
                  + describe(std::current_exception());
    }
    co_return problem;
}

}  // namespace

AccountPage::AccountPage(std::shared_ptr<Api> api, bool administrator, DescribeFunction describe,
                         Session *session, QWidget *parent)
    : QWidget(parent), m_api(std::move(api)), m_administrator(administrator),
      m_describe(std::move(describe)), m_session(session)
{
    setObjectName(QStringLiteral("AccountPage"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);

    auto *surface = new QWidget(scroll);
    auto *centre = new QHBoxLayout(surface);
    centre->setContentsMargins(24, 24, 24, 24);
    auto *columnWidget = new QWidget(surface);
    columnWidget->setObjectName(QStringLiteral("account-column"));
    columnWidget->setMaximumWidth(ColumnWidth);
    auto *column = new QVBoxLayout(columnWidget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    centre->addStretch(1);
    centre->addWidget(columnWidget, 100);
    centre->addStretch(1);
    scroll->setWidget(surface);

    column->addWidget(buildPasswordSection(columnWidget));
    if (m_administrator) {
        auto *divider = new QFrame(columnWidget);
        divider->setFrameShape(QFrame::HLine);
        setThemeRole(divider, ThemeRole::Divider);
        column->addSpacing(8);
        column->addWidget(divider);
        column->addSpacing(8);
        column->addWidget(buildLetterheadSection(columnWidget));
    }

    m_message = new QLabel(columnWidget);
    m_message->setObjectName(QStringLiteral("account-message"));
    m_message->setWordWrap(true);
    m_message->setTextFormat(Qt::PlainText);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_message->setAccessibleName(QStringLiteral("Account message"));
    m_message->setStyleSheet(QStringLiteral("font-weight: 600;"));
    m_message->setVisible(false);
    column->addWidget(m_message);
    column->addStretch(1);

    refresh();
    if (m_administrator)
        loadLetterhead();
}

QWidget *AccountPage::buildPasswordSection(QWidget *parent)
{
    auto *section = new QWidget(parent);
    auto *layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(heading(QStringLiteral("My password"), section));
    m_current = new PasswordEntry(QStringLiteral("Current password"), Symbol::Lock, {}, section);
    m_current->setObjectName(QStringLiteral("current-password"));
    m_new = new PasswordEntry(QStringLiteral("New password"), Symbol::Lock, {}, section);
    m_new->setObjectName(QStringLiteral("new-password"));
    m_confirmation = new PasswordEntry(QStringLiteral("Confirm new password"), Symbol::Lock,
                                       [this] { changePassword(); }, section);
    m_confirmation->setObjectName(QStringLiteral("confirm-password"));
    layout->addWidget(m_current);
    layout->addWidget(m_new);
    layout->addWidget(m_confirmation);
    m_changePassword = button(QStringLiteral("Change password"), section);
    m_changePassword->setObjectName(QStringLiteral("change-password"));
    connect(m_changePassword, &QPushButton::clicked, this, [this] { changePassword(); });
    layout->addWidget(m_changePassword, 0, Qt::AlignLeft);
    return section;
}

QWidget *AccountPage::buildLetterheadSection(QWidget *parent)
{
    auto *section = new QWidget(parent);
    auto *layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(heading(QStringLiteral("Shop letterhead & receipts"), section));

    m_loadLetterhead = button(QStringLiteral("Load shop settings"), section);
    m_loadLetterhead->setObjectName(QStringLiteral("load-letterhead"));
    m_loadLetterhead->setProperty(ThemeRole::ButtonVariant, QStringLiteral("text"));
    connect(m_loadLetterhead, &QPushButton::clicked, this, [this] { loadLetterhead(); });
    layout->addWidget(m_loadLetterhead, 0, Qt::AlignLeft);

    m_letterheadBody = new QWidget(section);
    auto *body = new QVBoxLayout(m_letterheadBody);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(8);
    for (const ShopLetterhead::Field &field : ShopLetterhead::fields()) {
        auto *label = new QLabel(field.label, m_letterheadBody);
        auto *edit = new QLineEdit(m_letterheadBody);
        edit->setObjectName(field.key);
        edit->setAccessibleName(field.label);
        edit->setMaxLength(field.longestInput);
        label->setBuddy(edit);
        body->addWidget(label);
        body->addWidget(edit);
        m_fields.insert(field.key, edit);
    }
    body->addSpacing(6);
    auto *logoRow = new QHBoxLayout;
    logoRow->setSpacing(10);
    auto *logoIcon = new QLabel(m_letterheadBody);
    logoIcon->setPixmap(IconFont::pixmap(Symbol::Picture, themeOf(this).scheme.primary, 22, devicePixelRatioF()));
    logoRow->addWidget(logoIcon);
    m_logoLine = new QLabel(m_letterheadBody);
    m_logoLine->setObjectName(QStringLiteral("logo-line"));
    m_logoLine->setTextFormat(Qt::PlainText);
    logoRow->addWidget(m_logoLine, 1);
    body->addLayout(logoRow);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    m_chooseLogo = button(QStringLiteral("Choose PNG / JPEG logo"), m_letterheadBody);
    m_chooseLogo->setObjectName(QStringLiteral("choose-logo"));
    m_chooseLogo->setProperty(ThemeRole::ButtonVariant, QStringLiteral("outlined"));
    m_chooseLogo->setIcon(IconFont::icon(Symbol::Picture, themeOf(this).scheme.primary));
    connect(m_chooseLogo, &QPushButton::clicked, this, [this] { chooseLogo(); });
    m_saveLetterhead = button(QStringLiteral("Save shop details"), m_letterheadBody);
    m_saveLetterhead->setObjectName(QStringLiteral("save-letterhead"));
    connect(m_saveLetterhead, &QPushButton::clicked, this, [this] { saveLetterhead(); });
    buttons->addWidget(m_chooseLogo);
    buttons->addWidget(m_saveLetterhead);
    buttons->addStretch(1);
    body->addLayout(buttons);
    layout->addWidget(m_letterheadBody);
    return section;
}

QString AccountPage::messageText() const
{
    return m_message->text();
}

QString AccountPage::logoLine() const
{
    return ShopLetterhead::logoLine(m_logo, m_hasLogo);
}

QHash<QString, QString> AccountPage::letterheadTexts() const
{
    QHash<QString, QString> texts;
    for (auto field = m_fields.cbegin(); field != m_fields.cend(); ++field)
        texts.insert(field.key(), field.value()->text());
    return texts;
}

void AccountPage::refresh()
{
    m_changePassword->setEnabled(!m_busy);
    if (!m_administrator)
        return;
    m_loadLetterhead->setVisible(!m_loaded);
    m_letterheadBody->setVisible(m_loaded);
    m_logoLine->setText(logoLine());
    m_logoLine->setAccessibleName(logoLine());
    m_chooseLogo->setEnabled(!m_busy);
    m_saveLetterhead->setEnabled(!m_busy);
}

void AccountPage::setBusy(bool busy)
{
    m_busy = busy;
    refresh();
}

void AccountPage::setMessage(const QString &text)
{
    m_message->setText(text);
    m_message->setVisible(!text.isEmpty());
}

QCoro::Task<> AccountPage::loadLetterhead()
{
    const PageRequestStamp stamp(this, m_api, m_session);
    Json record;
    std::exception_ptr failure;
    try {
        QCoro::Task<Json> reading = stamp.api().get(QString::fromLatin1(BrandingPath));
        Json received = co_await std::move(reading);
        if (!received.is_object())
            throw FormatError(QStringLiteral("The platform's shop letterhead could not be read."));
        record = std::move(received);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!stamp.pageShown())
        co_return;
    if (failure) {
        setMessage(m_describe(failure));
        co_return;
    }
    const QHash<QString, QString> texts = ShopLetterhead::textsOf(record);
    for (auto field = m_fields.cbegin(); field != m_fields.cend(); ++field)
        field.value()->setText(texts.value(field.key()));
    m_loaded = true;
    m_hasLogo = ShopLetterhead::hasLogo(record);
    refresh();
}

QCoro::Task<> AccountPage::chooseLogo()
{
    if (m_busy)
        co_return;
    const QPointer<AccountPage> self(this);
    std::optional<PickedFile> picked;
    std::exception_ptr failure;
    try {
        FileSelection &files = platform::fileSelection();
        QCoro::Task<std::optional<PickedFile>> picking =
            files.openFile(this, QStringLiteral("Choose PNG / JPEG logo"), ShopLetterhead::logoExtensions());
        std::optional<PickedFile> chosen = co_await std::move(picking);
        picked = std::move(chosen);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        setMessage(m_describe(failure));
        co_return;
    }
    if (!picked)
        co_return;
    // The larger of the size the dialog stated and the bytes it read: neither may pass the limit.
    if (!ShopLetterhead::acceptsLogoSize(qMax(picked->size, qint64(picked->bytes.size())))) {
        setMessage(QString::fromLatin1(ShopLetterhead::LogoTooLargeText));
        co_return;
    }
    m_logo = ShopLetterhead::Logo{picked->name, picked->bytes};
    refresh();
}

QCoro::Task<> AccountPage::saveLetterhead()
{
    if (m_busy)
        co_return;
    const PageRequestStamp stamp(this, m_api, m_session);
    const bool uploadsLogo = m_logo && !m_logo->bytes.isEmpty();
    setBusy(true);
    setMessage(QString());
    std::exception_ptr failure;
    try {
        QCoro::Task<Json> posting =
            stamp.api().post(QString::fromLatin1(BrandingPath), ShopLetterhead::form(letterheadTexts(), m_logo));
        co_await std::move(posting);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!stamp.pageAlive())
        co_return;
    if (stamp.sameBusiness()) {
        if (failure) {
            setMessage(m_describe(failure));
        } else {
            if (uploadsLogo)
                m_hasLogo = true;
            setMessage(QString::fromLatin1(LetterheadSavedText));
        }
    }
    setBusy(false);
}

QCoro::Task<> AccountPage::changePassword()
{
    if (m_busy)
        co_return;
    const PageRequestStamp stamp(this, m_api, m_session);
    const QPointer<Session> session(m_session);
    // The texts as typed when the button was pressed; the fields stay editable meanwhile.
    const QString newPassword = m_new->text();
    Json body = Json::object();
    body["old_password"] = json::toStd(m_current->text());
    body["new_password1"] = json::toStd(newPassword);
    body["new_password2"] = json::toStd(m_confirmation->text());
    setBusy(true);
    setMessage(QString());
    std::exception_ptr failure;
    try {
        QCoro::Task<Json> posting = stamp.api().post(QString::fromLatin1(PasswordPath), std::move(body));
        co_await std::move(posting);
    } catch (...) {
        failure = std::current_exception();
    }
    QString proofProblem;
    if (!failure) {
        // Old and new passwords do not linger on screen once the change is made.
        if (stamp.pageAlive()) {
            m_current->setText(QString());
            m_new->setText(QString());
            m_confirmation->setText(QString());
        }
        QCoro::Task<QString> renewing = renewOfflineProof(session, stamp.sameSignIn(), newPassword);
        const QString problem = co_await std::move(renewing);
        proofProblem = problem;
    }
    if (!stamp.pageAlive())
        co_return;
    if (failure) {
        setMessage(m_describe(failure));
    } else if (stamp.sameSignIn()) {
        QString text = QString::fromLatin1(PasswordChangedText);
        if (!proofProblem.isEmpty())
            text += QLatin1Char('\n') + proofProblem;
        setMessage(text);
    }
    setBusy(false);
}
