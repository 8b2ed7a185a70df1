/*
 * Builds the sign-in form as one card inside a scroll area and leaves the actions themselves to
 * the two callbacks given to the constructor. The constructor creates the widgets and their
 * connections; after that the owner reads the typed values through the getters and pushes state
 * back with setBusy, setError and adaptTo. The server line edit is the one source of the address,
 * and each change of its text flows through updateServerSummary into the summary line. Whether the
 * server section is open is held in the visibility of its body, with the toggle button kept in
 * step.
 */
#include "gui/signin/executive_login_view.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "gui/kit/apply_theme.h"
#include "gui/kit/brand_logo.h"
#include "gui/kit/field_icon.h"
#include "print/fonts/icon_font.h"
#include "gui/kit/password_entry.h"
#include "gui/kit/spoken_text.h"
#include "gui/kit/tavoly_brand.h"

namespace {

// The label belongs to its parent, so callers never delete it. Word wrap lets a long text take
// more lines instead of forcing the card wider.
QLabel *caption(const QString &text, const QString &style, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(style);
    label->setWordWrap(true);
    return label;
}

}  // namespace

// Both callbacks are copied into the connections and called without a check, so neither may be
// empty: calling an empty std::function throws std::bad_function_call.
ExecutiveLoginView::ExecutiveLoginView(std::function<void()> signIn,
                                       std::function<void()> forgotPassword, QWidget *parent)
    : QWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    // Lets the surface follow the size of the viewport; otherwise it would stay at its own size
    // hint and the card could not be centred.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(m_scroll);

    auto *surface = new QWidget(m_scroll);
    auto *centre = new QHBoxLayout(surface);
    m_card = new QWidget(surface);
    m_card->setObjectName(QStringLiteral("executive-login-form"));
    m_card->setMaximumWidth(560);
    setThemeRole(m_card, "card");
    // The stretches of 1, 100 and 1 give the card nearly all the width until it reaches its
    // maximum of 560; what is left is then split evenly. With 936 inside the margins, the card
    // takes 560 and about 188 stays free on each side.
    centre->addStretch(1);
    centre->addWidget(m_card, 100);
    centre->addStretch(1);
    // The surface has its layout before it is handed over, as QScrollArea needs in order to size
    // it. adaptTo later reaches that layout through m_scroll->widget().
    m_scroll->setWidget(surface);

    auto *form = new QVBoxLayout(m_card);
    form->setSpacing(12);
    auto *logo = new BrandLogo(68, m_card);
    form->addWidget(logo, 0, Qt::AlignLeft);
    form->addWidget(caption(QStringLiteral("Welcome back"),
                            QStringLiteral("font-size: 26px; font-weight: 800;"), m_card));
    form->addWidget(caption(QStringLiteral("Sign in to your business workspace"),
                            QStringLiteral("color: #52667A; font-size: 15px;"), m_card));
    form->addSpacing(6);

    auto *userLabel = new QLabel(QStringLiteral("Username"), m_card);
    m_username = new QLineEdit(m_card);
    m_username->setObjectName(QStringLiteral("username"));
    m_username->setAccessibleName(userLabel->text());
    // Keeps an on-screen keyboard from capitalising the first letter or replacing a user name with
    // a dictionary word.
    m_username->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    addFieldIcon(m_username)->setPixmap(IconFont::pixmap(Symbol::SinglePerson, QColor(TavolyBrand::DeepTeal),
                                                         FieldIconSize, devicePixelRatioF()));
    userLabel->setBuddy(m_username);
    form->addWidget(userLabel);
    form->addWidget(m_username);

    // The entry gets the same signIn callback as the main button, so both lead to one action.
    m_password = new PasswordEntry(QStringLiteral("Password"), Symbol::Lock, signIn, m_card);
    m_password->setObjectName(QStringLiteral("password"));
    form->addWidget(m_password);
    // Enter in the user name moves on to the password while it is empty, and signs in once
    // both are typed.
    connect(m_username, &QLineEdit::returnPressed, this, [this, signIn] {
        if (m_password->text().isEmpty())
            m_password->field()->setFocus(Qt::TabFocusReason);
        else
            signIn();
    });

    m_forgot = new QPushButton(QStringLiteral("Forgot password?"), m_card);
    m_forgot->setProperty("variant", QStringLiteral("text"));
    m_forgot->setAccessibleName(m_forgot->text());
    connect(m_forgot, &QPushButton::clicked, this, [forgotPassword] { forgotPassword(); });
    form->addWidget(m_forgot, 0, Qt::AlignRight);

    m_error = new QLabel(m_card);
    m_error->setObjectName(QStringLiteral("login-error"));
    m_error->setWordWrap(true);
    // An error holding angle brackets or tags is shown literally instead of being read as rich
    // text.
    m_error->setTextFormat(Qt::PlainText);
    m_error->setStyleSheet(QStringLiteral("color: #C62828; font-weight: 600;"));
    // Hidden widgets take no room in a layout, so the form has no gap here until there is an
    // error.
    m_error->setVisible(false);
    form->addWidget(m_error);

    m_signIn = new QPushButton(QStringLiteral("Sign in"), m_card);
    m_signIn->setAccessibleName(m_signIn->text());
    m_signIn->setMinimumHeight(46);
    m_signIn->setDefault(true);
    connect(m_signIn, &QPushButton::clicked, this, [signIn] { signIn(); });
    form->addWidget(m_signIn);

    auto *divider = new QFrame(m_card);
    divider->setFrameShape(QFrame::HLine);
    setThemeRole(divider, "divider");
    form->addWidget(divider);

    // "Server settings": collapsed, its second line always following the address typed.
    auto *section = new QWidget(m_card);
    section->setObjectName(QStringLiteral("login-server-settings"));
    auto *sectionColumn = new QVBoxLayout(section);
    sectionColumn->setContentsMargins(0, 0, 0, 0);
    auto *header = new QWidget(section);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    auto *serverIcon = new QLabel(header);
    serverIcon->setPixmap(IconFont::pixmap(Symbol::Server, QColor(TavolyBrand::DeepTeal), 22,
                                           devicePixelRatioF()));
    headerRow->addWidget(serverIcon);
    auto *headerText = new QVBoxLayout;
    headerText->setSpacing(0);
    auto *sectionTitle = caption(QStringLiteral("Server settings"), QStringLiteral("font-weight: 700;"), header);
    m_serverSummary = new QLabel(header);
    m_serverSummary->setStyleSheet(QStringLiteral("color: #52667A;"));
    // A label without word wrap asks for its whole text as minimum width. The explicit 40 replaces
    // that, so a long address cannot hold the card wide; updateServerSummary uses the same 40 as
    // its floor.
    m_serverSummary->setMinimumWidth(40);
    headerText->addWidget(sectionTitle);
    headerText->addWidget(m_serverSummary);
    headerRow->addLayout(headerText, 1);
    m_serverToggle = new QToolButton(header);
    m_serverToggle->setCheckable(true);
    m_serverToggle->setAutoRaise(true);
    m_serverToggle->setAccessibleName(QStringLiteral("Server settings"));
    m_serverToggle->setToolTip(QStringLiteral("Server settings"));
    m_serverToggle->setIcon(IconFont::icon(Symbol::ExpandMore, QColor(TavolyBrand::Navy)));
    headerRow->addWidget(m_serverToggle);
    sectionColumn->addWidget(header);

    m_serverBody = new QWidget(section);
    auto *bodyColumn = new QVBoxLayout(m_serverBody);
    bodyColumn->setContentsMargins(0, 6, 0, 0);
    auto *serverLabel = new QLabel(QStringLiteral("Server address"), m_serverBody);
    m_server = new QLineEdit(m_serverBody);
    m_server->setObjectName(QStringLiteral("server-address"));
    m_server->setAccessibleName(serverLabel->text());
    m_server->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase);
    serverLabel->setBuddy(m_server);
    bodyColumn->addWidget(serverLabel);
    bodyColumn->addWidget(m_server);
    // Hiding the body leaves the line edit's text intact, so serverAddress() works while the
    // section is collapsed.
    m_serverBody->setVisible(false);
    sectionColumn->addWidget(m_serverBody);
    form->addWidget(section);
    form->addStretch(1);

    connect(m_serverToggle, &QToolButton::toggled, this, &ExecutiveLoginView::setServerSectionOpen);
    connect(m_server, &QLineEdit::textChanged, this, &ExecutiveLoginView::updateServerSummary);
}

