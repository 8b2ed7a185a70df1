/*
 * Takes a receipt from its request to a PDF and on to a printer, file or share target. load() has
 * resolve() obtain and check the data map and, for an automatic request, may go on to perform().
 * perform() and showPdf() both get their bytes from pdfBytes(), which caches the finished PDF and
 * shares a layout that is still running. Coroutines that change members after a wait consult their
 * RequestScope first, and close() retires those scopes.
 */
#include "print/receipts/checkout_receipt_state.h"

#include <QPointer>
#include <QRegularExpression>

#include <exception>

#include "base/net/api.h"
#include "base/util/app_error.h"
#include "base/net/http_address.h"
#include "base/platform/file_selection.h"
#include "base/platform/platform.h"
#include "base/platform/print_service.h"
#include "base/receipts/receipt_data.h"
#include "print/receipts/receipt_page_format.h"
#include "print/receipts/receipt_printing.h"
#include "print/receipts/receipt_rendering.h"
#include "base/session/request_scope.h"

namespace {

// Runs a write on its own; the dialog carries on whatever becomes of it.
QCoro::Task<> detachedIgnoringFailure(QCoro::Task<> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
    }
}

// Prints, saves or shares; answers the message for the cashier. It reaches nothing of the
// dialog after its first wait, so closing the dialog meanwhile is harmless.
QCoro::Task<QString> runReceiptAction(CheckoutReceiptState::Action action, QWidget *parent,
                                      QByteArray bytes, QString name, Json data,
                                      TillReceiptSettings settings)
{
    using Action = CheckoutReceiptState::Action;
    // Print and Dialog leave the switch and share the printing code below; the other two cases
    // return inside it.
    switch (action) {
    case Action::Download: {
        QCoro::Task<std::optional<QString>> saving = platform::fileSelection().saveFile(
            parent, QStringLiteral("Save receipt PDF"), name, QStringLiteral("pdf"), bytes);
        const std::optional<QString> path = co_await std::move(saving);
        co_return QString::fromUtf8(path ? CheckoutReceiptState::SavedText
                                         : CheckoutReceiptState::SaveCancelledText);
    }
    case Action::Share: {
        QCoro::Task<bool> sharing = platform::printService().share(parent, bytes, name);
        const bool shared = co_await std::move(sharing);
        co_return QString::fromUtf8(shared ? CheckoutReceiptState::SharedText
                                           : CheckoutReceiptState::ShareCancelledText);
    }
    case Action::Print:
    case Action::Dialog:
        break;
    }
    if (action == Action::Dialog) {
        // The system print dialog always opens, whatever printer the till prints to directly.
        TillReceiptSettings viaDialog;
        // Only the paper carries over. The other settings stay at their defaults, so the till's
        // own printer choice is not passed on.
        viaDialog.paper = settings.paper;
        settings = viaDialog;
    }
    // buildReceiptPdf() sizes its page with the same function, so equal data and paper give the
    // print job the page format of the document.
    const ReceiptPageFormat format = receiptDocumentFormat(data, settings.paper);
    QCoro::Task<bool> printing = printTillReceipt(parent, bytes, name, settings, format);
    const bool accepted = co_await std::move(printing);
    co_return QString::fromUtf8(accepted ? CheckoutReceiptState::PrintedText
                                         : CheckoutReceiptState::PrintCancelledText);
}

}  // namespace

QString receiptFileName(const Json &data, const std::optional<QString> &saleId)
{
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9_-]"));
    QString stem = json::textAt(data, "receipt");
    if (stem.isEmpty())
        stem = saleId.value_or(QString());
    if (stem.isEmpty())
        stem = QStringLiteral("saved");
    // Only the stem is cleaned: a receipt "TV/12 A" becomes "TAVOLY_Receipt_TV_12_A.pdf".
    return QStringLiteral("TAVOLY_Receipt_") + stem.replace(unsafe, QStringLiteral("_"))
        + QStringLiteral(".pdf");
}

// m_store is built from the member m_api, as the parameter has been moved from by then. Members
// are initialised in declaration order, so m_api must stay declared before m_store.
CheckoutReceiptState::CheckoutReceiptState(std::shared_ptr<Api> api, ReceiptRequest request,
                                           QObject *parent)
    : QObject(parent), m_api(std::move(api)), m_request(std::move(request)), m_store(m_api)
{
}

CheckoutReceiptState::~CheckoutReceiptState() = default;

QString CheckoutReceiptState::title() const
{
    const bool offline = m_data && receiptFlag(json::at(*m_data, "offline"));
    return offline ? QStringLiteral("Sale saved · pending sync") : QStringLiteral("Saved sale receipt");
}

