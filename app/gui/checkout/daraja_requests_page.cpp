/*
 * Lists M-Pesa payment requests as cards, each with a button that checks the request again. The
 * DarajaRequests object loads the list and runs the checks; its changed hook calls render(), and
 * two further hooks let it ask the user through confirmStatus() and open a receipt. Cards are
 * rebuilt only when the list differs from the one last drawn, while busy state, error and empty
 * text are updated on each render. The object is shared and its hooks can run late, so they reach
 * the page through guarded pointers.
 */
#include "gui/checkout/daraja_requests_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "gui/checkout/daraja_payment_status.h"
#include "gui/kit/apply_theme.h"
#include "gui/receipts/checkout_receipts.h"
#include "gui/records/sheet_dialog.h"
#include "gui/kit/spoken_text.h"

namespace {

QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// "M-Pesa payment" after a re-check: the status card and one button; true only for "Continue
// to receipt" on a paid attempt. A tap outside closes it without an answer.
QCoro::Task<bool> confirmStatus(QPointer<QWidget> page, Json attempt)
{
    // The page may be gone by the time a check answers; that counts as not continuing.
    if (!page)
        co_return false;
    auto *dialog = new SheetDialog(page);
    dialog->setObjectName(QStringLiteral("darajaStatusDialog"));
    // The dialog deletes itself when closed, so the answer comes from the awaited result code and
    // not from the dialog.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("M-Pesa payment"));
    dialog->setAccessibleName(dialog->windowTitle());
    dialog->setClosesOnOutsideTap(true);
    auto *column = new QVBoxLayout(dialog);
    auto *status = new DarajaPaymentStatus(dialog);
    const QString state = json::textAt(attempt, "state");
    status->showStatus(state, json::textAt(attempt, "message"), json::textAt(attempt, "receipt"));
    column->addWidget(status);
    // Only the exact state "paid" leads to a receipt. "paid_review" and "sandbox_paid" get a Close
    // button, which finishes with Rejected and so answers false.
    const bool paid = state == QLatin1String("paid");
    auto *button = new QPushButton(paid ? QStringLiteral("Continue to receipt") : QStringLiteral("Close"), dialog);
    button->setAccessibleName(button->text());
    button->setAutoDefault(false);
    column->addWidget(button, 0, Qt::AlignRight);
    QObject::connect(button, &QPushButton::clicked, dialog,
                     [dialog, paid] { dialog->finish(paid ? QDialog::Accepted : QDialog::Rejected); });
    dialog->setMinimumWidth(420);
    QCoro::Task<int> running = dialog->run();
    co_return co_await std::move(running) == QDialog::Accepted;
}

QCoro::Task<> openReceipt(QPointer<QWidget> page, std::shared_ptr<Api> api, ReceiptRequest request)
{
    // Without a page there is nothing to open the receipt over, so the request is dropped.
    if (!page)
        co_return;
    QCoro::Task<> opening = openCheckoutReceipt(page, std::move(api), std::move(request));
    co_await std::move(opening);
}

}  // namespace

DarajaRequestsPage::DarajaRequestsPage(const PageContext &context, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DarajaRequestsPage"));
    QPointer<DarajaRequestsPage> self(this);
    // The api is copied, not moved, because the receipt hook keeps its own share and the requests
    // object needs one too.
    const std::shared_ptr<Api> api = context.api;
    DarajaRequests::Hooks hooks;
    hooks.changed = [self] {
        if (self)
            self->render();
    };
    // The pointer is read when the hook is called, not when it is set. If the page has been
    // destroyed it passes null, and confirmStatus() answers false without opening anything.
    hooks.confirm = [self](Json attempt) { return confirmStatus(QPointer<QWidget>(self.data()), std::move(attempt)); };
    hooks.openReceipt = [self, api](ReceiptRequest request) {
        return openReceipt(QPointer<QWidget>(self.data()), api, std::move(request));
    };
    m_model = DarajaRequests::create(api, context.userId, std::move(hooks));

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *body = new QWidget(scroll);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(10);
    auto *heading = plainLabel(QStringLiteral("M-Pesa payment requests"), body);
    QFont headingFont = heading->font();
    headingFont.setPixelSize(22);
    headingFont.setWeight(QFont::DemiBold);
    heading->setFont(headingFont);
    column->addWidget(heading);
    column->addWidget(plainLabel(QStringLiteral("Check a pending request before collecting another payment. Sandbox "
                                                "requests never post real sales. Showing the latest 100 requests."),
                                 body));
    m_refresh = new QPushButton(QStringLiteral("Refresh requests"), body);
    m_refresh->setAccessibleName(m_refresh->text());
    m_refresh->setProperty(ThemeRole::ButtonVariant, QStringLiteral("outlined"));
    column->addWidget(m_refresh, 0, Qt::AlignLeft);
    m_progress = new QProgressBar(body);
    // A range of 0 to 0 shows a busy indicator without a percentage.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(4);
    m_progress->setAccessibleName(QStringLiteral("Loading payment requests"));
    column->addWidget(m_progress);
    m_error = plainLabel(QString(), body);
    m_error->setStyleSheet(QStringLiteral("color: %1;").arg(themeOf(parent ? parent : this).scheme.error.name()));
    column->addWidget(m_error);
    m_empty = plainLabel(QString::fromLatin1(DarajaRequests::EmptyText), body);
    column->addWidget(m_empty);
    // The cards go into a layout of their own between the empty text and the final stretch, so
    // they can be replaced without disturbing the rest, and a short list stays at the top.
    m_list = new QVBoxLayout;
    m_list->setSpacing(10);
    column->addLayout(m_list);
    column->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll);

    connect(m_refresh, &QPushButton::clicked, this, [this] { m_model->load(); });
    // Comes after all widgets are built, because render() uses them without null checks and
    // loading can trigger it through the changed hook. The first call sets the starting state
    // before any list has arrived.
    render();
    m_model->load();
}

