#include "support/standin_engine.h"

#include <QUrl>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include "base/util/describe.h"

const QString NativeTestWorld::DeviceToken =
    QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");

StandinEngineSettings::StandinEngineSettings() : m_settings(NativeEngineSettings::defaults())
{
    // The defaults are kept except for the two folders and the test switches, which are cleared so
    // that each object starts without them.
    m_settings.hostFolder = QStringLiteral(TAVOLY_BUNDLE_DIR);
    m_settings.dataFolder = m_data.path();
    clearSwitches();
    apply();
}

StandinEngineSettings::~StandinEngineSettings()
{
    NativeEngineSettings::install(std::nullopt);
}

void StandinEngineSettings::setSwitch(const QString &name, const QString &value)
{
    // The name is given without its prefix: "CONTROL" becomes TAVOLY_ENGINE_TEST_CONTROL. Setting
    // the same name again replaces the value.
    m_settings.environment.insert(QStringLiteral("TAVOLY_ENGINE_TEST_") + name, value);
    apply();
}

void StandinEngineSettings::clearSwitches()
{
    // keys() returns a separate list, so removing entries does not disturb the loop. Variables
    // without the test prefix stay.
    for (const QString &key : m_settings.environment.keys()) {
        if (key.startsWith(QLatin1String("TAVOLY_ENGINE_TEST_")))
            m_settings.environment.remove(key);
    }
    apply();
}

void StandinEngineSettings::apply()
{
    NativeEngineSettings::install(m_settings);
}

NativeTestWorld::NativeTestWorld()
{
    // A fixed key of 32 equal bytes, in Base64 as 44 characters, so bridges started from one world
    // share the same journal key.
    journalKey = QString::fromLatin1(QByteArray(32, '\x07').toBase64());
}

NativeTestWorld::~NativeTestWorld() = default;

bool NativeTestWorld::start(const QString &username, const QString &password)
{
    // Kept because later calls sign in again by themselves.
    m_username = username;
    m_password = password;
    if (!platform.start()) {
        m_error = platform.errorText();
        return false;
    }
    // The Api must exist before signInAgain(), which hands it the access token.
    api = std::make_unique<Api>(platform.baseUrl());
    if (!signInAgain())
        return false;
    businessId = platform.businessId(json::textAt(platform.signIn(username, password), "access"),
                                     QString::fromLatin1(StandinPlatform::sampleShopName));
    if (businessId.isEmpty()) {
        m_error = QStringLiteral("The sample shop is missing.");
        return false;
    }
    // Both calls need the steps above: the business id has been found, and the Api is signed in.
    api->select(businessId);
    api->registerToken(DeviceToken);
    return true;
}

bool NativeTestWorld::signInAgain()
{
    const Json tokens = platform.signIn(m_username, m_password);
    if (!tokens.is_object()) {
        m_error = QStringLiteral("The sign-in was refused.");
        return false;
    }
    // Only the Api's token is replaced; its chosen business and registered device token are not
    // set again here.
    api->authenticate(json::textAt(tokens, "access"));
    const StandinPlatform::Reply me = platform.request(
        "GET", QStringLiteral("/api/me/"), Json(), StandinPlatform::authHeaders(json::textAt(tokens, "access")));
    userId = json::at(me.json, "id").get<qint64>();
    return true;
}

TaskOutcome<std::shared_ptr<NativeBridge>> NativeTestWorld::startBridge()
{
    // Passes on the ids as they stand, so before start() the business id is empty and the user id
    // is 0.
    return outcomeOf(createNativeBridge(businessId, journalKey, platform.baseUrl(), DeviceToken, userId));
}

std::shared_ptr<NativeBridge> NativeTestWorld::createBridge()
{
    TaskOutcome<std::shared_ptr<NativeBridge>> outcome = startBridge();
    if (!outcome.succeeded()) {
        m_error = describe(outcome.failure);
        return nullptr;
    }
    return *outcome.value;
}

std::shared_ptr<NativeBridge> NativeTestWorld::activatedBridge()
{
    std::shared_ptr<NativeBridge> bridge = createBridge();
    if (!bridge)
        return nullptr;
    const auto activation = outcomeOf(bridge->activate(api->client()));
    if (!activation.succeeded()) {
        m_error = describe(activation.failure);
        // A bridge that could not be activated is closed here, since the caller gets null and has
        // no other way to stop its engine.
        close(bridge);
        return nullptr;
    }
    return bridge;
}

