/*
 * Shows the session's status and address, a button that starts a sync, and one card for each
 * queued item. Session::changed runs redraw, which fills the header lines and makes the
 * SyncQueueReader read again; the reader's own changed signal then runs showQueue, which rebuilds
 * the cards. The button starts synchronise, and updateButton decides from the session and
 * m_running whether it can be pressed. Without a session, redraw returns at once and the page
 * keeps its fixed texts.
 */
#include "gui/sync/sync_page.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "base/net/api.h"
#include "gui/kit/apply_theme.h"
#include "print/fonts/icon_font.h"
#include "gui/kit/message_bar.h"
#include "base/session/session.h"
#include "base/session/session_provider.h"
#include "base/store/sync_diagnostics.h"
#include "base/store/sync_queue_reader.h"
#include "gui/kit/tavoly_brand.h"

namespace {

const QString Heading = QStringLiteral("TAVOLY unified sync 0.8.5");
const QString WorkspaceNote = QStringLiteral(
    "Local workspace ready does not confirm cloud synchronisation. Use the check below to upload "
    "retained operations and download current data.");
const QString LoadingText = QStringLiteral("Loading saved transactions; a workspace refresh may be in progress.");
const QString ReadFailurePrefix = QStringLiteral("Could not load the saved queue: ");
const QString SyncButtonText = QStringLiteral("Sync with cloud");
const QString ClosingNote = QStringLiteral(
    "Queued transactions retain their original identifiers. A rejected transaction requires "
    "review; it is never silently discarded.");

constexpr QRgb RefusedColour = 0xFFB3261E;

// The session of the context wins over the shared one, and the result is null when there is
// neither. hasSession() is asked first because session() is dereferenced as an existing object.
Session *sessionOf(const PageContext &context)
{
    if (context.session)
        return context.session;
    return session_provider::hasSession() ? &session_provider::session() : nullptr;
}

QLabel *textLabel(const QString &objectName, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    return label;
}

// Addresses, ids and errors end up in support requests, so they can be selected and copied.
QLabel *selectableLabel(const QString &objectName, QWidget *parent)
{
    QLabel *label = textLabel(objectName, parent);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setCursor(Qt::IBeamCursor);
    return label;
}

}  // namespace

// A context without a describe function falls back to describeFunction(). The session may be null,
// so the methods that use it check it first.
SyncPage::SyncPage(const PageContext &context, QWidget *parent)
    : QWidget(parent),
      m_session(sessionOf(context)),
      m_describe(context.describe ? context.describe : describeFunction())
{
    setObjectName(QStringLiteral("SyncPage"));
    m_reader = new SyncQueueReader(m_session, m_describe, this);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(buildContent(scroll));
    // The workspace's page background shows through, as on every other page (setWidget turns
    // the content's own background on).
    scroll->viewport()->setAutoFillBackground(false);
    scroll->widget()->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(scroll);

    // The connections come after buildContent, which creates the button, and before the first
    // redraw, so that a change reported by its reload already reaches showQueue.
    connect(m_reader, &SyncQueueReader::changed, this, &SyncPage::showQueue);
    connect(m_syncButton, &QPushButton::clicked, this, [this] { synchronise(); });
    if (m_session)
        connect(m_session, &Session::changed, this, &SyncPage::redraw);
    redraw();
}