DarajaRequestsPage::~DarajaRequestsPage()
{
    // The hooks or a running check may still share the requests object, so it is closed explicitly
    // instead of relying on the pointer's release.
    m_model->close();
}

QString DarajaRequestsPage::errorText() const
{
    // Tests the label's own visibility, so an error is reported even when the page itself is not
    // on screen.
    return m_error->isVisibleTo(this) ? m_error->text() : QString();
}

bool DarajaRequestsPage::showsEmptyText() const
{
    return m_empty->isVisibleTo(this);
}

void DarajaRequestsPage::render()
{
    const DarajaRequests &model = *m_model;
    m_refresh->setEnabled(!model.busy());
    m_progress->setVisible(model.busy());
    showSpokenText(m_error, model.error());
    m_empty->setVisible(model.showsEmptyText());
    // Comparing with the drawn copy keeps the cards, and the button just pressed, in place when
    // only the busy state or the error has changed.
    if (m_drawn != model.requests()) {
        m_drawn = model.requests();
        // Let go after the event that may have come from one of their buttons.
        for (QWidget *card : std::as_const(m_cards)) {
            // Deletion waits for the event loop, so the old card is taken out of the layout and
            // hidden first; otherwise it would stay visible among the new ones until then.
            m_list->removeWidget(card);
            card->hide();
            card->deleteLater();
        }
        // The list must forget the old cards at once, as the loop at the end of this method goes
        // through it to set the buttons.
        m_cards.clear();
        const AppTheme theme = themeOf(this);
        for (const Json &attempt : model.requests()) {
            auto *card = new QFrame(this);
            card->setObjectName(QStringLiteral("request-card"));
            card->setStyleSheet(QStringLiteral("#request-card { border: 1px solid %1; border-radius: 12px; }")
                                    .arg(theme.scheme.outlineVariant.name()));
            auto *lines = new QVBoxLayout(card);
            auto *headline = plainLabel(DarajaRequests::headline(attempt), card);
            headline->setStyleSheet(QStringLiteral("font-weight: 600;"));
            lines->addWidget(headline);
            auto *status = new DarajaPaymentStatus(card);
            // The receipt is left empty here because it gets a line of its own further down;
            // passing it would show it twice.
            status->showStatus(json::textAt(attempt, "state"), json::textAt(attempt, "message"), QString());
            lines->addWidget(status);
            lines->addWidget(plainLabel(DarajaRequests::timeLine(attempt), card));
            // A line is added only for a value that is present, so a request without a message or
            // receipt leaves no gap in its card.
            if (const QString message = json::textAt(attempt, "message"); !message.isEmpty())
                lines->addWidget(plainLabel(message, card));
            lines->addWidget(plainLabel(QStringLiteral("Request: ") + json::textAt(attempt, "id"), card));
            if (const QString receipt = json::textAt(attempt, "receipt"); !receipt.isEmpty())
                lines->addWidget(plainLabel(QStringLiteral("M-Pesa receipt: ") + receipt, card));
            auto *button = new QPushButton(DarajaRequests::buttonText(attempt), card);
            button->setObjectName(QStringLiteral("request-action"));
            button->setAccessibleName(button->text());
            button->setAutoDefault(false);
            lines->addWidget(button, 0, Qt::AlignLeft);
            // The id is copied into the handler. The attempt is a reference into the list held by
            // the requests object, which may have been replaced by the time the button is pressed.
            const QString id = json::textAt(attempt, "id");
            connect(button, &QPushButton::clicked, this, [this, id] { m_model->recheck(id); });
            // The card was created under the page; adding it to the layout moves it under the
            // scrolled body, which owns it from then on.
            m_list->addWidget(card);
            m_cards.append(card);
        }
    }
    // Runs on every render, not just after a rebuild, so kept and new cards alike are locked while
    // a request runs. The button is found by the object name given above, and the two names have
    // to stay the same.
    for (QWidget *card : std::as_const(m_cards)) {
        if (auto *button = card->findChild<QPushButton *>(QStringLiteral("request-action")))
            button->setEnabled(!model.busy());
    }
}
