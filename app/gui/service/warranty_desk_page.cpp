/*
 * Shows registered warranties or claims from a WarrantyDesk model and runs the actions on them.
 * The model's changed signal leads to redraw(), which rebuilds the header state and all cards.
 * Actions on a record go through a note dialog and the PDF through the model; after a dialog the
 * list is loaded again whatever its result. The model is a child of the page, so a coroutine must
 * check that the page still exists before using it.
 */
#include "gui/service/warranty_desk_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/desk_kit/confirmed_sender.h"
#include "base/net/api.h"
#include "base/util/describe.h"
#include "gui/kit/apply_theme.h"
#include "gui/kit/desk_card.h"
#include "gui/kit/desk_icons.h"
#include "gui/kit/desk_list_view.h"
#include "gui/kit/document_output.h"
#include "gui/kit/labelled.h"
#include "gui/kit/note_dialog.h"
#include "gui/kit/segmented_switch.h"
#include "gui/service/desk_header.h"
#include "gui/service/warranty_registration_dialog.h"

WarrantyDeskPage::WarrantyDeskPage(const PageContext &context, QWidget *parent)
    : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("warranty-desk"));
    auto *column = new QVBoxLayout(this);
    auto *header = deskHeader(QStringLiteral("Serial warranties & claims"), this);
    m_views = new SegmentedSwitch(this);
    m_views->addSegment(QStringLiteral("Registered items"));
    m_views->addSegment(QStringLiteral("Claims"));
    header->addWidget(m_views);
    m_refresh = ::refreshButton(this);
    header->addWidget(m_refresh);
    m_register = headerButton(QStringLiteral("Register sold item"), this);
    m_register->setIcon(deskIcon(DeskIcon::Add, themeOf(this).scheme.onPrimary));
    header->addWidget(m_register);
    column->addLayout(header);
    m_search = new QLineEdit(this);
    m_search->setClearButtonEnabled(true);
    // The label is kept so that redraw() can hide it together with the field.
    m_searchLabel = addLabelled(column, QStringLiteral("Serial or receipt reference"), m_search);
    auto *online = new QLabel(QString::fromUtf8(WarrantyDesk::OnlineText), this);
    online->setWordWrap(true);
    online->setAccessibleName(online->text());
    column->addWidget(online);
    m_list = new DeskListView(this);
    m_list->setEmptyText(QString::fromUtf8(WarrantyDesk::EmptyText));
    column->addWidget(m_list, 1);

    m_desk = new WarrantyDesk({context.api, context.session, context.role, context.describe}, this);
    connect(m_desk, &DeskModel::changed, this, &WarrantyDeskPage::redraw);
    // Index 1 is Claims, the second segment added; redraw() relies on the same order.
    connect(m_views, &SegmentedSwitch::chosen, this, [this](int index) {
        m_desk->switchView(index == 1);
        redraw();
    });
    // Typing hands the model the current text, so the load started by Enter or the refresh button
    // needs no argument for it.
    connect(m_search, &QLineEdit::textChanged, this,
            [this](const QString &text) { m_desk->setSearch(text); });
    connect(m_search, &QLineEdit::returnPressed, this, [this] { m_desk->load(); });
    connect(m_refresh, &QPushButton::clicked, this, [this] { m_desk->load(); });
    connect(m_register, &QPushButton::clicked, this, [this] { registration(); });
    // The argument asks for further records, in contrast to the plain load() used elsewhere on
    // this page.
    connect(m_list, &DeskListView::loadMoreRequested, this, [this] { m_desk->load(true); });
    redraw();
    m_desk->load();
}

// The model needs no explicit end here: Qt deletes it as a child of the page.
WarrantyDeskPage::~WarrantyDeskPage() = default;

void WarrantyDeskPage::redraw()
{
    const bool busy = m_desk->busy();
    const bool claims = m_desk->claimsView();
    m_views->setCurrent(claims ? 1 : 0);
    m_views->setEnabled(!busy);
    // The search serves the registered items only, so both parts of it disappear in the claims
    // view.
    m_searchLabel->setVisible(!claims);
    m_search->setVisible(!claims);
    m_refresh->setEnabled(!busy);
    m_register->setVisible(m_desk->canRegister());
    m_register->setEnabled(!busy);
    m_list->setBusy(busy);
    m_list->setError(m_desk->error());
    QList<QWidget *> cards;
    for (const Json &record : m_desk->records())
        cards.append(card(record));
    m_list->setCards(cards);
    m_list->setLoadMore(m_desk->hasMore(), !busy);
}

