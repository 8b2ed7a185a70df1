#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "base/records/write_request.h"

// The wording of one write dialog: its main button in each state and the line added to a
// failure that tells the user what a retry does.
struct DeskWriteTexts {
    QString confirm = QStringLiteral("Confirm");
    QString retry = QStringLiteral("Retry same request");
    QString saving = QStringLiteral("Saving…");
    // Added after a line break to describe(failure); empty adds nothing.
    QString retryLine;
    // Also after the dialog's own refusal of its inputs (a validation message); most dialogs
    // show their validation message alone.
    bool retryLineOnRefusal = false;
};

// The widget-free state of a desk's write dialog: a client identifier made once when the
// dialog opens (sent as "id" or "operation_id"), the request model with the dialog's policy,
// the error line and the main button's text. Two kinds of dialog use it:
// - frozen (WritePolicy::KeepUntilClosed): the body is built at the first confirm and every
//   retry sends exactly that body, inputs locked, until the dialog closes; a validation refusal
//   freezes nothing;
// - rebuilt (WritePolicy::NeverFreeze): each attempt builds the body afresh from the inputs,
//   which unlock after a failure, with the same client identifier every time.
class DeskWrite : public std::enable_shared_from_this<DeskWrite> {
public:
    static std::shared_ptr<DeskWrite> create(WritePolicy policy, DeskWriteTexts texts = {});

    const QString &clientId() const { return m_clientId; }
    bool saving() const { return m_request->saving(); }
    bool frozen() const { return m_request->holdsFrozen(); }
    // The inputs are disabled: a request runs, or a frozen body waits for an identical retry.
    bool locked() const { return m_request->locked(); }
    const std::optional<Json> &frozenBody() const { return m_request->frozenBody(); }
    const std::optional<QString> &error() const { return m_error; }
    void setError(std::optional<QString> error) { m_error = std::move(error); }
    QString buttonText() const;

    // One press of the main button: builds (or reuses) the body and sends it. True when the
    // platform accepted it; otherwise the error line says why. A press while a request runs
    // does nothing and answers false.
    QCoro::Task<bool> submit(WriteRequest::Builder build, WriteRequest::Sender send);

    // The same for a dialog whose inputs stay editable after a definite refusal
    // (WritePolicy::ReleaseOnDefiniteAnswer): a body that differs from the one refused goes with a
    // new client identifier, so a corrected write is never taken for the refused one, while an
    // unchanged body keeps it. build makes the body for a client identifier.
    QCoro::Task<bool> submitRevisable(std::function<Json(const QString &clientId)> build, WriteRequest::Sender send);

private:
    DeskWrite(WritePolicy policy, DeskWriteTexts texts);

    std::shared_ptr<WriteRequest> m_request;
    DeskWriteTexts m_texts;
    QString m_clientId;
    std::optional<QString> m_error;
    std::optional<Json> m_refused;  // the body last refused for certain, without its client identifier
};
