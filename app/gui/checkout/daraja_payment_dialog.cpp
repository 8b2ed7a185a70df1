/*
 * Follows one M-Pesa payment in a sheet and hands its last attempt to the caller. The
 * DarajaPayment object holds the state: its hook calls render(), which sets the texts, notes and
 * buttons, while the buttons call its start() and check(). The attempt is copied into the result
 * by the close button alone, so a dismissal by other means leaves it empty. requestDarajaPayment()
 * opens the dialog, starts the payment and waits for the dialog to finish.
 */
#include "gui/checkout/daraja_payment_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/checkout/daraja_attempt.h"
#include "gui/checkout/daraja_payment_status.h"
#include "gui/kit/apply_theme.h"
#include "gui/kit/spoken_text.h"

namespace {

const QString AmberText = QStringLiteral("color: #9A6400;");

QLabel *note(QWidget *parent, const QString &style = QString())
{
    auto *label = new QLabel(parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(style);
    return label;
}

}  // namespace

DarajaPaymentDialog::DarajaPaymentDialog(std::shared_ptr<Api> api, const QString &phone, const Json &sale,
                                         QWidget *context)
    : SheetDialog(context)
{
    setObjectName(QStringLiteral("darajaPaymentDialog"));
    setWindowTitle(QStringLiteral("M-Pesa payment"));
    setAccessibleName(windowTitle());
    // The payment is shared and may outlive the dialog, so its hook goes through a pointer that
    // turns null when the dialog is destroyed.
    QPointer<DarajaPaymentDialog> self(this);
    m_payment = DarajaPayment::create(std::move(api), phone, sale, {[self] {
                                          if (self)
                                              self->render();
                                      }});
    // Escape is refused while a request runs; when idle it closes without an attempt.
    setDismissGuard([self] { return self && !self->m_payment->busy(); });

    auto *column = new QVBoxLayout(this);
    column->setSpacing(10);
    auto *heading = new QLabel(windowTitle(), this);
    QFont headingFont = heading->font();
    headingFont.setPixelSize(20);
    headingFont.setWeight(QFont::DemiBold);
    heading->setFont(headingFont);
    column->addWidget(heading);
    m_progress = new QProgressBar(this);
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(4);
    m_progress->setAccessibleName(QStringLiteral("Checking the payment"));
    column->addWidget(m_progress);
    m_status = new DarajaPaymentStatus(this);
    column->addWidget(m_status);
    m_amount = note(this, QStringLiteral("font-weight: 700; font-size: 17px;"));
    m_message = note(this, AmberText);
    m_request = note(this);
    m_request->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_automatic = note(this);
    m_automatic->setText(QStringLiteral("Checking automatically for up to two minutes. You can close this window and "
                                        "check M-Pesa payment requests later. Do not collect payment again while pending."));
    m_review = note(this, AmberText);
    m_review->setText(QStringLiteral("Money received. Ask an administrator to review the sale. Do not collect payment again."));
    // notes() walks the same labels in the same order; a label added here belongs there too.
    for (QLabel *label : {m_amount, m_message, m_request, m_automatic, m_review})
        column->addWidget(label);

    auto *buttons = new QHBoxLayout;
    m_checkSame = new QPushButton(QStringLiteral("Check same request"), this);
    m_checkStatus = new QPushButton(QStringLiteral("Check payment status"), this);
    m_close = new QPushButton(this);
    // The close button is left out because its text changes with the payment; render() sets its
    // text and accessible name together.
    for (QPushButton *button : {m_checkSame, m_checkStatus}) {
        button->setProperty(ThemeRole::ButtonVariant, QStringLiteral("outlined"));
        button->setAccessibleName(button->text());
    }
    for (QPushButton *button : {m_checkSame, m_checkStatus, m_close}) {
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    // The buttons hold positions 0, 1 and 2. A stretch inserted at 2 moves the close button to 3,
    // which pushes it to the far edge away from the two checks.
    buttons->insertStretch(2, 1);
    column->addLayout(buttons);
    setMinimumWidth(460);

    // This is the same start() that requestDarajaPayment() uses for the first prompt, called again
    // on the same payment object.
    connect(m_checkSame, &QPushButton::clicked, this, [this] { m_payment->start(); });
    connect(m_checkStatus, &QPushButton::clicked, this, [this] { m_payment->check(); });
    connect(m_close, &QPushButton::clicked, this, [this] {
        if (m_payment->busy())
            return;
        // The result has to be set before finish(), because requestDarajaPayment() copies it while
        // the finished signal is being handled.
        m_result = m_payment->attempt();
        finish(QDialog::Accepted);
    });
    // With WA_DeleteOnClose the dialog is destroyed some time after it finishes, so the payment is
    // closed here already. The destructor calls close() as well, so close() has to bear a second
    // call.
    connect(this, &QDialog::finished, this, [this] { m_payment->close(); });
    render();
}

DarajaPaymentDialog::~DarajaPaymentDialog()
{
    m_payment->close();
}

void DarajaPaymentDialog::render()
{
    const DarajaPayment &payment = *m_payment;
    // Before the first answer there is no attempt, and the card and amount then receive empty
    // texts.
    const std::optional<Json> &attempt = payment.attempt();
    const QString state = payment.state();
    m_progress->setVisible(payment.busy());
    m_status->showStatus(state, attempt ? json::textAt(*attempt, "message") : QString(),
                         attempt ? json::textAt(*attempt, "receipt") : QString());
    const QString amount = attempt ? json::textAt(*attempt, "amount") : QString();
    m_amount->setText(QStringLiteral("KES ") + amount);
    // The label's text is never empty, as it starts with "KES ", so the raw amount decides: "250"
    // shows "KES 250", and an empty amount hides the line.
    m_amount->setVisible(!amount.isEmpty());
    showSpokenText(m_message, payment.message());
    m_request->setText(QStringLiteral("Request: ") + payment.saleId());
    // The note about automatic checking stays until the payment is final, while the review note
    // belongs to the state paid_review alone.
    m_automatic->setVisible(!payment.isFinal());
    m_review->setVisible(state == QLatin1String("paid_review"));
    // What the payment offers decides whether a button is shown, and busy() whether it can be
    // pressed.
    m_checkSame->setVisible(payment.offersCheckSameRequest());
    m_checkSame->setEnabled(!payment.busy());
    m_checkStatus->setVisible(payment.offersCheckStatus());
    m_checkStatus->setEnabled(!payment.busy());
    m_close->setText(payment.closeText());
    m_close->setAccessibleName(m_close->text());
    m_close->setEnabled(!payment.busy());
}

QStringList DarajaPaymentDialog::notes() const
{
    QStringList shown;
    for (const QLabel *label : {m_amount, m_message, m_request, m_automatic, m_review}) {
        if (label->isVisibleTo(this))
            shown << label->text();
    }
    return shown;
}

QCoro::Task<std::optional<Json>> requestDarajaPayment(QWidget *context, std::shared_ptr<Api> api, QString phone,
                                                      Json sale)
{
    QPointer<QWidget> caller(context);
    // A null context answers nothing, and no prompt is sent.
    if (!caller)
        co_return std::nullopt;
    auto *dialog = new DarajaPaymentDialog(std::move(api), phone, sale, caller);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<DarajaPaymentDialog> guard(dialog);
    // The attempt is read as the dialog finishes, before it is deleted.
    auto result = std::make_shared<std::optional<Json>>();
    // The shared holder belongs to both this coroutine and the handler, so the copied attempt
    // survives the dialog's deletion.
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, result] { *result = dialog->result(); });
    // The task is kept and awaited last. Awaiting run() right here would hold back start() until
    // the dialog had closed.
    QCoro::Task<int> running = dialog->run();
    dialog->payment().start();
    co_await std::move(running);
    co_return *result;
}
