/*
 * Builds the account form and passes its input to m_model, which answers through hooks that redraw
 * the page, show a message, fill the letterhead fields or clear the passwords. Busy and loaded
 * states live in the model, and refresh copies them to the widgets. The letterhead widgets exist
 * only for administrators, so code that reaches them checks m_administrator first or walks
 * m_fields, which is otherwise empty.
 */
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
#include "gui/kit/password_entry.h"
#include "gui/kit/scrolling_page.h"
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

}  // namespace

// Members are initialised in the order of their declaration, so m_describe takes its copy before
// describe is moved into the model. Declaring m_model ahead of m_describe would leave m_describe
// with a moved-from function.
AccountPage::AccountPage(std::shared_ptr<Api> api, bool administrator, DescribeFunction describe,
                         Session *session, QWidget *parent)
    : QWidget(parent), m_administrator(administrator), m_describe(describe),
      m_model(std::move(api), std::move(describe), session, this,
              AccountModel::Hooks{
                  .changed = [this] { refresh(); },
                  .message = [this](const QString &text) { setMessage(text); },
                  .letterheadLoaded = [this](const QHash<QString, QString> &texts) { showLetterhead(texts); },
                  .passwordChanged = [this] { clearPasswords(); },
              })
{
    setObjectName(QStringLiteral("AccountPage"));
    const ScrollingPage frame = scrollingPage(this, 14, ColumnWidth);
    QWidget *columnWidget = frame.column;
    columnWidget->setObjectName(QStringLiteral("account-column"));
    QVBoxLayout *column = frame.layout;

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
    // Plain text shows markup characters in a message as they are, where the label's automatic
    // format could take them for rich text.
    m_message->setTextFormat(Qt::PlainText);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_message->setAccessibleName(QStringLiteral("Account message"));
    m_message->setStyleSheet(QStringLiteral("font-weight: 600;"));
    m_message->setVisible(false);
    column->addWidget(m_message);
    // Takes up the spare height, so the sections stay together at the top.
    column->addStretch(1);

    // refresh needs the buttons, and setMessage needs m_message, so the first redraw and the first
    // load wait until the widgets are built.
    refresh();
    // A QCoro task starts at once and runs on after its Task object is dropped, so the constructor
    // does not wait for the reply.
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
    // Only this entry gets a callback, and it ends in the same changePassword as the button. The
    // two entries above pass an empty one.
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

// Builds both states of the section at once: the load button and the body with the fields. refresh
// then shows one or the other, depending on whether the letterhead is loaded.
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
    // A field added to ShopLetterhead::fields gets its row here without further code. Its key
    // becomes both the object name and the key in m_fields, under which showLetterhead fills the
    // input and letterheadTexts reads it.
    for (const ShopLetterhead::Field &field : ShopLetterhead::fields()) {
        auto *label = new QLabel(field.label, m_letterheadBody);
        auto *edit = new QLineEdit(m_letterheadBody);
        edit->setObjectName(field.key);
        edit->setAccessibleName(field.label);
        // QLineEdit applies this limit to setText as well as to typing, so a loaded text beyond it
        // is cut.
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

// Takes what the inputs hold now, unsaved edits included, under the keys that showLetterhead uses.
QHash<QString, QString> AccountPage::letterheadTexts() const
{
    QHash<QString, QString> texts;
    for (auto field = m_fields.cbegin(); field != m_fields.cend(); ++field)
        texts.insert(field.key(), field.value()->text());
    return texts;
}

// Runs on the model's changed hook, which does not say what changed, so each state is read afresh.
void AccountPage::refresh()
{
    m_changePassword->setEnabled(!isBusy());
    // For other users the pointers used below are still null.
    if (!m_administrator)
        return;
    m_loadLetterhead->setVisible(!isLetterheadLoaded());
    m_letterheadBody->setVisible(isLetterheadLoaded());
    m_logoLine->setText(logoLine());
    // An accessible name replaces the label's text for screen readers, so it has to follow each
    // change of the line.
    m_logoLine->setAccessibleName(logoLine());
    m_chooseLogo->setEnabled(!isBusy());
    m_saveLetterhead->setEnabled(!isBusy());
}

// A key missing from texts empties its input, because QHash::value then returns an empty string.
// The texts must therefore come as a full set, not as single changes.
void AccountPage::showLetterhead(const QHash<QString, QString> &texts)
{
    for (auto field = m_fields.cbegin(); field != m_fields.cend(); ++field)
        field.value()->setText(texts.value(field.key()));
}

// Called from the passwordChanged hook alone, so the entries keep what was typed until the model
// reports a change.
void AccountPage::clearPasswords()
{
    m_current->setText(QString());
    m_new->setText(QString());
    m_confirmation->setText(QString());
}

void AccountPage::setMessage(const QString &text)
{
    m_message->setText(text);
    // A hidden label takes no room in the column, so an empty text also closes the gap.
    m_message->setVisible(!text.isEmpty());
}

// The outcome arrives through the hooks, not through the task. No member is used after the
// co_await; code added there would need a guard like the one in chooseLogo.
QCoro::Task<> AccountPage::loadLetterhead()
{
    QCoro::Task<> loading = m_model.loadLetterhead();
    co_await std::move(loading);
}

QCoro::Task<> AccountPage::chooseLogo()
{
    // The button is disabled while the model is busy, but this method is public and can be called
    // without it.
    if (isBusy())
        co_return;
    // The page can be deleted while the file dialog is open. The QPointer turns null then, and the
    // coroutine's own locals stay valid.
    const QPointer<AccountPage> self(this);
    std::optional<PickedFile> picked;
    std::exception_ptr failure;
    try {
        // Inside the try, so that a failure to get the file selection is reported like a failure
        // to open a file.
        FileSelection &files = platform::fileSelection();
        QCoro::Task<std::optional<PickedFile>> picking =
            files.openFile(this, QStringLiteral("Choose PNG / JPEG logo"), ShopLetterhead::logoExtensions());
        std::optional<PickedFile> chosen = co_await std::move(picking);
        picked = std::move(chosen);
    } catch (...) {
        // Kept for later, because describing the failure needs m_describe and setMessage, which
        // may be used only after the check that the page still exists.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        setMessage(m_describe(failure));
        co_return;
    }
    // With no file picked, the earlier logo and message stay as they are.
    if (picked)
        m_model.useLogo(*picked);
}

QCoro::Task<> AccountPage::saveLetterhead()
{
    // The texts are collected before the model's coroutine starts, so later typing does not alter
    // this set. The logo is not passed along, as useLogo has already given it to the model.
    QCoro::Task<> saving = m_model.saveLetterhead(letterheadTexts());
    co_await std::move(saving);
}

QCoro::Task<> AccountPage::changePassword()
{
    // The confirmation goes along with the new password, which leaves comparing the two to the
    // model.
    QCoro::Task<> changing = m_model.changePassword(m_current->text(), m_new->text(), m_confirmation->text());
    co_await std::move(changing);
}