QString ExecutiveLoginView::serverAddress() const { return m_server->text(); }
// QLineEdit emits textChanged only when the text differs, so the explicit update also covers
// setting the same address again.
void ExecutiveLoginView::setServerAddress(const QString &address) { m_server->setText(address); updateServerSummary(); }
QString ExecutiveLoginView::username() const { return m_username->text(); }
QString ExecutiveLoginView::password() const { return m_password->text(); }

// The server toggle stays enabled, so the address can still be looked at while a sign-in runs,
// though not edited.
void ExecutiveLoginView::setBusy(bool busy)
{
    m_username->setEnabled(!busy);
    m_password->setEnabled(!busy);
    m_server->setEnabled(!busy);
    m_forgot->setEnabled(!busy);
    m_signIn->setEnabled(!busy);
    m_signIn->setText(busy ? QStringLiteral("Signing in...") : QStringLiteral("Sign in"));
    // The accessible name was set explicitly and does not follow the button text, so it is renewed
    // with each change.
    m_signIn->setAccessibleName(m_signIn->text());
}

void ExecutiveLoginView::setError(const QString &error)
{
    showSpokenText(m_error, error);
}

void ExecutiveLoginView::focusFirstEmptyField()
{
    QWidget *next = m_username;
    // The conditional operator needs one common type for the password field and the button, hence
    // the cast to QWidget.
    if (!m_username->text().isEmpty())
        next = m_password->text().isEmpty() ? static_cast<QWidget *>(m_password->field()) : m_signIn;
    next->setFocus(Qt::OtherFocusReason);
}