QString CheckoutReceiptState::summary() const
{
    if (!m_data)
        return QString();
    const QString paper = m_settings.paper == u"a4" ? QStringLiteral("A4") : m_settings.paper + QStringLiteral(" mm");
    return QStringLiteral("Receipt ") + json::textAt(*m_data, "receipt") + QStringLiteral(" · ") + paper;
}

QString CheckoutReceiptState::fileName() const
{
    // Before the map is there, an empty object lets the name fall back to the sale id or "saved".
    return receiptFileName(m_data.value_or(Json::object()), m_request.saleId);
}

void CheckoutReceiptState::close()
{
    // From here on load(), showPdf() and perform() return at once when called. No changed() is
    // sent for the dropped data.
    m_closed = true;
    RequestScope::retire(this);  // whatever still runs for the dialog is dropped
    m_data.reset();
    m_pdf.reset();
    m_pendingBuild.reset();
}

void CheckoutReceiptState::setMessage(const QString &text)
{
    m_message = text;
    Q_EMIT changed();
}

void CheckoutReceiptState::setBusy(bool busy)
{
    m_busy = busy;
    Q_EMIT changed();
}

QCoro::Task<> CheckoutReceiptState::load()
{
    // m_resolving turns a second call away while the first read is still under way.
    if (m_closed || m_resolving)
        co_return;
    const RequestScope scope(m_api, nullptr, this);
    m_resolving = true;
    // The flags are set before setMessage(), whose changed() signal lets listeners read them.
    m_loading = true;
    m_loadFailed = false;
    setMessage(QString());

    bool failed = false;
    try {
        QCoro::Task<> resolving = resolve();
        co_await std::move(resolving);
    } catch (...) {
        // The failure is just noted here, because the scope has to be checked before a member is
        // touched.
        failed = true;
    }
    if (!scope.stillSame())
        co_return;
    m_resolving = false;
    if (failed || !m_data) {
        m_loading = false;
        m_loadFailed = true;
        setMessage(QString::fromUtf8(LoadFailedText));
        co_return;
    }

    if (!m_request.automatic || m_automaticDone)
        co_return;
    // Set before the action starts, so a later load() does not print or save the same sale again,
    // even when this attempt fails. The preview setting uses up the one turn as well.
    m_automaticDone = true;
    if (m_settings.action == QLatin1String(TillReceiptSettings::PreviewAction))
        co_return;
    // A setting that is neither preview nor download ends in Print.
    const Action action = m_settings.action == QLatin1String(TillReceiptSettings::DownloadAction)
        ? Action::Download
        : Action::Print;
    // Without a frame wait this stays true and the action starts straight away.
    bool open = true;
    if (m_frameWait) {
        QCoro::Task<bool> drawing = m_frameWait();
        const bool drawn = co_await std::move(drawing);
        open = drawn;
    }
    if (!scope.stillSame() || !open)
        co_return;
    QCoro::Task<> performing = perform(action);
    co_await std::move(performing);
}

QCoro::Task<> CheckoutReceiptState::resolve()
{
    const RequestScope scope(m_api, nullptr, this);
    // Local copies keep the work below independent of the members while it waits.
    const std::shared_ptr<Api> api = m_api;
    const ReceiptRequest request = m_request;
    const TillReceiptStore store = m_store;
    // QCoro tasks start at once, so the settings are read while the receipt is fetched; the result
    // is collected further down.
    QCoro::Task<TillReceiptSettings> settingsRead = store.settings();

    // The marker makes "Last receipt" find this sale even if its receipt never arrives.
    if (request.automatic && request.saleId && !request.snapshot) {
        TillReceiptStore writer = store;
        // The returned task is not awaited, so a slow or failed write does not hold up the
        // receipt.
        detachedIgnoringFailure(writer.write(TillReceiptStore::lastReceiptName(request.userId),
                                             TillReceiptStore::pendingReceiptMarker(*request.saleId)));
    }

    Json data;
    // A snapshot is taken as it is and saves the fetch. A fetch needs both a sale id and an Api;
    // without them the throw becomes load()'s failure message.
    if (request.snapshot) {
        data = *request.snapshot;
    } else if (request.saleId && api) {
        QCoro::Task<Json> fetching =
            api->get(http::apiPath({QStringLiteral("sales"), *request.saleId, QStringLiteral("receipt-data")}));
        Json fetched = co_await std::move(fetching);
        data = std::move(fetched);
    } else {
        throw AppError(QStringLiteral("There is no receipt to show."));
    }
    if (!scope.stillSame())
        co_return;
    // A receipt of another business is never shown, not even one the platform sent.
    const Json &business = json::at(data, "business");
    // business refers into data, so this check has to come before data is moved into m_data.
    if (!data.is_object() || !business.is_object() || !api
        || json::textAt(business, "id") != api->businessId().value_or(QString()))
        throw AppError(QStringLiteral("This receipt does not belong to the chosen business."));

    const TillReceiptSettings settings = co_await std::move(settingsRead);
    if (!scope.stillSame())
        co_return;
    // Has to stand before the move below, which takes the content out of data.
    detachedIgnoringFailure(cacheResolvedReceipt(store, request.userId, data));
    // Settings and map are stored together after the last wait, so a listener of changed() does
    // not meet the new map with the old paper.
    m_settings = settings;
    m_data = std::move(data);
    m_loading = false;
    Q_EMIT changed();
}

