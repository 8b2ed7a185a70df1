/*
 * Draws the bookings or the job cards held by a ServiceDesk model and turns clicks into model
 * calls or dialogs. State flows one way: a click changes the model, and redraw() rebuilds the
 * header state and the whole card list from what the model then holds. The page stores no records
 * of its own apart from the copies captured by the card buttons. The coroutines can outlive the
 * page, so those that use it after a wait hold a QPointer to it and test that first.
 */
#include "gui/service/service_desk_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/net/api.h"
#include "gui/kit/apply_theme.h"
#include "base/util/describe.h"
#include "gui/kit/desk_card.h"
#include "gui/kit/desk_icons.h"
#include "gui/kit/desk_list_view.h"
#include "gui/kit/document_output.h"
#include "gui/kit/reason_dialog.h"
#include "gui/kit/segmented_switch.h"
#include "gui/service/appointment_reschedule_dialog.h"
#include "gui/service/desk_header.h"
#include "gui/service/workflow_create_dialog.h"
#include "gui/receipts/checkout_receipts.h"

namespace {

using View = ServiceDesk::View;

}  // namespace

ServiceDeskPage::ServiceDeskPage(const PageContext &context, QWidget *parent)
    : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("service-desk"));
    auto *column = new QVBoxLayout(this);
    auto *header = deskHeader(QStringLiteral("Service desk"), this);
    m_views = new SegmentedSwitch(this);
    m_bookings = m_views->addSegment(QStringLiteral("Bookings"),
                                     [](const QColor &color) { return deskIcon(DeskIcon::Calendar, color); });
    m_jobCards = m_views->addSegment(QStringLiteral("Job cards"),
                                     [](const QColor &color) { return deskIcon(DeskIcon::Clipboard, color); });
    header->addWidget(m_views);
    m_create = headerButton(QString(), this);
    m_create->setIcon(deskIcon(DeskIcon::Add, themeOf(this).scheme.onPrimary));
    header->addWidget(m_create);
    m_refresh = ::refreshButton(this);
    header->addWidget(m_refresh);
    column->addLayout(header);
    m_list = new DeskListView(this);
    m_list->setEmptyText(QString::fromUtf8(ServiceDesk::EmptyText));
    column->addWidget(m_list, 1);

    // The callback draws on the header buttons and the list, so these must exist before the desk
    // is opened. It captures the bare page pointer although the model is shared, which is why the
    // destructor closes the desk.
    m_desk = ServiceDesk::open(context.api, context.role, [this] { redraw(); }, context.session);
    // The index follows the order of the addSegment() calls: 0 is Bookings, 1 is Job cards.
    // redraw() holds the reverse mapping, so a new or moved segment must be changed in both
    // places.
    connect(m_views, &SegmentedSwitch::chosen, this, [this](int index) {
        m_desk->switchView(index == 0 ? View::Bookings : View::JobCards);
        redraw();
    });
    connect(m_refresh, &QPushButton::clicked, this, [this] { m_desk->load(); });
    connect(m_create, &QPushButton::clicked, this, [this] { create(); });
    // Puts the header and list into the model's starting state before the first request is sent.
    redraw();
    m_desk->load();
}

void ServiceDeskPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Texts set before the page was first laid out leave stale size hints behind.
    m_create->updateGeometry();
}

// The model is shared, and a running shareJobCard() holds its own reference, so it may live on
// after the page. Dropping m_desk alone would therefore not end its work for this page.
ServiceDeskPage::~ServiceDeskPage()
{
    m_desk->close();
}