void NativeTestWorld::close(const std::shared_ptr<NativeBridge> &bridge)
{
    // A null bridge is accepted. The outcome is dropped, so an error while closing goes
    // unreported.
    if (bridge)
        outcomeOf(bridge->close());
}

NativeBridge::RenewGrant NativeTestWorld::renewGrant()
{
    // The callback holds a plain pointer to the Api. It must not be used after this world is gone,
    // or after another start(), which replaces the Api.
    Api *cloud = api.get();
    return [cloud]() -> QCoro::Task<Json> {
        return cloud->remotePost(QStringLiteral("/api/native/grant/"), Json::object());
    };
}

Json NativeTestWorld::firstStockRow()
{
    // A new sign-in for each call, so the request does not depend on the age of the Api's token.
    const Json tokens = platform.signIn(m_username, m_password);
    const StandinPlatform::Reply reply = platform.request(
        "GET", QStringLiteral("/api/stock/?page_size=1"), Json(),
        StandinPlatform::authHeaders(json::textAt(tokens, "access"), businessId));
    const Json &results = json::at(reply.json, "results");
    // An empty or unexpected answer gives null, which callers should check before reading fields.
    return results.is_array() && !results.empty() ? results.front() : Json();
}

StandinPlatform::Reply NativeTestWorld::postSaleToEngine(const NativeBridge &bridge, const QString &saleId,
                                                         const QString &quantity, const QString &requestId)
{
    // The shop needs at least one stock row, as product and branch are both taken from it. The
    // total is "100.00" whatever the quantity, and the receipt number uses the first eight
    // characters of the id: "0b7c9f1e-2a44" gives "R-0b7c9f1e".
    const Json stock = firstStockRow();
    Json line = Json::object();
    line["product"] = stock["product"];
    line["quantity"] = json::toStd(quantity);
    Json sale = Json::object();
    sale["id"] = json::toStd(saleId);
    sale["branch"] = stock["branch"];
    sale["receipt"] = json::toStd(QStringLiteral("R-") + saleId.left(8));
    sale["total"] = "100.00";
    sale["lines"] = Json::array({line});
    StandinPlatform::Headers headers{{"X-Native-Local", bridge.localSecret().toUtf8()}};
    // With an empty request id the header is left out altogether, not sent blank.
    if (!requestId.isEmpty())
        headers.append({"X-Native-Request", requestId.toUtf8()});
    return platform.request("POST", bridge.engineUrl() + QStringLiteral("/api/sales/"), sale, headers);
}

StandinPlatform::Reply NativeTestWorld::getFromEngine(const NativeBridge &bridge, const QString &path)
{
    return platform.request("GET", bridge.engineUrl() + path, Json(),
                            {{"X-Native-Local", bridge.localSecret().toUtf8()}});
}

StandinPlatform::Reply NativeTestWorld::controlGet(const NativeBridge &bridge, const QString &path)
{
    return getFromEngine(bridge, path);
}

bool NativeTestWorld::setEngineFault(const NativeBridge &bridge, const QString &method, const QString &path,
                                     const QString &fault, Json options)
{
    // options is the function's own copy, so the caller's object is unchanged. These three keys
    // overwrite any of the same name in it.
    options["path"] = json::toStd(path);
    options["method"] = json::toStd(method);
    options["fault"] = json::toStd(fault);
    const StandinPlatform::Reply reply =
        platform.request("POST", bridge.engineUrl() + QStringLiteral("/__control/faults"), options);
    return reply.status == 201;
}

Json NativeTestWorld::engineRequests(const NativeBridge &bridge, const QString &path)
{
    // The path is encoded whole, so "/api/stock/?a=1" travels as "%2Fapi%2Fstock%2F%3Fa%3D1" and
    // its own marks do not split the query.
    return platform
        .request("GET", bridge.engineUrl() + QStringLiteral("/__control/requests?path=")
                            + QString::fromUtf8(QUrl::toPercentEncoding(path)))
        .json;
}

QByteArray NativeTestWorld::downloadSnapshot()
{
    const Json tokens = platform.signIn(m_username, m_password);
    StandinPlatform::Headers headers = StandinPlatform::authHeaders(json::textAt(tokens, "access"), businessId);
    // The device token is sent along with the user's sign-in. Only the body is returned, so a
    // refusal shows up as unexpected content and not as a status.
    headers.append({"X-Device-Token", DeviceToken.toUtf8()});
    return platform.request("GET", QStringLiteral("/api/native/snapshot/"), Json(), headers).body;
}