// Fills the label, button and card list members that redraw, showQueue and updateButton use
// unchecked, so it has to run before them.
QWidget *SyncPage::buildContent(QWidget *parent)
{
    auto *content = new QWidget(parent);
    content->setObjectName(QStringLiteral("SyncPageContent"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 20, 24, 24);
    column->setSpacing(12);

    QLabel *heading = textLabel(QStringLiteral("sync-heading"), content);
    heading->setText(Heading);
    heading->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 700;"));
    column->addWidget(heading);

    m_status = textLabel(QStringLiteral("sync-status"), content);
    m_status->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 600;"));
    column->addWidget(m_status);

    m_address = selectableLabel(QStringLiteral("sync-address"), content);
    column->addWidget(m_address);

    QLabel *note = textLabel(QStringLiteral("sync-workspace-note"), content);
    note->setText(WorkspaceNote);
    column->addWidget(note);

    m_loading = textLabel(QStringLiteral("sync-loading"), content);
    m_loading->setText(LoadingText);
    column->addWidget(m_loading);

    m_readFailure = selectableLabel(QStringLiteral("sync-read-failure"), content);
    // QColor::name() turns the constant into #b3261e, a form the style sheet accepts, so this text
    // and the icon of a refused card share one colour.
    m_readFailure->setStyleSheet(QStringLiteral("color: %1;").arg(QColor(RefusedColour).name()));
    m_readFailure->hide();
    column->addWidget(m_readFailure);

    m_syncButton = new QPushButton(SyncButtonText, content);
    m_syncButton->setObjectName(QStringLiteral("sync-button"));
    m_syncButton->setAccessibleName(SyncButtonText);
    m_syncButton->setIcon(IconFont::icon(Symbol::Sync, Qt::white));
    column->addWidget(m_syncButton, 0, Qt::AlignLeft);

    // The cards have a widget and layout of their own, so showQueue can empty that layout
    // completely without touching the closing note below.
    m_cardList = new QWidget(content);
    m_cards = new QVBoxLayout(m_cardList);
    m_cards->setContentsMargins(0, 0, 0, 0);
    m_cards->setSpacing(4);
    column->addWidget(m_cardList);

    QLabel *closing = textLabel(QStringLiteral("sync-closing-note"), content);
    closing->setText(ClosingNote);
    closing->setStyleSheet(QStringLiteral("color: #6B7C8F;"));
    column->addWidget(closing);
    // Takes up spare height, so a short page stays packed at the top instead of spreading out.
    column->addStretch(1);
    return content;
}

// Runs once at construction and again on each session change, so a change also renews the list
// through the reload at the end.
void SyncPage::redraw()
{
    if (!m_session)
        return;
    m_status->setText(m_session->status());
    const std::optional<Json> &business = m_session->selected();
    const QString businessId = business ? json::textAt(*business, "id") : QString();
    // Gives two lines, the second reading "Business ID: none" both when no business is selected
    // and when its id is empty.
    m_address->setText(QStringLiteral("Server: ") + m_session->api()->baseUrl() + QLatin1Char('\n')
                       + QStringLiteral("Business ID: ")
                       + (businessId.isEmpty() ? QStringLiteral("none") : businessId));
    updateButton();
    m_reader->reload();
}

void SyncPage::showQueue()
{
    m_loading->setVisible(m_reader->loading());
    const std::optional<QString> &failure = m_reader->failure();
    // A failure left from an earlier read stays hidden while a new one is loading.
    m_readFailure->setVisible(!m_reader->loading() && failure.has_value());
    m_readFailure->setText(failure ? ReadFailurePrefix + *failure : QString());
    // While a read runs the previous list stays, so the cards are made anew only when it ends.
    if (m_reader->loading())
        return;
    // takeAt hands over the layout item but not its widget, so both are deleted here, the widget
    // first because it is reached through the item. Taking index 0 until null comes back empties
    // the layout without counting.
    while (QLayoutItem *item = m_cards->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const Json &item : m_reader->items())
        m_cards->addWidget(card(item));
}

// Builds one card owned by m_cardList. It is a snapshot of the item: nothing updates it later, and
// showQueue replaces it after the next read.
QWidget *SyncPage::card(const Json &item)
{
    const QString id = json::textAt(item, "id");
    // An error value other than JSON null marks the item as refused. That picks only the icon and
    // its colour; the wording comes from queuedItemText.
    const bool refused = !json::at(item, "error").is_null();

    auto *frame = new QFrame(m_cardList);
    frame->setObjectName(QStringLiteral("sync-card"));
    frame->setAccessibleName(id);
    setThemeRole(frame, ThemeRole::Card);
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);

    auto *icon = new QLabel(frame);
    icon->setPixmap(IconFont::pixmap(refused ? Symbol::CloudCrossed : Symbol::Clock,
                                     refused ? QColor(RefusedColour) : QColor(TavolyBrand::DeepTeal),
                                     24, devicePixelRatioF()));
    row->addWidget(icon, 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    QLabel *title = textLabel(QStringLiteral("sync-card-title"), frame);
    title->setText(id);
    title->setStyleSheet(QStringLiteral("font-weight: 700;"));
    column->addWidget(title);
    QLabel *text = selectableLabel(QStringLiteral("sync-card-text"), frame);
    text->setText(queuedItemText(item));
    column->addWidget(text);
    // The text column takes the remaining width, so long texts wrap beside the icon.
    row->addLayout(column, 1);
    return frame;
}

// The button needs a session, no foreground sync in it and no run started from this page. It does
// not follow these by itself, so this must be called after each change of m_running; redraw covers
// changes in the session.
void SyncPage::updateButton()
{
    m_syncButton->setEnabled(m_session && !m_session->foregroundSync() && !m_running);
}

QCoro::Task<> SyncPage::synchronise()
{
    Session *session = m_session;
    // The button is disabled during a run, but this check also stops a direct second call.
    if (!session || m_running)
        co_return;
    // Made before the await, because afterwards it has to tell whether the page still exists and
    // whether the session is still the same as at the start.
    const RequestScope started(session, this);
    // Set before the first suspension, so that a call arriving while the sync is awaited already
    // sees it.
    m_running = true;
    updateButton();

    std::exception_ptr failure;
    try {
        QCoro::Task<> run = session->sync();
        co_await std::move(run);
    } catch (...) {
        // The exception is kept rather than described here, since m_describe belongs to the page,
        // which may be gone by now.
        failure = std::current_exception();
    }
    // From here on members are used again, so a destroyed page has to leave first.
    if (!started.ownerAlive())
        co_return;
    // Cleared before updateButton, which reads it, and whatever the outcome: a failure or a
    // changed sign-in must not leave the button disabled.
    m_running = false;
    updateButton();
    // A failure of a sign-in or business the page no longer shows is not this page's news.
    if (failure && started.stillSame())
        message(this, m_describe(failure));
}
