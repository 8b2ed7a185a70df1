/*
 * Shows the customer quotations as cards and runs the actions on them. The header controls and
 * search field drive the QuotationDesk model, whose changed signal leads to redraw(), where the
 * cards are made again from the model's records. Card buttons keep their own copy of a quotation
 * and start coroutines that show a dialog or print, then check through a QPointer that the page
 * still exists. After a creation or a state dialog the model loads again; the list is not patched
 * by hand.
 */
#include "gui/service/quotation_desk_page.h"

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
#include "gui/kit/filter_chip.h"
#include "gui/kit/labelled.h"
#include "gui/kit/note_dialog.h"
#include "gui/service/desk_header.h"
#include "gui/service/quotation_create_dialog.h"

QuotationDeskPage::QuotationDeskPage(const PageContext &context, QWidget *parent)
    : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("quotation-desk"));
    auto *column = new QVBoxLayout(this);
    auto *header = deskHeader(QStringLiteral("Customer quotations"), this);
    m_create = headerButton(QStringLiteral("Create quotation"), this);
    m_create->setIcon(deskIcon(DeskIcon::Add, themeOf(this).scheme.onPrimary));
    header->addWidget(m_create);
    m_active = new FilterChip(QStringLiteral("Active only"), this);
    // Set before toggled is connected, so this starting value does not reach the model; the first
    // redraw() replaces it with the model's own activeOnly().
    m_active->setOn(true);
    header->addWidget(m_active);
    // The :: is needed: inside the class the plain name finds the member accessor, which takes no
    // argument.
    m_refresh = ::refreshButton(this);
    header->addWidget(m_refresh);
    column->addLayout(header);
    m_search = new QLineEdit(this);
    m_search->setClearButtonEnabled(true);
    addLabelled(column, QStringLiteral("Find customer or quotation reference"), m_search);
    m_list = new DeskListView(this);
    column->addWidget(m_list, 1);

    // A child of the page, so it is deleted with it. Code that resumes after an await must check
    // the page before using m_desk.
    m_desk = new QuotationDesk({context.api, context.session, context.role, context.describe}, this);
    connect(m_desk, &DeskModel::changed, this, &QuotationDeskPage::redraw);
    connect(m_search, &QLineEdit::textChanged, this,
            [this](const QString &text) { m_desk->setSearch(text); });
    connect(m_search, &QLineEdit::returnPressed, this, [this] { m_desk->load(); });
    connect(m_refresh, &QPushButton::clicked, this, [this] { m_desk->load(); });
    connect(m_active, &QPushButton::toggled, this, [this](bool on) { m_desk->setActiveOnly(on); });
    connect(m_create, &QPushButton::clicked, this, [this] { create(); });
    // Passes true to ask for more records, where refresh and Return call load() without it.
    connect(m_list, &DeskListView::loadMoreRequested, this, [this] { m_desk->load(true); });
    // Needs m_desk and all the widgets, so it comes after both; it shows the model's state before
    // the first load.
    redraw();
    m_desk->load();
}

QuotationDeskPage::~QuotationDeskPage() = default;

// Brings the whole page in line with the model and may run at any change. While the model is busy
// the header buttons and "load more" are disabled, but the search field stays usable.
void QuotationDeskPage::redraw()
{
    const bool busy = m_desk->busy();
    m_create->setEnabled(!busy);
    m_active->setEnabled(!busy);
    // The model decides. If setting the chip emits toggled, setActiveOnly() only receives the
    // value the model already has.
    m_active->setOn(m_desk->activeOnly());
    m_refresh->setEnabled(!busy);
    m_list->setBusy(busy);
    m_list->setError(m_desk->error());
    QList<QWidget *> cards;
    for (const Json &quotation : m_desk->records())
        cards.append(card(quotation));
    m_list->setCards(cards);
    m_list->setLoadMore(m_desk->hasMore(), !busy);
}

