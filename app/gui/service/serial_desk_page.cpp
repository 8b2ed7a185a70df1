/*
 * Lists serial-tracked stock units, with offline receipts that still need serials placed first,
 * and runs the changes on them. The shared SerialDesk calls back into redraw(), which makes the
 * cards again. Unit changes and receipt matching go through a note dialog and a confirmed sender,
 * product initialization through its own dialog; each then runs refreshAfterChange(). Since a
 * coroutine may outlast the page, a QPointer tells whether the page exists, and a copied
 * shared_ptr keeps the desk alive where an error may have to be reported late.
 */
#include "gui/service/serial_desk_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include "base/desk_kit/confirmed_sender.h"
#include "base/net/api.h"
#include "base/session/business_list.h"
#include "base/util/describe.h"
#include "gui/kit/apply_theme.h"
#include "gui/kit/desk_card.h"
#include "gui/kit/desk_icons.h"
#include "gui/kit/desk_list_view.h"
#include "gui/kit/document_output.h"
#include "gui/kit/labelled.h"
#include "gui/kit/note_dialog.h"
#include "gui/service/desk_header.h"
#include "gui/service/serial_initialize_dialog.h"
#include "gui/service/stock_serial_picker.h"

SerialDeskPage::SerialDeskPage(const PageContext &context, QWidget *parent)
    : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("serial-desk"));
    auto *column = new QVBoxLayout(this);
    auto *header = deskHeader(QStringLiteral("Individual stock serials"), this);
    // Global function; the unqualified name would find the member accessor.
    m_refresh = ::refreshButton(this);
    header->addWidget(m_refresh);
    m_initialize = headerButton(QStringLiteral("Initialize product"), this);
    // Visibility is settled here once from the exact role text; redraw() changes only whether the
    // button is enabled.
    m_initialize->setVisible(context.role == QLatin1String("administrator"));
    header->addWidget(m_initialize);
    column->addLayout(header);
    m_search = new QLineEdit(this);
    m_search->setClearButtonEnabled(true);
    addLabelled(column, QStringLiteral("Search serial / IMEI"), m_search);
    m_list = new DeskListView(this);
    column->addWidget(m_list, 1);

    // Opened after the widgets exist because the callback leads to redraw(), which uses them
    // unchecked. redraw() also reads m_desk, so the callback must not come before open() has
    // returned.
    m_desk = SerialDesk::open(
        context.api, context.role, [this] { redraw(); }, context.session);
    connect(m_search, &QLineEdit::textChanged, this,
            [this](const QString &text) { m_desk->setSearch(text); });
    connect(m_search, &QLineEdit::returnPressed, this, [this] { m_desk->load(); });
    connect(m_refresh, &QPushButton::clicked, this, [this] { m_desk->load(); });
    connect(m_initialize, &QPushButton::clicked, this, [this] { initialize(); });
    connect(m_list, &DeskListView::loadMoreRequested, this, [this] { m_desk->load(true); });
    redraw();
    m_desk->load();
}

// A running coroutine may hold its own reference to the desk, so the desk can outlive the page
// while its callback still captures this. Closing it here, rather than relying on the last
// reference, ends the page's use of it.
SerialDeskPage::~SerialDeskPage()
{
    m_desk->close();
}

// Makes all cards anew in a fixed order: exceptions, then the empty notice if there is one, then
// units.
void SerialDeskPage::redraw()
{
    const bool busy = m_desk->busy();
    m_refresh->setEnabled(!busy);
    m_initialize->setEnabled(!busy);
    m_list->setBusy(busy);
    m_list->setError(m_desk->error());
    QList<QWidget *> cards;
    for (const Json &exception : m_desk->exceptions())
        cards.append(exceptionCard(exception));
    // Only when idle, so a first load in progress is not announced as an empty stock. Exceptions
    // do not count, so their cards can stand above this notice.
    if (m_desk->units().empty() && !busy) {
        auto *empty = new QLabel(QString::fromUtf8(SerialDesk::EmptyText));
        empty->setWordWrap(true);
        empty->setAlignment(Qt::AlignCenter);
        empty->setAccessibleName(empty->text());
        cards.append(empty);
    }
    for (const Json &unit : m_desk->units())
        cards.append(unitCard(unit));
    m_list->setCards(cards);
    m_list->setLoadMore(m_desk->hasMore(), !busy);
}

// Draws one receipt that awaits serials. The line reads, for a quantity of 3, like "Phone · 3
// units · Main branch".
QWidget *SerialDeskPage::exceptionCard(const Json &exception)
{
    auto *card =
        new DeskCard(QStringLiteral("Assign offline serials · ") + json::textAt(exception, "receipt"));
    card->setAttention(true);
    card->addLine(json::textAt(exception, "product_name") + QStringLiteral(" · ")
                  + json::textAt(exception, "quantity") + QStringLiteral(" units · ")
                  + json::textAt(exception, "branch_name"));
    QPushButton *match = card->addAction(QStringLiteral("Match units"));
    // The lambda owns a copy, since the reference passed to this method need not live until the
    // click.
    connect(match, &QPushButton::clicked, this, [this, exception] { assign(exception); });
    return card;
}

