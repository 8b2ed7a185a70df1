#include "support/gui/till_fixture.h"

#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include "gui/checkout/checkout_page.h"
#include "base/net/api.h"
#include "gui/kit/apply_theme.h"
#include "base/util/decimal.h"
#include "base/util/describe.h"
#include "base/store/local_store.h"
#include "base/engine/native_bridge.h"
#include "base/session/session.h"
#include "support/http_test_task.h"

TillFixture::TillFixture() : m_session(std::make_unique<SessionFixture>())
{
    // The handler is set for the whole program, not for one page, so the fixture built last gets
    // the receipts. It ends at once with co_return, so a caller awaiting the dialog carries on
    // without anyone closing it.
    receipt_dialog_seam::setHandler([this](QWidget *, const ReceiptRequest &request) -> QCoro::Task<> {
        receipts.append(request);
        co_return;
    });
}

TillFixture::~TillFixture()
{
    // The page goes first because it was given a pointer to the Session, then the handler because
    // it captures this. The Session is destroyed before the engine settings it ran with.
    closeTill();
    receipt_dialog_seam::setHandler({});
    m_session.reset();
    m_engine.reset();
}

bool TillFixture::start(const QString &username, const QString &password, const QString &business)
{
    if (!m_session->start()) {
        m_failure = m_session->errorText();
        return false;
    }
    if (!m_session->signIn(username, password) || !m_session->openBusiness(business)) {
        m_failure = m_session->failure();
        return false;
    }
    return signInToPlatform(username, password, business);
}

bool TillFixture::startWithEngine(bool control, const QString &username, const QString &password,
                                  const QString &business)
{
    // The settings have to be in place before the business is chosen below, since that choice
    // starts the engine.
    m_engine = std::make_unique<StandinEngineSettings>();
    if (control)
        m_engine->setSwitch(QStringLiteral("CONTROL"));
    if (!m_session->start()) {
        m_failure = m_session->errorText();
        return false;
    }
    if (!m_session->signIn(username, password)) {
        m_failure = m_session->failure();
        return false;
    }
    auto outcome = outcomeOf(session().choose(m_session->business(business)));
    // Choosing can end without an exception and still leave the Session off the engine, so its
    // attention text and the active engine are checked as well. The fixed text serves when neither
    // a failure nor an attention text explains it.
    if (outcome.failure || session().attention() || !session().localEngineActive()) {
        m_failure = outcome.failure ? describe(outcome.failure)
                                    : session().attention().value_or(QStringLiteral("The engine is not attached."));
        return false;
    }
    return signInToPlatform(username, password, business);
}

bool TillFixture::signInToPlatform(const QString &username, const QString &password, const QString &business)
{
    // The credentials are kept because cloud() may have to sign in again long after the start.
    m_username = username;
    m_password = password;
    m_business = business;
    if (!renewPlatformSignIn())
        return false;
    // This snapshot is what reset() restores, so it is taken before a test can change the
    // business, branch or device.
    m_startBusiness = session().selected().value_or(Json());
    m_startBranch = session().branch();
    m_startDevice = session().device();
    // The sample business comes with sales of its own; tests look at the ones made since.
    m_earlierSales.clear();
    for (const Json &sale : cloudList(QStringLiteral("/api/sales/")))
        m_earlierSales.insert(json::textAt(sale, "id"));
    return true;
}

bool TillFixture::renewPlatformSignIn()
{
    const Json tokens = platform().signIn(m_username, m_password);
    m_access = json::textAt(tokens, "access");
    m_businessId = platform().businessId(m_access, m_business);
    // An empty business id means the sign-in is of no use, as cloud() sends the id with each
    // request.
    return !m_businessId.isEmpty();
}

