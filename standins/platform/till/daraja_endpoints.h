#pragma once

#include <QString>

#include <optional>

#include "common/http_reply.h"
#include "common/http_request.h"
#include "common/request_scope.h"
#include "platform/rentals/desk_context.h"

class CheckoutEndpoints;
class ReceiptEndpoints;

// M-Pesa Express ("Daraja") prompts and their configuration, as the platform runs them:
// - POST /api/daraja/attempts/ {phone, sale}: checks the sale as /api/sales/ does, sends the
//   prompt and answers the new attempt; one attempt per sale id (the same body again answers the
//   attempt as it stands now, another body 409);
// - GET /api/daraja/attempts/: the latest 100 attempts, newest first;
// - GET and POST /api/daraja/attempts/<attempt or sale id>/: a poll, and a re-check with the
//   provider. The outcome is the stand-in's: by the phone's last digit, after two pending looks
//   (0-3 paid, 4-5 failed, 6-7 pending for ever, 8-9 paid but needing review); the sandbox
//   turns paid into sandbox_paid. A paid attempt posts its sale once and carries sale_id, the
//   M-Pesa receipt number and the sale's receipt data (checkout_receipt);
// - GET and PUT /api/daraja/configuration/ (administrators): credentials are write-only and a
//   blank one keeps the saved one; a stale revision is refused with 409;
// - POST /api/daraja/check-connection/ (administrators): whether the saved settings connect.
class DarajaEndpoints {
public:
    DarajaEndpoints(DeskContext desks, CheckoutEndpoints &checkout, const ReceiptEndpoints &receipts);

    void install();

    // The seed's configuration of a business, stored as the platform keeps it.
    static Json storedConfiguration(const QString &environment, const QString &shortcode, const QString &destination,
                                    bool withCredentials);

private:
    HttpReply create(const HttpRequest &request);
    HttpReply list(const HttpRequest &request) const;
    HttpReply look(const HttpRequest &request, bool recheck);
    HttpReply configuration(const HttpRequest &request) const;
    HttpReply saveConfiguration(const HttpRequest &request);
    HttpReply checkConnection(const HttpRequest &request) const;

    Json storedConfigurationOf(const QString &business) const;
    std::optional<Json> attemptFor(const QString &business, const QString &attemptOrSaleId) const;
    // One more look at a pending attempt: after two, its outcome lands.
    void advance(const RequestScope &scope, Json &attempt);
    void settle(const RequestScope &scope, Json &attempt);

    // The attempt as the application sees it: without the stand-in's own keys.
    static Json shown(const Json &attempt);
    static Json shownConfiguration(const Json &stored);

    DeskContext m_desks;
    CheckoutEndpoints &m_checkout;
    const ReceiptEndpoints &m_receipts;
};
