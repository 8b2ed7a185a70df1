/*
 * Holds the dialog's choices and runs its slow work as coroutines that share one busy flag and one
 * message. Each operation takes a RequestScope before its first await and checks it before
 * touching members again, so work that outlives the dialog ends without changing them. Exceptions
 * are turned into message text here and do not reach the caller. load comes first, because the
 * flag starts out true and the other operations refuse to run until load clears it.
 */
#include "print/receipts/receipt_settings_state.h"

#include <QPointer>

#include "base/net/api.h"
#include "base/util/app_error.h"
#include "base/util/clock.h"
#include "base/platform/platform.h"
#include "print/receipts/receipt_page_format.h"
#include "print/receipts/receipt_printing.h"
#include "print/receipts/receipt_rendering.h"
#include "base/session/request_scope.h"

// m_store is built from the member because the parameter has already been moved from. This relies
// on m_api being declared before m_store.
ReceiptSettingsState::ReceiptSettingsState(std::shared_ptr<Api> api, QObject *parent)
    : QObject(parent), m_api(std::move(api)), m_store(m_api)
{
}

// Flag and message change together under one signal, so listeners never see a new flag with an old
// text. The message is always replaced; a caller that wants to keep it passes m_message back in.
void ReceiptSettingsState::setBusy(bool busy, const QString &message)
{
    m_busy = busy;
    m_message = message;
    Q_EMIT changed();
}

void ReceiptSettingsState::setPaper(const QString &paper)
{
    m_chosen.paper = paper;
    Q_EMIT changed();
}

void ReceiptSettingsState::setAction(const QString &action)
{
    m_chosen.action = action;
    Q_EMIT changed();
}

void ReceiptSettingsState::setDirect(bool direct)
{
    m_chosen.direct = direct;
    Q_EMIT changed();
}

void ReceiptSettingsState::close()
{
    m_closed = true;
    RequestScope::retire(this);  // whatever still runs for the dialog is dropped
}

QCoro::Task<> ReceiptSettingsState::load()
{
    const RequestScope scope(m_api, nullptr, this);
    QString message;
    std::optional<TillReceiptSettings> loaded;
    try {
        QCoro::Task<TillReceiptSettings> reading = m_store.settings();
        TillReceiptSettings stored = co_await std::move(reading);
        loaded = stored;
    } catch (...) {
        message = QString::fromUtf8(LoadFailedText);
    }
    if (!scope.stillSame())
        co_return;
    // After a failed read the choices stay as they were and only the message tells the user.
    if (loaded)
        m_chosen = *loaded;
    setBusy(false, message);
}

QCoro::Task<bool> ReceiptSettingsState::save()
{
    if (m_busy)
        co_return false;
    // Checked before anything is written, so direct printing is not stored without a printer to
    // send to.
    if (m_chosen.direct && !m_chosen.printerUrl) {
        setBusy(false, QString::fromUtf8(PrinterNeededText));
        co_return false;
    }
    const RequestScope scope(m_api, nullptr, this);
    setBusy(true, m_message);
    bool saved = true;
    try {
        TillReceiptStore store = m_store;
        QCoro::Task<> writing = store.write(QString::fromLatin1(TillReceiptStore::SettingsName), m_chosen.toMap());
        co_await std::move(writing);
    } catch (...) {
        saved = false;
    }
    if (!scope.stillSame())
        co_return saved;
    // After a successful save the flag stays true and no signal is sent, since the dialog may now
    // close. A second save would return false at the busy check.
    if (!saved)
        setBusy(false, QString::fromUtf8(SaveFailedText));
    co_return saved;
}