bool TillFixture::reset()
{
    closeTill();
    receipts.clear();
    billedCount = 0;
    // A function that switched the business (or closed it) leaves it chosen again.
    if (!session().selected() || json::textAt(*session().selected(), "id") != json::textAt(m_startBusiness, "id"))
        SessionFixture::selectBusiness(session(), m_startBusiness);
    // Faults go before the platform calls below; one left by the last test could otherwise make
    // closing the shifts or listing the sales fail.
    if (!platform().clearFaults() || !platform().clearRequests()) {
        m_failure = QStringLiteral("The stand-in platform's faults and requests could not be cleared.");
        return false;
    }
    if (m_engine && session().bridge())
        clearEngineFaults();
    for (const Json &shift : cloudList(QStringLiteral("/api/shifts/?user=") + session().userId())) {
        if (!json::at(shift, "closed_at").is_null())
            continue;
        Json closing = Json::object();
        // Whether a shift is open is judged by closed_at being null, so the time only has to be
        // set; its value plays no part in the check above.
        closing["closed_at"] = "2000-01-01T00:00:00Z";
        const StandinPlatform::Reply reply =
            cloud("PATCH", QStringLiteral("/api/shifts/") + json::textAt(shift, "id") + u'/', closing);
        if (reply.status != 200) {
            m_failure = QStringLiteral("A shift could not be closed: ") + QString::fromUtf8(reply.body);
            return false;
        }
    }
    const auto pending = outcomeOf(session().local().pending(session().scope()));
    for (const OutboxRow &row : pending.value.value_or(QList<OutboxRow>())) {
        if (!outcomeOf(session().local().deleteOutboxRow(row.id)).succeeded()) {
            m_failure = QStringLiteral("The offline outbox could not be emptied.");
            return false;
        }
    }
    m_earlierSales.clear();
    for (const Json &sale : cloudList(QStringLiteral("/api/sales/")))
        m_earlierSales.insert(json::textAt(sale, "id"));
    session().setBranch(m_startBranch);
    session().setDevice(m_startDevice);
    // The reload comes last, so the Session does not go on holding a shift that was closed above.
    return refresh();
}

bool TillFixture::setEngineFault(const QString &method, const QString &path, const QString &fault, Json options)
{
    if (!session().bridge())
        return false;
    // options is the function's own copy. These three keys replace any the caller put in, while
    // its other entries go to the engine as given.
    options["path"] = json::toStd(path);
    options["method"] = json::toStd(method);
    options["fault"] = json::toStd(fault);
    const StandinPlatform::Reply reply = platform().request(
        "POST", session().bridge()->engineUrl() + QStringLiteral("/__control/faults"), options);
    return reply.status == 201;
}

bool TillFixture::clearEngineFaults()
{
    if (!session().bridge())
        return false;
    const StandinPlatform::Reply reply =
        platform().request("DELETE", session().bridge()->engineUrl() + QStringLiteral("/__control/faults"));
    return reply.status >= 200 && reply.status < 300;
}

bool TillFixture::killEngine()
{
    NativeBridge *bridge = session().bridge();
    if (!bridge)
        return false;
    // The reply is ignored because the process may be gone before it answers. What counts is that
    // the bridge sees it stopped within five seconds.
    platform().request("POST", bridge->engineUrl() + QStringLiteral("/__control/exit"), Json::object(), {}, 2000);
    return QTest::qWaitFor([bridge] { return !bridge->running(); }, 5000);
}

QList<Json> TillFixture::postedSales()
{
    QList<Json> bodies;
    for (const Json &entry : platform().requests(QStringLiteral("/api/sales/"))) {
        // Reads of the same path can be in the log too, so entries of other methods are left out.
        if (json::textAt(entry, "method") == QLatin1String("POST"))
            bodies.append(json::at(entry, "body"));
    }
    return bodies;
}

QList<Json> TillFixture::outbox()
{
    QList<Json> payloads;
    auto outcome = outcomeOf(session().local().pending(session().scope()));
    for (const OutboxRow &row : outcome.value.value_or(QList<OutboxRow>()))
        payloads.append(row.payload);
    return payloads;
}

// Sends with the stored token and, on a 401, signs in again and repeats the request once. A second
// 401 goes back to the caller like any other status, so callers check the status themselves.
StandinPlatform::Reply TillFixture::cloud(const QByteArray &method, const QString &path, const Json &body)
{
    StandinPlatform::Reply reply = platform().request(method, path, body, StandinPlatform::authHeaders(m_access, m_businessId));
    // A test that moved the platform's clock on has outlived the fixture's own sign-in.
    if (reply.status == 401 && renewPlatformSignIn())
        reply = platform().request(method, path, body, StandinPlatform::authHeaders(m_access, m_businessId));
    return reply;
}

Json TillFixture::cloudList(const QString &path)
{
    Json all = Json::array();
    QString next = path;
    // Follows "next" from page to page until it is empty: with three pages it is set twice and
    // empty on the third, which makes three requests. A bare array has no "next" and ends the loop
    // after one.
    while (!next.isEmpty()) {
        const StandinPlatform::Reply reply = cloud("GET", next);
        const Json &page = reply.json;
        const Json &results = page.is_array() ? page : json::at(page, "results");
        for (const Json &record : results)
            all.push_back(record);
        next = page.is_object() ? json::textAt(page, "next") : QString();
    }
    return all;
}

QString TillFixture::cloudStock(const QString &productId, const QString &branchId)
{
    const Json rows = cloudList(QStringLiteral("/api/stock/?product=%1&branch=%2").arg(productId, branchId));
    // No stock row gives an empty text, which a test can tell from a row whose quantity is "0".
    return rows.empty() ? QString() : json::textAt(rows.front(), "quantity");
}