QString ExecutiveLoginView::error() const { return m_error->text(); }

// The two margins depend on different inputs: a page 1000 wide with wide set gets 36 inside the
// card and 32 around it, a page 380 wide without it gets 24 and 20. The summary is cut to a width,
// so it is renewed here, where no text change would trigger it.
void ExecutiveLoginView::adaptTo(int pageWidth, bool wide)
{
    const int inner = pageWidth >= 420 ? 36 : 24;
    const int around = wide ? 32 : 20;
    m_card->layout()->setContentsMargins(inner, inner, inner, inner);
    m_scroll->widget()->layout()->setContentsMargins(around, around, around, around);
    updateServerSummary();
}

// isVisibleTo ignores whether the form itself is on screen, so the answer is right before the page
// is first shown; isVisible would then be false.
bool ExecutiveLoginView::isServerSectionOpen() const { return m_serverBody->isVisibleTo(this); }

void ExecutiveLoginView::setServerSectionOpen(bool open)
{
    m_serverBody->setVisible(open);
    // setChecked emits toggled, which calls this method again; the nested call finds the button
    // already in step and goes no deeper. After a click the button has changed first, so this
    // branch is skipped.
    if (m_serverToggle->isChecked() != open)
        m_serverToggle->setChecked(open);
    m_serverToggle->setIcon(IconFont::icon(open ? Symbol::ExpandLess : Symbol::ExpandMore,
                                           QColor(TavolyBrand::Navy)));
}

// The tooltip holds the full address, while the label's text may be shortened.
QString ExecutiveLoginView::serverSummary() const { return m_serverSummary->toolTip(); }

void ExecutiveLoginView::updateServerSummary()
{
    const QString address = m_server->text();
    m_serverSummary->setToolTip(address);
    m_serverSummary->setAccessibleName(address);
    const int room = std::max(40, m_serverSummary->width());
    // Cuts the end, so the start of the address stays readable. Only the label changes, not the
    // line edit, so no further textChanged follows.
    m_serverSummary->setText(m_serverSummary->fontMetrics().elidedText(address, Qt::ElideRight, room));
}