// Builds a card for either view. Claims get one button per state they may move to; registrations
// get the PDF and, where the model allows, receiving a claim and voiding. The handlers copy the
// record, as the cards are replaced on each redraw.
QWidget *WarrantyDeskPage::card(const Json &record)
{
    auto *card = new DeskCard(m_desk->cardTitle(record));
    const QStringList lines = m_desk->cardLines(record);
    // In the claims view the lines from index 2 on are small: of four lines, 0 and 1 are Normal
    // and 2 and 3 are Small. Registered items use Normal throughout.
    for (qsizetype i = 0; i < lines.size(); ++i)
        card->addLine(lines.at(i),
                      m_desk->claimsView() && i >= 2 ? DeskCard::Tone::Small : DeskCard::Tone::Normal);
    if (m_desk->claimsView()) {
        for (const QString &state : m_desk->claimStates(record)) {
            // Only the label is made readable, so a state like "in_repair" shows as "in repair";
            // the handler passes the unchanged state on.
            QPushButton *button = card->addAction(QString(state).replace(QLatin1Char('_'), QLatin1Char(' ')));
            connect(button, &QPushButton::clicked, this, [this, record, state] {
                noteAction(record, WarrantyDesk::NoteAction::ClaimState, state);
            });
        }
        // Leaves early so that a claim never gets the registration actions below.
        return card;
    }
    QPushButton *pdf = card->addAction(QStringLiteral("Warranty PDF"));
    pdf->setIcon(deskIcon(DeskIcon::Pdf, themeOf(this).scheme.primary));
    connect(pdf, &QPushButton::clicked, this, [this, record] { printWarranty(record); });
    if (m_desk->canReceiveClaim(record)) {
        QPushButton *receive = card->addAction(QStringLiteral("Receive claim"));
        connect(receive, &QPushButton::clicked, this,
                [this, record] { noteAction(record, WarrantyDesk::NoteAction::ReceiveClaim); });
    }
    if (m_desk->canVoid(record)) {
        QPushButton *voiding = card->addAction(QStringLiteral("Void registration"), "text");
        connect(voiding, &QPushButton::clicked, this,
                [this, record] { noteAction(record, WarrantyDesk::NoteAction::VoidRegistration); });
    }
    return card;
}

// The dialog returns no result, so there is nothing to tell a saved registration from a cancelled
// one.
QCoro::Task<> WarrantyDeskPage::registration()
{
    const QPointer<WarrantyDeskPage> self(this);
    QCoro::Task<> running = runWarrantyRegistration(this, m_context.api, m_context.session);
    co_await std::move(running);
    // However the dialog closed.
    if (self)
        m_desk->load();
}

// Serves claim state changes, new claims and voiding alike: WarrantyDesk::note() turns the action
// into the texts, path and body, and the rest is the same for all three. Only ClaimState is called
// with a state from this page.
QCoro::Task<> WarrantyDeskPage::noteAction(Json record, WarrantyDesk::NoteAction action, QString state)
{
    const QPointer<WarrantyDeskPage> self(this);
    const std::shared_ptr<Api> api = m_context.api;
    const WarrantyDesk::NoteRequest request = WarrantyDesk::note(action, record, state);
    NoteDialogSpec spec;
    spec.title = request.title;
    spec.texts = request.texts;
    spec.fieldLabel = request.fieldLabel;
    spec.maxLength = request.maxLength;
    spec.lines = 3;
    spec.emptyNoteText = QString::fromUtf8(WarrantyDesk::EmptyNoteText);
    spec.buttons = {QStringLiteral("Confirm"), QStringLiteral("Retry same request"),
                    QStringLiteral("Recording…"), QString::fromUtf8(WarrantyDesk::RetryLine), false};
    spec.body = request.body;
    const QString path = request.path;
    // The path is bound when the dialog opens, so a retry from the same dialog is posted to the
    // same place.
    spec.send = confirmedSender(api, "POST", path);
    QCoro::Task<bool> running = runNoteDialog(this, std::move(spec));
    // The result is dropped on purpose: the list is loaded again after a cancel or a failure too.
    co_await std::move(running);
    if (self)
        m_desk->load();
}

// Fetches the PDF through the model, then prints it. The registration is taken by value because
// its document name is still needed after the first wait.
QCoro::Task<> WarrantyDeskPage::printWarranty(Json registration)
{
    const QPointer<WarrantyDeskPage> self(this);
    QCoro::Task<std::optional<QByteArray>> fetching =
        m_desk->document(WarrantyDesk::documentPath(registration));
    const std::optional<QByteArray> pdf = co_await std::move(fetching);
    // Either the page has gone, and its model with it, or there is no document to print.
    if (!self || !pdf)
        co_return;
    try {
        QCoro::Task<bool> printing = printDocument(this, *pdf, WarrantyDesk::documentName(registration));
        co_await std::move(printing);
    } catch (...) {
        // The page may have been destroyed while printing, and m_desk with it, so the failure is
        // shown only if the page remains.
        if (self)
            m_desk->showFailure(std::current_exception());
    }
}