QWidget *SerialDeskPage::unitCard(const Json &unit)
{
    auto *card = new DeskCard(json::textAt(unit, "serial"));
    // font() gives a read-only reference, so a copy is enlarged and set again: a 10 pt title
    // becomes 12 pt.
    QFont large = card->title()->font();
    large.setPointSizeF(large.pointSizeF() * 1.2);
    card->title()->setFont(large);
    card->addLine(json::textAt(unit, "product_name") + QStringLiteral(" · ")
                  + json::textAt(unit, "branch_name") + QStringLiteral(" · ") + json::textAt(unit, "status"));
    // The desk decides what is offered for this unit; the card only maps the answer to buttons.
    const SerialDesk::UnitActions actions = m_desk->actions(unit);
    if (actions.history) {
        QPushButton *history = card->addAction(QStringLiteral("Serial history PDF"));
        history->setIcon(deskIcon(DeskIcon::Pdf, themeOf(this).scheme.primary));
        connect(history, &QPushButton::clicked, this, [this, unit] { printHistory(unit); });
    }
    // Empty means no state button. "quarantine" gets its own label and any other value is shown as
    // a release, while the action text itself goes on to changeState() unaltered.
    if (!actions.stateAction.isEmpty()) {
        const QString action = actions.stateAction;
        QPushButton *state = card->addAction(action == QLatin1String("quarantine")
                                                 ? QStringLiteral("Quarantine")
                                                 : QStringLiteral("Release after inspection"));
        connect(state, &QPushButton::clicked, this, [this, unit, action] { changeState(unit, action); });
    }
    if (actions.writeOff) {
        QPushButton *writeOff = card->addAction(QStringLiteral("Write off exact unit"), "text");
        // The literal must stay "write_off": changeState() compares against it to choose the
        // explanatory text.
        connect(writeOff, &QPushButton::clicked, this,
                [this, unit] { changeState(unit, QStringLiteral("write_off")); });
    }
    return card;
}

// Runs after every change dialog. The order matters: if the session refresh throws, the error is
// shown and the desk is not loaded. A context without refreshSession goes straight to the load.
QCoro::Task<> SerialDeskPage::refreshAfterChange()
{
    const QPointer<SerialDeskPage> self(this);
    // m_desk is gone if the page is destroyed during the refresh; this copy keeps the desk valid
    // for the catch block.
    const std::shared_ptr<SerialDesk> desk = m_desk;
    if (m_context.refreshSession) {
        try {
            QCoro::Task<> refreshing = m_context.refreshSession();
            co_await std::move(refreshing);
        } catch (...) {
            // The desk is not read again: its error line says why the lists are not fresh.
            desk->showError(describe(std::current_exception()));
            co_return;
        }
    }
    if (self)
        m_desk->load();
}

// Serves quarantine, release and write-off alike; the action picks the title, the explanation and
// the request body. Both parameters are copies owned by the coroutine, because a redraw may
// destroy the button that passed them.
QCoro::Task<> SerialDeskPage::changeState(Json unit, QString action)
{
    const QPointer<SerialDeskPage> self(this);
    const std::shared_ptr<Api> api = m_context.api;
    NoteDialogSpec spec;
    spec.title = SerialDesk::stateTitle(action, unit);
    // Only "write_off" gets the write-off warning; the other actions share the inspection text.
    spec.texts = {QString::fromUtf8(action == QLatin1String("write_off") ? SerialDesk::WriteOffText
                                                                         : SerialDesk::InspectionText)};
    spec.fieldLabel = QStringLiteral("Required inspection / disposal reason");
    spec.maxLength = 240;
    spec.emptyNoteText = QString::fromUtf8(SerialDesk::EmptyReasonText);
    spec.buttons = {QStringLiteral("Confirm"), QStringLiteral("Confirm"), QStringLiteral("Recording…"),
                    QString(), false};
    // Put together from the operation id and reason that the dialog supplies, with copies of the
    // unit and action.
    spec.body = [unit, action](const QString &operationId, const QString &reason) {
        return SerialDesk::stateBody(operationId, unit, action, reason);
    };
    const QString path = SerialDesk::statePath(unit);
    spec.send = confirmedSender(api, "POST", path);
    QCoro::Task<bool> running = runNoteDialog(this, std::move(spec));
    co_await std::move(running);
    // However the dialog closed.
    if (self) {
        // Runs after a cancelled dialog too, since its result is not looked at. Awaiting it means
        // this task ends only after the session refresh.
        QCoro::Task<> refreshing = refreshAfterChange();
        co_await std::move(refreshing);
    }
}