QCoro::Task<> ReceiptSettingsState::choosePrinter(PrinterPicker picker)
{
    if (m_busy)
        co_return;
    const RequestScope scope(m_api, nullptr, this);
    setBusy(true, QString());
    QString message;
    try {
        QCoro::Task<QList<PrinterInfo>> listing = platform::printService().printers();
        const QList<PrinterInfo> printers = co_await std::move(listing);
        // The scope is checked after each of the two waits, so the picker does not open for a
        // dialog that closed while printers were being listed.
        if (!scope.stillSame())
            co_return;
        // Caught just below, so an empty list and a failing print service end in the same text.
        if (printers.isEmpty())
            throw AppError(QString::fromUtf8(NoPrinterText));
        QCoro::Task<std::optional<PrinterInfo>> picking = picker(printers);
        const std::optional<PrinterInfo> printer = co_await std::move(picking);
        if (!scope.stillSame())
            co_return;
        // Dismissing the picker keeps the previous printer and leaves the message empty.
        if (printer) {
            m_chosen.printerUrl = printer->url;
            // A printer without a name is shown by its URL, so the stored name is blank only if
            // the URL is too.
            m_chosen.printerName = printer->name.isEmpty() ? printer->url : printer->name;
        }
    } catch (...) {
        message = QString::fromUtf8(NoPrinterText);
    }
    if (scope.stillSame())
        setBusy(false, message);
}

QCoro::Task<> ReceiptSettingsState::testPrint(QWidget *dialogParent)
{
    if (m_busy)
        co_return;
    const RequestScope scope(m_api, nullptr, this);
    setBusy(true, QString());
    // Copied up front so that layout and printing use the same settings, even if a setter changes
    // m_chosen during one of the waits.
    const TillReceiptSettings chosen = m_chosen;
    const TillReceiptStore store = m_store;
    QString message;
    try {
        QCoro::Task<std::optional<Json>> reading = store.profile(true);
        const std::optional<Json> profile = co_await std::move(reading);
        const Json sample = testSample(profile, store.businessId(), Clock::instance().now());
        QCoro::Task<QByteArray> laying = receiptBytes(sample, chosen.paper);
        const QByteArray bytes = co_await std::move(laying);
        // Last point at which closing the dialog stops the test before a job is sent.
        if (!scope.stillSame())
            co_return;
        QCoro::Task<bool> printing = printTillReceipt(dialogParent, bytes, QString::fromLatin1(TestFileName),
                                                      chosen, receiptDocumentFormat(sample, chosen.paper));
        const bool accepted = co_await std::move(printing);
        // False can only come from a cancelled dialog, as direct printing returns true or throws.
        message = QString::fromUtf8(accepted ? TestSubmittedText : TestCancelledText);
    } catch (...) {
        message = QString::fromUtf8(TestFailedText);
    }
    if (scope.stillSame())
        setBusy(false, message);
}

Json ReceiptSettingsState::testSample(const std::optional<Json> &profile, const QString &businessId,
                                      const QDateTime &now)
{
    const Json business = profile ? *profile
                                  : Json{{"id", json::toStd(businessId)}, {"name", "TAVOLY POS"}, {"currency", "KES"}};
    Json sample = Json::object();
    sample["business"] = business;
    sample["id"] = "test";
    sample["receipt"] = "TEST PRINT - NOT A SALE";
    sample["occurred_at"] = json::toStd(now.toUTC().toString(Qt::ISODateWithMs));
    sample["branch"] = "Printer test";
    sample["cashier"] = "";
    sample["customer"] = "";
    sample["offline"] = false;
    // The amounts have to agree with each other: 2 × 50 makes the line total of 100, which equals
    // net 100 plus tax 0, and the cash payment of 100 leaves a balance of 0.
    sample["lines"] = Json::array(
        {Json{{"description", "Sample product"}, {"quantity", "2"}, {"unit_price", "50"}, {"total", "100"}}});
    sample["net"] = "100";
    sample["tax"] = "0";
    sample["total"] = "100";
    sample["paid"] = "100";
    sample["balance"] = "0";
    sample["payments"] = Json::array({Json{{"method", "cash"}, {"amount", "100"}, {"verified", true}}});
    return sample;
}