Json TillFixture::cloudSales()
{
    Json made = Json::array();
    for (const Json &sale : cloudList(QStringLiteral("/api/sales/"))) {
        if (!m_earlierSales.contains(json::textAt(sale, "id")))
            made.push_back(sale);
    }
    return made;
}

bool TillFixture::refresh()
{
    auto outcome = outcomeOf(session().refresh());
    if (outcome.failure) {
        m_failure = describe(outcome.failure);
        return false;
    }
    return true;
}

bool TillFixture::openShift()
{
    Json body = Json::object();
    body["branch"] = json::toStd(session().branch().value_or(QString()));
    body["opening_cash"] = "0";
    const StandinPlatform::Reply reply = cloud("POST", QStringLiteral("/api/shifts/"), body);
    if (reply.status != 201) {
        m_failure = QString::fromUtf8(reply.body);
        return false;
    }
    // A shift made on the platform is not enough, as openTill() copies the shift id from the
    // Session. Call this before openTill(), or the page's context lacks the shift.
    return refresh() && session().shift().has_value();
}

bool TillFixture::useModules(const QStringList &modules)
{
    Json list = Json::array();
    for (const QString &module : modules)
        list.push_back(json::toStd(module));
    Json workspace = Json::object();
    workspace["modules"] = list;
    Json options = Json::object();
    options["status"] = 200;
    options["body"] = workspace;
    // The modules are put in place by a fault that answers the workspace request with status 200
    // and this body. All earlier faults are dropped first, so a test sets its own faults after
    // this call; reset() removes this one as well.
    platform().clearFaults();
    if (!platform().setFault(QStringLiteral("GET"), QStringLiteral("/api/industry/workspace/"),
                             QStringLiteral("status"), options)) {
        m_failure = platform().errorText();
        return false;
    }
    return refresh();
}

CheckoutPage *TillFixture::openTill(std::optional<Json> document, QSize size)
{
    closeTill();
    m_window = std::make_unique<QWidget>();
    applyTheme(m_window.get(), currentWorkspaceTheme());
    auto *layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    PageContext context;
    context.session = &session();
    context.api = session().api();
    context.role = session().role();
    context.userId = session().userId();
    context.shiftId = session().shift();
    context.document = std::move(document);
    context.describe = describeFunction();
    context.onBilled = [this] { ++billedCount; };
    // The window is the page's parent and owns it. The context holds the role, branch-independent
    // user id and shift as they are now, so later Session changes do not alter those copies.
    m_page = new CheckoutPage(context, m_window.get());
    layout->addWidget(m_page);
    m_window->resize(size);
    m_window->show();
    m_window->activateWindow();
    // The till's keys work only in the active window.
    if (!QTest::qWaitForWindowActive(m_window.get()))
        qWarning("The till window did not become active; its keys may not reach it.");
    return m_page;
}

void TillFixture::closeTill()
{
    // The page is deleted with its window, so the plain pointer is cleared to keep till() from
    // returning a dead page. Calling this with no till open does nothing.
    m_page = nullptr;
    m_window.reset();
}

Json TillFixture::stockedGoods(int minimum, std::optional<bool> bargainable, int skip)
{
    const QString branch = session().branch().value_or(QString());
    for (const Json &product : session().products().toJson()) {
        // Only a flag that is exactly true rules a product out, so a null or false one passes.
        if (json::textAt(product, "item_kind") != QLatin1String("goods") || json::at(product, "archived") == Json(true)
            || json::at(product, "serial_tracking") == Json(true) || !json::at(product, "sale_units").empty())
            continue;
        if (bargainable && (json::at(product, "bargainable") == Json(true)) != *bargainable)
            continue;
        const QString id = json::textAt(product, "id");
        bool stocked = false;
        for (const Json &row : session().stock().toJson()) {
            if (json::textAt(row, "product") == id && json::textAt(row, "branch") == branch) {
                // The first row for this product and branch decides; further rows are not added
                // up.
                stocked = Decimal::fromJson(json::at(row, "quantity")) >= Decimal(minimum);
                break;
            }
        }
        // skip goes down only for products that passed every test. With skip 1 and A and B
        // suitable, A takes it from 1 to 0 and B is returned. When none is left the result is a
        // null Json.
        if (stocked && skip-- == 0)
            return product;
    }
    return Json();
}

Json TillFixture::productOfKind(const QString &kind, int skip)
{
    for (const Json &product : session().products().toJson()) {
        // The skip test stands last so that products of another kind and archived ones do not use
        // it up.
        if (json::textAt(product, "item_kind") == kind && json::at(product, "archived") != Json(true) && skip-- == 0)
            return product;
    }
    return Json();
}
