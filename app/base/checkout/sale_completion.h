#pragma once

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>

#include "base/util/decimal.h"
#include "base/util/json.h"

class CheckoutTill;
class RequestScope;
class Session;
class SalePayload;

// One press of "Complete sale": checks what the cashier entered, gathers what the sale still
// needs (age confirmation, service staff, serial units, the value of reward points, the
// payment plan), builds the sale once and records it through the platform, the local engine,
// the phone prompt or, without a connection, in the offline outbox; then the receipt, the
// refresh of stock and customers, and the hand-back to a desk.
//
// The sale built at the first attempt is the till's retained sale while its outcome is in
// doubt: the next attempt sends exactly the same sale again, so the platform recognises the
// repeat by its id instead of recording a second one.
class SaleCompletion {
public:
    static QCoro::Task<> run(std::shared_ptr<CheckoutTill> till, Decimal total);

private:
    SaleCompletion(std::shared_ptr<CheckoutTill> till, Decimal total);

    QCoro::Task<> execute();
    bool passesEntryChecks(bool retained);
    QCoro::Task<bool> checkAge();
    bool passesCustomerChecks(bool retained);
    QCoro::Task<bool> prepareLines();
    QCoro::Task<> record(bool retained);
    QCoro::Task<> send(const SalePayload &payload);
    // Keeps the sale as the till's retained sale, for an identical resend.
    void retain(const SalePayload &payload);
    QCoro::Task<bool> sendToPhone(const SalePayload &payload);
    QCoro::Task<> succeed(Json reply);
    QCoro::Task<> recordOffline(const SalePayload &payload);
    // What became of a sale the platform did not record: the failure as the cashier must see
    // it, or none when the sale was kept on this device instead (or let go, when the sign-in
    // or the business changed while it was being sent).
    struct Unrecorded {
        std::exception_ptr failure;
    };
    QCoro::Task<Unrecorded> unrecorded(std::exception_ptr failure, const SalePayload &payload);
    QCoro::Task<> fail(std::exception_ptr failure, QString saleId);

    // The sign-in and business the till opened for.
    const RequestScope &scope() const;
    bool stillShown() const;
    void message(const QString &text) const;
    void reset();

    std::shared_ptr<CheckoutTill> m_till;
    QPointer<Session> m_session;
    Decimal m_total;
    Decimal m_settleNow;
    QString m_mpesaCode;
    bool m_ageVerified = false;
};