// Reads everything afresh from the model and needs m_desk to be set. Each call makes new cards, so
// no code may keep a pointer to a card or its buttons across a redraw.
void ServiceDeskPage::redraw()
{
    const bool busy = m_desk->busy();
    const bool bookings = m_desk->view() == View::Bookings;
    m_views->setCurrent(bookings ? 0 : 1);
    m_views->setEnabled(!busy);
    m_refresh->setEnabled(!busy);
    // No label means there is nothing to create in the present state: the button is hidden and its
    // text falls back to empty.
    const std::optional<QString> create = m_desk->createLabel();
    m_create->setVisible(create.has_value());
    if (m_create->text() != create.value_or(QString())) {
        m_create->setText(create.value_or(QString()));
        m_create->setAccessibleName(create.value_or(QString()));
    }
    m_create->setEnabled(m_desk->createEnabled());
    m_list->setBusy(busy);
    m_list->setError(m_desk->error());
    m_list->setNotices(m_desk->notices());
    QList<QWidget *> cards;
    for (const Json &record : m_desk->records())
        cards.append(card(record));
    m_list->setCards(cards);
}

// Builds one card without a parent; redraw() hands it to the list. The model decides which actions
// appear, and several can apply to one record. Each button captures the record by value, so a
// click acts on the record as it was drawn, even if the model has loaded others since.
QWidget *ServiceDeskPage::card(const Json &record)
{
    auto *card = new DeskCard(m_desk->cardTitle(record));
    const QStringList lines = m_desk->cardLines(record);
    for (qsizetype i = 0; i < lines.size(); ++i)
        card->addLine(lines.at(i), i == 0 ? DeskCard::Tone::Normal : DeskCard::Tone::Muted);
    const ServiceDesk::CardActions actions = m_desk->actions(record);
    const QColor ink = themeOf(this).scheme.primary;
    const bool busy = m_desk->busy();
    if (actions.reschedule) {
        QPushButton *button = card->addAction(QStringLiteral("Reschedule"));
        button->setIcon(deskIcon(DeskIcon::Calendar, ink));
        button->setEnabled(!busy);
        connect(button, &QPushButton::clicked, this, [this, record] { reschedule(record); });
    }
    // One button per state the model offers. The label is the readable form, while the raw state
    // is captured, since that is what changeState() needs.
    for (const QString &state : actions.states) {
        QPushButton *button = card->addAction(ServiceDesk::words(state), "text");
        button->setEnabled(!busy);
        connect(button, &QPushButton::clicked, this, [this, record, state] { changeState(record, state); });
    }
    if (actions.createJobCard) {
        QPushButton *button = card->addAction(QStringLiteral("Create job card"));
        button->setIcon(deskIcon(DeskIcon::Clipboard, ink));
        connect(button, &QPushButton::clicked, this, [this, record] { createJobCard(record); });
    }
    if (actions.jobCardPdf) {
        QPushButton *button = card->addAction(QStringLiteral("Job card PDF"));
        button->setIcon(deskIcon(DeskIcon::Pdf, ink));
        connect(button, &QPushButton::clicked, this, [this, record] { shareJobCard(record); });
    }
    if (actions.openCheckout) {
        // A filled button has the primary colour behind it, so its icon takes onPrimary; the other
        // icons on the card are drawn in primary.
        QPushButton *button = card->addAction(QStringLiteral("Open checkout"), "filled");
        button->setIcon(deskIcon(DeskIcon::Till, themeOf(this).scheme.onPrimary));
        connect(button, &QPushButton::clicked, this, [this, record] { openCheckout(record); });
    }
    if (actions.viewReceipt) {
        QPushButton *button = card->addAction(QStringLiteral("View receipt"));
        button->setIcon(deskIcon(DeskIcon::Receipt, ink));
        connect(button, &QPushButton::clicked, this, [this, record] { viewReceipt(record); });
    }
    return card;
}

// Uses m_desk, so a coroutine must have checked that the page still exists before calling this.
// With false, no request is made and the cards stay as they are.
void ServiceDeskPage::reloadAfterDialog(bool changed)
{
    if (changed)
        m_desk->load();
}

QCoro::Task<> ServiceDeskPage::create()
{
    const QPointer<ServiceDeskPage> self(this);
    // The mode is fixed before the wait, from the view shown at the click. The dialog gets no
    // booking to start from, unlike in createJobCard().
    const auto mode = m_desk->view() == View::Bookings ? WorkflowCreateForm::Mode::Appointment
                                                       : WorkflowCreateForm::Mode::JobCard;
    QCoro::Task<WorkflowCreateOutcome> running = runWorkflowCreate(this, m_context.api, mode, std::nullopt, m_context.session);
    const WorkflowCreateOutcome outcome = co_await std::move(running);
    // A save that was sent may have made the record even when its answer never came.
    if (self)
        reloadAfterDialog(outcome.saved || outcome.sent);
}