// Matches an offline receipt to real units in two steps: first the serials are picked from the
// receipt's branch and product, then a reason is asked for and the assignment sent.
QCoro::Task<> SerialDeskPage::assign(Json exception)
{
    const QPointer<SerialDeskPage> self(this);
    const std::shared_ptr<SerialDesk> desk = m_desk;
    const std::shared_ptr<Api> api = m_context.api;
    // Declared outside the try because the second step needs it; it stays empty when the picker is
    // cancelled.
    std::optional<QStringList> serials;
    try {
        // Inside the try so that a quantity rejected with an exception is reported on the desk and
        // no picker opens.
        const int quantity = SerialDesk::wholeQuantity(exception);
        QCoro::Task<std::optional<QStringList>> picking = selectStockSerials(
            this, api, json::textAt(exception, "branch"), json::textAt(exception, "product"), quantity,
            QStringLiteral("Assign serials to ") + json::textAt(exception, "receipt"));
        serials = co_await std::move(picking);
    } catch (...) {
        desk->showError(describe(std::current_exception()));
        co_return;
    }
    // The picker cancelled, or the page went: nothing is refreshed.
    if (!self || !serials)
        co_return;
    NoteDialogSpec spec;
    spec.title = QStringLiteral("Confirm offline serial identities");
    spec.texts = {QString::fromUtf8(SerialDesk::AssignmentText)};
    spec.fieldLabel = QStringLiteral("Required matching evidence / reason");
    spec.maxLength = 240;
    spec.emptyNoteText = QString::fromUtf8(SerialDesk::EmptyReasonText);
    spec.buttons = {QStringLiteral("Confirm identities"), QStringLiteral("Confirm identities"),
                    QStringLiteral("Assigning…"), QString(), false};
    const QStringList chosen = *serials;
    // Takes the picked serials by value, so the body does not depend on this coroutine's locals.
    spec.body = [chosen](const QString &operationId, const QString &reason) {
        return SerialDesk::assignmentBody(operationId, chosen, reason);
    };
    const QString path = SerialDesk::assignmentPath(exception);
    spec.send = confirmedSender(api, "POST", path);
    QCoro::Task<bool> running = runNoteDialog(this, std::move(spec));
    co_await std::move(running);
    // Past the picker, the lists are refreshed however the note dialog ended.
    if (self) {
        QCoro::Task<> refreshing = refreshAfterChange();
        co_await std::move(refreshing);
    }
}

// Reads the product list, sifts out the candidates, opens the dialog and refreshes afterwards. A
// failure while listing or sifting is shown on the desk and the dialog does not open.
QCoro::Task<> SerialDeskPage::initialize()
{
    const QPointer<SerialDeskPage> self(this);
    const std::shared_ptr<SerialDesk> desk = m_desk;
    CompactList candidates;
    try {
        QCoro::Task<CompactList> listing =
            businessList(RequestScope(m_context.api, m_context.session, this), QStringLiteral("products"));
        const CompactList products = co_await std::move(listing);
        // Sifted on a worker: a catalogue may hold a hundred thousand products.
        QFuture<CompactList> sifting = QtConcurrent::run(SerialInitializeForm::candidatesOf, products);
        candidates = co_await sifting;
    } catch (...) {
        desk->showError(describe(std::current_exception()));
        co_return;
    }
    // The page may have gone during either await; it must exist to be the dialog's context and for
    // m_context to be read.
    if (!self)
        co_return;
    QCoro::Task<> running =
        runSerialInitialize(this, m_context.api, std::move(candidates), m_context.session);
    co_await std::move(running);
    // The dialog reports no result, so the refresh follows in any case.
    if (self) {
        QCoro::Task<> refreshing = refreshAfterChange();
        co_await std::move(refreshing);
    }
}

// Fetches the unit's history PDF and prints it; no PDF or a vanished page ends it without
// printing.
QCoro::Task<> SerialDeskPage::printHistory(Json unit)
{
    const QPointer<SerialDeskPage> self(this);
    const std::shared_ptr<SerialDesk> desk = m_desk;
    QCoro::Task<std::optional<QByteArray>> fetching = desk->history(unit);
    const std::optional<QByteArray> pdf = co_await std::move(fetching);
    if (!self || !pdf)
        co_return;
    try {
        QCoro::Task<bool> printing = printDocument(this, *pdf, SerialDesk::historyName(unit));
        co_await std::move(printing);
    } catch (...) {
        // Needs no check of self, unlike a use of m_desk: the local shared_ptr keeps the desk
        // valid after the page.
        desk->showError(describe(std::current_exception()));
    }
}