QCoro::Task<QByteArray> CheckoutReceiptState::pdfBytes()
{
    // A copy: QCoro moves from an lvalue handed to co_return.
    if (m_pdf)
        co_return QByteArray(*m_pdf);
    if (!m_data)
        throw AppError(QStringLiteral("The receipt has not loaded yet."));
    const RequestScope scope(m_api, nullptr, this);
    // The first caller starts the layout; one that comes while it runs finds m_pendingBuild set
    // and waits on the same object.
    if (!m_pendingBuild) {
        m_pendingBuild = std::make_shared<SharedBuild>();
        ++m_pdfBuilds;
        // build() is static and gets its own map and paper, so it does not reach into this object.
        // Its task is not awaited; the outcome arrives through the shared build.
        build(m_pendingBuild, *m_data, m_settings.paper);
    }
    // A pointer of its own keeps the build alive, since close() may reset m_pendingBuild during
    // the wait.
    const std::shared_ptr<SharedBuild> mine = m_pendingBuild;

    QByteArray bytes;
    std::exception_ptr failure;
    try {
        QCoro::Task<QByteArray> waiting = SharedBuild::wait(mine);
        QByteArray built = co_await std::move(waiting);
        bytes = std::move(built);
    } catch (...) {
        // Stored so that the failed build can be forgotten first and the caller still gets the
        // same exception.
        failure = std::current_exception();
    }
    if (failure) {
        // Forgotten only when no newer layout took its place, so the next request lays out again.
        if (scope.ownerAlive() && m_pendingBuild == mine)
            m_pendingBuild.reset();
        std::rethrow_exception(failure);
    }
    // When the scope has changed, the caller still receives the bytes but they are not cached.
    if (scope.stillSame())
        m_pdf = bytes;
    co_return bytes;
}

QCoro::Task<> CheckoutReceiptState::build(std::shared_ptr<SharedBuild> build, Json data, QString paper)
{
    try {
        QCoro::Task<QByteArray> laying = receiptBytes(std::move(data), std::move(paper));
        QByteArray bytes = co_await std::move(laying);
        build->resolve(std::move(bytes));
    } catch (...) {
        // Passes the exception on to the waiting callers; in this unawaited task it would
        // otherwise reach nobody.
        build->reject(std::current_exception());
    }
}

QCoro::Task<> CheckoutReceiptState::showPdf()
{
    // m_busy is shared with perform(), so a preview and a print cannot be started over each other.
    if (m_busy || !m_data || m_closed || m_showingPdf)
        co_return;
    const RequestScope scope(m_api, nullptr, this);
    setBusy(true);
    bool failed = false;
    try {
        QCoro::Task<QByteArray> building = pdfBytes();
        co_await std::move(building);
    } catch (...) {
        failed = true;
    }
    if (!scope.stillSame())
        co_return;
    // The message or the flag is set directly, so that the one changed() from setBusy() shows it
    // together with the end of the busy state.
    if (failed)
        m_message = QString::fromUtf8(PreviewFailedText);
    else
        m_showingPdf = true;
    setBusy(false);
}

QCoro::Task<> CheckoutReceiptState::perform(Action action)
{
    if (m_busy || !m_data || m_closed)
        co_return;
    const RequestScope scope(m_api, nullptr, this);
    m_message.clear();
    setBusy(true);

    QString outcome;
    try {
        QCoro::Task<QByteArray> building = pdfBytes();
        QByteArray bytes = co_await std::move(building);
        // Needed before m_data is read again: close() may have emptied it while the PDF was laid
        // out.
        if (!scope.stillSame())
            co_return;
        QCoro::Task<QString> running =
            runReceiptAction(action, m_dialogParent, std::move(bytes), fileName(), *m_data, m_settings);
        QString said = co_await std::move(running);
        outcome = std::move(said);
    } catch (...) {
        // Covers a failed layout as well as a failed print, save or share.
        outcome = QString::fromUtf8(ActionFailedText);
    }
    if (!scope.stillSame())
        co_return;
    m_message = outcome;
    setBusy(false);
}