// Makes a job card from a booking, whatever view is shown. The booking is taken by value because
// the coroutine keeps its parameters in its own frame, whereas the button handler that started it
// can vanish with its card at the next redraw.
QCoro::Task<> ServiceDeskPage::createJobCard(Json booking)
{
    const QPointer<ServiceDeskPage> self(this);
    QCoro::Task<WorkflowCreateOutcome> running =
        runWorkflowCreate(this, m_context.api, WorkflowCreateForm::Mode::JobCard, std::move(booking), m_context.session);
    const WorkflowCreateOutcome outcome = co_await std::move(running);
    if (self)
        reloadAfterDialog(outcome.saved || outcome.sent);
}

// This dialog reports only whether it saved, so the list reloads on true alone; there is no
// separate "sent" result as with the create dialogs.
QCoro::Task<> ServiceDeskPage::reschedule(Json booking)
{
    const QPointer<ServiceDeskPage> self(this);
    QCoro::Task<bool> running = runAppointmentReschedule(this, m_context.api, std::move(booking), m_context.session);
    const bool saved = co_await std::move(running);
    if (self)
        reloadAfterDialog(saved);
}

// Asks for a reason first and passes the change to the model only with an answer. The question and
// the field label both depend on the target status.
QCoro::Task<> ServiceDeskPage::changeState(Json record, QString status)
{
    const QPointer<ServiceDeskPage> self(this);
    QCoro::Task<std::optional<QString>> asking =
        askReason(this, {ServiceDesk::stateQuestion(status), ServiceDesk::reasonLabel(status), 500, true});
    const std::optional<QString> reason = co_await std::move(asking);
    // The page is tested first because m_desk belongs to it. A missing reason stops here and
    // nothing changes; an empty string would still count as an answer, as only the optional is
    // tested.
    if (!self || !reason)
        co_return;
    QCoro::Task<> changing = m_desk->changeState(std::move(record), std::move(status), *reason);
    co_await std::move(changing);
}

// Fetches the PDF through the model, then shares it with the page as the parent.
QCoro::Task<> ServiceDeskPage::shareJobCard(Json record)
{
    const QPointer<ServiceDeskPage> self(this);
    // This reference keeps the model alive across both waits, so the catch block can report to it
    // without touching the page, which may be gone by then.
    const std::shared_ptr<ServiceDesk> desk = m_desk;
    QCoro::Task<std::optional<QByteArray>> fetching = desk->jobCardDocument(record);
    const std::optional<QByteArray> pdf = co_await std::move(fetching);
    if (!self || !pdf)
        co_return;
    // Covers failures while starting the share as well as during the wait. A record with reference
    // "J-12" is shared as "J-12.pdf".
    try {
        QCoro::Task<bool> sharing =
            shareDocument(this, *pdf, json::textAt(record, "reference") + QStringLiteral(".pdf"));
        co_await std::move(sharing);
    } catch (...) {
        desk->showError(describe(std::current_exception()));
    }
}

// Nothing of the page is used after the wait, so no QPointer is needed here.
QCoro::Task<> ServiceDeskPage::viewReceipt(Json record)
{
    ReceiptRequest request;
    request.saleId = json::textAt(record, "sale");
    request.userId = m_context.userId;
    request.automatic = false;
    QCoro::Task<> opening = openCheckoutReceipt(this, m_context.api, std::move(request));
    co_await std::move(opening);
}

// Hands over at once rather than waiting for a result. Without a checkout callback in the context,
// the click does nothing.
void ServiceDeskPage::openCheckout(const Json &record)
{
    // The job card exactly as loaded: the till links the sale to it as its work order.
    if (m_context.onCheckout)
        m_context.onCheckout(record);
}