// Makes the card without a parent; redraw() hands it to the list through setCards().
QWidget *QuotationDeskPage::card(const Json &quotation)
{
    auto *card = new DeskCard(m_desk->cardTitle(quotation));
    const QStringList lines = m_desk->cardLines(quotation);
    // The first line stands out and the rest are muted: of three lines, index 0 is Normal and 1
    // and 2 are Muted.
    for (qsizetype i = 0; i < lines.size(); ++i)
        card->addLine(lines.at(i), i == 0 ? DeskCard::Tone::Normal : DeskCard::Tone::Muted);
    // The model decides which of accept, convert and cancel apply to this quotation; the PDF
    // button does not depend on it.
    const QuotationDesk::CardActions actions = m_desk->actions(quotation);
    const QColor ink = themeOf(this).scheme.primary;
    // The card buttons stay enabled while the list loads.
    QPushButton *pdf = card->addAction(QStringLiteral("Quotation PDF"));
    pdf->setIcon(deskIcon(DeskIcon::Pdf, ink));
    // Captured by value because the click comes long after card() has returned, when its reference
    // parameter may no longer be valid.
    connect(pdf, &QPushButton::clicked, this, [this, quotation] { printQuotation(quotation); });
    if (actions.accept) {
        QPushButton *accept = card->addAction(QStringLiteral("Record customer acceptance"));
        connect(accept, &QPushButton::clicked, this,
                [this, quotation] { changeState(quotation, QStringLiteral("accepted")); });
    }
    if (actions.convert) {
        QPushButton *convert = card->addAction(QStringLiteral("Convert at checkout"), "filled");
        convert->setIcon(deskIcon(DeskIcon::Till, themeOf(this).scheme.onPrimary));
        // The explicit this-> is needed because the local button named convert hides the method.
        connect(convert, &QPushButton::clicked, this, [this, quotation] { this->convert(quotation); });
    }
    if (actions.cancel) {
        QPushButton *cancel = card->addAction(QStringLiteral("Cancel"), "text");
        connect(cancel, &QPushButton::clicked, this,
                [this, quotation] { changeState(quotation, QStringLiteral("cancelled")); });
    }
    return card;
}

QCoro::Task<> QuotationDeskPage::create()
{
    const QPointer<QuotationDeskPage> self(this);
    QCoro::Task<bool> running = runQuotationCreate(this, m_context.api, m_desk->access(), m_context.session);
    const bool created = co_await std::move(running);
    // False means that no quotation was created, so the list needs no new load.
    if (self && created)
        m_desk->load();
}

// Records an acceptance or cancellation with a note. The parameters are taken by value so that the
// coroutine owns them: the button whose lambda supplied them may be gone after the first await,
// since a redraw replaces the cards.
QCoro::Task<> QuotationDeskPage::changeState(Json quotation, QString status)
{
    const QPointer<QuotationDeskPage> self(this);
    const std::shared_ptr<Api> api = m_context.api;
    NoteDialogSpec spec;
    spec.title = QuotationDesk::stateTitle(status);
    spec.texts = {json::textAt(quotation, "reference") + QStringLiteral(" · ")
                      + json::textAt(quotation, "customer_name"),
                  QString::fromUtf8(QuotationDesk::StateExplanation)};
    spec.fieldLabel = QStringLiteral("Reason / customer approval note");
    spec.maxLength = 500;
    spec.emptyNoteText = QString::fromUtf8(QuotationDesk::EmptyNoteText);
    spec.buttons = {QStringLiteral("Confirm"), QStringLiteral("Retry same request"),
                    QStringLiteral("Saving…"), QString::fromUtf8(QuotationDesk::RetryLine), false};
    // Called with the operation id and note, which are known only once the dialog runs; the
    // quotation and status are captured as copies.
    spec.body = [quotation, status](const QString &operationId, const QString &note) {
        return QuotationDesk::stateBody(operationId, quotation, status, note);
    };
    const QString path = QuotationDesk::statePath(quotation);
    spec.send = confirmedSender(api, "POST", path);
    QCoro::Task<bool> running = runNoteDialog(this, std::move(spec));
    // The result is dropped: a request whose answer got lost may still have taken effect, so false
    // would not prove that the quotation is unchanged.
    co_await std::move(running);
    // However the dialog closed, the list is read again.
    if (self)
        m_desk->load();
}

// Works in two steps, fetching the PDF through the model and then printing it. Without a PDF, or
// when the page went during the fetch, it ends quietly.
QCoro::Task<> QuotationDeskPage::printQuotation(Json quotation)
{
    const QPointer<QuotationDeskPage> self(this);
    QCoro::Task<std::optional<QByteArray>> fetching =
        m_desk->document(QuotationDesk::documentPath(quotation));
    const std::optional<QByteArray> pdf = co_await std::move(fetching);
    if (!self || !pdf)
        co_return;
    try {
        QCoro::Task<bool> printing = printDocument(this, *pdf, QuotationDesk::documentName(quotation));
        co_await std::move(printing);
    } catch (...) {
        // The model is owned by the page, so a print failure can be shown only while the page
        // exists.
        if (self)
            m_desk->showFailure(std::current_exception());
    }
}

// Hands the quotation to the checkout callback and sends nothing itself. A context without that
// callback makes the button do nothing.
void QuotationDeskPage::convert(const Json &quotation)
{
    if (m_context.onCheckout)
        m_context.onCheckout(QuotationDesk::handOverMap(quotation));
}
