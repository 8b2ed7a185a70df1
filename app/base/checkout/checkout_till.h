#pragma once

#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "base/checkout/cart.h"
#include "base/checkout/checkout_hand_over.h"
#include "base/checkout/sale_payload.h"
#include "base/checkout/till_controls.h"
#include "base/checkout/till_payment_inputs.h"
#include "base/checkout/till_search.h"
#include "base/util/json.h"
#include "base/receipts/receipt_request.h"
#include "base/session/request_scope.h"

class Api;
class Session;

// What the offline receipt needs of a sale kept on this device.
struct OfflineReceiptRequest {
    QString branchName;
    QString businessName;
    QString cashierName;
    Json products;
    Json sale;
};

// What the till reports about one scanned or typed code.
struct ScanOutcome {
    ScanOutcome() = default;
    ScanOutcome(QString hintText, bool error) : hint(std::move(hintText)), isError(error) {}
    static ScanOutcome pack(QString code)
    {
        ScanOutcome outcome;
        outcome.packCode = std::move(code);
        return outcome;
    }

    QString hint;
    bool isError = false;
    // Set when no product carries the code and the business sells packs: the code to resolve as
    // a pack barcode (TillPackScan).
    std::optional<QString> packCode;
};

// The till without its widgets: the cart, the customer and payment inputs, the retained sale
// and the recording flag, with every operation the till's controls start. The till page draws
// it and forwards the cashier's actions; dialogs, messages and receipts go back to the page
// through the hooks, which the page guards so that they do nothing once it is gone.
//
// Operations that wait keep the till alive while they run. After every wait they check that the
// till is still on screen for the same sign-in and business; when it is not, they change nothing
// of the till and only clear the Session's busy flag they set.
class CheckoutTill : public std::enable_shared_from_this<CheckoutTill> {
public:
    struct Hooks {
        std::function<void()> changed;  // redraw the till
        std::function<void(const QString &)> message;
        // "Check customer age": true when the cashier confirmed the customer's identification.
        std::function<QCoro::Task<bool>(QString minimumAge)> confirmAge;
        // "Who performed this service?": the chosen option's id, or none.
        std::function<QCoro::Task<std::optional<QString>>(Json options)> pickStaff;
        std::function<QCoro::Task<std::optional<QStringList>>(QString branch, QString product, int quantity,
                                                              QString title)>
            selectSerials;
        std::function<QCoro::Task<>(ReceiptRequest request)> openReceipt;
        std::function<QCoro::Task<>(OfflineReceiptRequest request)> showOfflineReceipt;
        // Sends the payment prompt to the customer's phone and answers the last attempt map;
        // when empty, the phone prompt is not offered on this till.
        std::function<QCoro::Task<std::optional<Json>>(QString phone, Json sale)> requestMpesaPayment;
        // The desk's record was billed.
        std::function<void()> billed;
    };

    // A till on the Session, counted among the open tills until close(). For a desk's record,
    // the record's lines are loaded; a record that cannot be read leaves documentError set and
    // nothing to bill.
    static std::shared_ptr<CheckoutTill> open(Session *session, std::optional<Json> document, Hooks hooks);
    ~CheckoutTill();
    CheckoutTill(const CheckoutTill &) = delete;
    CheckoutTill &operator=(const CheckoutTill &) = delete;

    // The till leaves the screen: it is no longer counted, and running operations stop touching it.
    void close();
    // On screen, for the same sign-in and business as when it opened.
    bool isShown() const;

    Session *session() const;
    const Cart &cart() const { return m_cart; }
    const TillPaymentInputs &inputs() const { return m_inputs; }
    // The page writes the cashier's typing here; it redraws itself afterwards.
    TillPaymentInputs &editInputs() { return m_inputs; }
    const CheckoutHandOver *handOver() const { return m_handOver ? &*m_handOver : nullptr; }
    const std::optional<QString> &documentError() const { return m_documentError; }
    bool recording() const { return m_recording; }
    const std::optional<SalePayload> &retainedSale() const { return m_retained; }
    // Inputs are refused while a step records, a visible synchronisation runs or a sale is retained.
    bool locked() const;
    Decimal total() const { return m_cart.total(); }
    TillFacts facts() const;
    TillControls controls() const { return TillControls::from(facts()); }

    // The search result for the text: indexes into the Session's products.
    const std::vector<qsizetype> &matchingProducts(const QString &text);
    // The search lines of a new catalogue are still being built (the search finds nothing yet).
    bool searchIndexing() const;

    // One more unit of a product; false when the till is locked, bills a desk's record or the
    // product's numbers cannot be read (the cashier is told why).
    bool add(const Json &product);
    bool remove(const QString &productId);
    // The line after the line dialog's "Apply"; false when the line may not change now.
    bool replaceLine(const QString &productId, CartLine line);
    // A scanned or typed code (or product label): adds the one active product whose barcode,
    // SKU or id it is.
    ScanOutcome scan(const QString &text);
    // Whether the line's product earns a service commission (and so offers staff choice).
    bool earnsCommission(const QString &productId) const;

    void chooseBranch(const std::optional<QString> &branch);
    void chooseDevice(const std::optional<QString> &device);
    void chooseCustomer(const std::optional<QString> &customerId);

    QCoro::Task<> openShift();
    QCoro::Task<> applyApprovedPrices();
    // Asks who performed the service of a line; true when someone is set or nobody is needed.
    QCoro::Task<bool> chooseServiceStaff(QString productId, bool checkout = false);
    // "Complete sale" with the total the till shows.
    QCoro::Task<> complete(Decimal total);

private:
    friend class SaleCompletion;
    friend class HeldCartAction;
    friend class TillPackScan;

    CheckoutTill(Session *session, Hooks hooks);
    void loadDocument(const Json &document);
    void changed() const;
    void message(const QString &text) const;
    // Sets or clears the Session's busy flag and the till's recording flag (through TillHold).
    friend class TillHold;
    void hold();
    void release();

    QPointer<Session> m_session;
    // The sign-in and business the till opened for; it serves them only.
    RequestScope m_opened;
    Hooks m_hooks;
    bool m_open = true;

    Cart m_cart;
    TillPaymentInputs m_inputs;
    std::optional<CheckoutHandOver> m_handOver;
    std::optional<QString> m_documentError;
    std::optional<SalePayload> m_retained;
    bool m_recording = false;
    bool m_completing = false;  // a completion attempt runs, also between its phases
    TillSearch m_search;
};

// The till held busy for one step of a sale: the Session's checkout-busy flag and the till's
// recording flag are set while the guard lives and cleared when it goes, whichever way the step
// ends (an early return, a failure, a dropped result), so no path can leave the till locked.
class TillHold {
public:
    explicit TillHold(std::shared_ptr<CheckoutTill> till);
    ~TillHold();
    TillHold(const TillHold &) = delete;
    TillHold &operator=(const TillHold &) = delete;

private:
    std::shared_ptr<CheckoutTill> m_till;
};
