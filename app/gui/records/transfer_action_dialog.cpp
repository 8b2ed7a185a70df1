/*
 * Asks the user to confirm one action on a transfer and sends it. confirmTransferAction() opens
 * the dialog and waits for its result, while confirm() runs inside the dialog, posts the action
 * and finishes with Accepted on success. m_saving ties the parts together: it locks the controls
 * through redraw(), refuses dismissal through the guard and stops a second confirm(). After a
 * failure it is cleared again, so the dialog stays open with the error and the typed reason.
 */
#include "gui/records/transfer_action_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/records/record_actions.h"
#include "base/net/api.h"
#include "gui/kit/apply_theme.h"
#include "gui/records/dialog_parts.h"
#include "gui/records/sheet_dialog.h"

namespace {

// Used both as the field's maximum length and in the counter text, so the two cannot disagree.
constexpr int ReasonLimit = 500;

// The confirmation of one transfer action. It does not close on a click outside and cannot be
// closed while its request runs; a failure stays in it and "Confirm" sends the action again.
class TransferActionDialog : public SheetDialog {
public:
    TransferActionDialog(QWidget *context, std::shared_ptr<Api> api, Json transfer, QString action,
                         DescribeFunction describe)
        : SheetDialog(context), m_api(std::move(api)), m_transfer(std::move(transfer)), m_action(std::move(action)),
          m_describe(std::move(describe))
    {
        setObjectName(QStringLiteral("transfer-action"));
        setWindowTitle(record_actions::transferTitle(m_action));
        // The base class asks this guard on Escape and on the window's close button, so both are
        // refused while m_saving is true.
        setDismissGuard([this] { return !m_saving; });
        setMinimumWidth(440);
        auto *column = new QVBoxLayout(this);
        auto *text = new QLabel(record_actions::transferText(m_action), this);
        text->setWordWrap(true);
        column->addWidget(text);
        // Only "cancel" gets the reason field and its counter. For other actions m_reason stays
        // null, which is why redraw() and confirm() test it.
        if (m_action == QLatin1String("cancel")) {
            auto *label = new QLabel(QStringLiteral("Reason (required)"), this);
            m_reason = new QLineEdit(this);
            m_reason->setObjectName(QStringLiteral("cancel-reason"));
            m_reason->setAccessibleName(label->text());
            m_reason->setMaxLength(ReasonLimit);
            label->setBuddy(m_reason);
            m_counter = new QLabel(QStringLiteral("0/%1").arg(ReasonLimit), this);
            m_counter->setAlignment(Qt::AlignRight);
            connect(m_reason, &QLineEdit::textChanged, m_counter, [this](const QString &typed) {
                m_counter->setText(QStringLiteral("%1/%2").arg(typed.size()).arg(ReasonLimit));
            });
            column->addWidget(label);
            column->addWidget(m_reason);
            column->addWidget(m_counter);
        }
        m_error = dialog_parts::errorLine(this, QStringLiteral("transfer-action-error"));
        column->addWidget(m_error);
        auto *buttons = new QDialogButtonBox(this);
        m_close = dialog_parts::addButton(buttons, QStringLiteral("Close"), QDialogButtonBox::RejectRole, "text");
        m_confirm = dialog_parts::addButton(buttons, QStringLiteral("Confirm"), QDialogButtonBox::AcceptRole);
        // finish() does not ask the dismiss guard, so this button has to check m_saving itself.
        connect(m_close, &QPushButton::clicked, this, [this] {
            if (!m_saving)
                finish(QDialog::Rejected);
        });
        connect(m_confirm, &QPushButton::clicked, this, [this] { confirm(); });
        column->addWidget(buttons);
        redraw();
    }

    QCoro::Task<> confirm();

private:
    // Derives the controls' state from m_saving and m_errorText; call it after changing either.
    void redraw()
    {
        if (m_reason)
            m_reason->setEnabled(!m_saving);
        dialog_parts::showError(m_error, m_errorText);
        m_close->setEnabled(!m_saving);
        m_confirm->setEnabled(!m_saving);
        m_confirm->setText(m_saving ? QStringLiteral("Saving…") : QStringLiteral("Confirm"));
        m_confirm->setAccessibleName(m_confirm->text());
    }

    std::shared_ptr<Api> m_api;
    Json m_transfer;
    QString m_action;
    DescribeFunction m_describe;
    QLineEdit *m_reason = nullptr;
    QLabel *m_counter = nullptr;
    QLabel *m_error = nullptr;
    QPushButton *m_close = nullptr;
    QPushButton *m_confirm = nullptr;
    bool m_saving = false;
    QString m_errorText;
};

QCoro::Task<> TransferActionDialog::confirm()
{
    // Covers calls that do not come through the button, which redraw() disables during a save.
    if (m_saving)
        co_return;
    const QString reason = m_reason ? m_reason->text() : QString();
    // A reason made of spaces alone counts as empty. The trimming is for this check only; the text
    // is passed on as typed.
    if (m_action == QLatin1String("cancel") && reason.trimmed().isEmpty()) {
        m_errorText = QStringLiteral("Enter a cancellation reason.");
        redraw();
        co_return;
    }
    // The dialog is deleted when its parent window is destroyed, which can happen during the
    // request, so it is tested after the wait before a member is touched.
    const QPointer<TransferActionDialog> self(this);
    // Set before the first wait, so that the controls and the guard are already locked when
    // control returns to the event loop.
    m_saving = true;
    m_errorText.clear();
    redraw();
    const std::shared_ptr<Api> api = m_api;
    const DescribeFunction describe = m_describe;
    std::exception_ptr failure;
    try {
        QCoro::Task<Json> posting =
            api->writeRecord("POST", record_actions::path(QStringLiteral("transfers"), json::textAt(m_transfer, "id"), m_action),
                             record_actions::transferBody(m_action, reason));
        co_await std::move(posting);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Cleared on both outcomes: after a failure redraw() needs it to enable "Confirm" for another
    // try.
    m_saving = false;
    if (failure) {
        m_errorText = describe(failure);
        redraw();
        co_return;
    }
    finish(QDialog::Accepted);
}

}  // namespace

QCoro::Task<bool> confirmTransferAction(QWidget *context, std::shared_ptr<Api> api, Json transfer, QString action,
                                        DescribeFunction describe)
{
    auto *dialog = new TransferActionDialog(context, std::move(api), std::move(transfer), std::move(action),
                                            std::move(describe));
    // The dialog deletes itself once closed, so after the wait below only the result may be used,
    // not the pointer.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QCoro::Task<int> running = dialog->run();
    const int result = co_await std::move(running);
    // A dialog destroyed before it finishes gives Rejected, so that case answers false as well.
    co_return result == QDialog::Accepted;
}
