#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "base/records/write_request.h"
#include "core/describe.h"
#include "core/json.h"

class Api;

// The one write dialog of the rentals desk without its widgets: the body is built from the inputs
// at the first confirm and frozen, with its ids, until the dialog closes; every later press sends
// exactly that body again ("Retry same request"), whatever the failure. A refusal of the inputs
// freezes nothing. PUTs go through the Api's client, POSTs through Api::post.
class RentalForm : public std::enable_shared_from_this<RentalForm> {
public:
    using Body = std::function<Json()>;

    static std::shared_ptr<RentalForm> create(QString address, bool put, DescribeFunction describe);

    const QString &address() const { return m_address; }
    bool saving() const { return m_request->saving(); }
    // Inputs are locked while saving and once a body is frozen.
    bool locked() const { return m_request->locked(); }
    const std::optional<Json> &frozenBody() const { return m_request->frozenBody(); }
    const std::optional<QString> &errorText() const { return m_error; }
    // "Saving…", "Confirm" or, once a body is frozen, "Retry same request".
    QString confirmLabel() const;

    // One press of the main button; answers true when the platform accepted the request.
    QCoro::Task<bool> confirm(std::shared_ptr<Api> api, Body body);

private:
    RentalForm(QString address, bool put, DescribeFunction describe);

    QString m_address;
    bool m_put = false;
    DescribeFunction m_describe;
    std::shared_ptr<WriteRequest> m_request = WriteRequest::create(WritePolicy::KeepUntilClosed);
    std::optional<QString> m_error;
};
