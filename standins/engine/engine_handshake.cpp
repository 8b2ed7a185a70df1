/*
 * Reads the engine's start-up data from a JSON line and its test switches from the environment.
 * Parsing stops at the first bad field with an error text saying what was expected. Fields that
 * need converting wait in local variables until every check has passed, but the state folder,
 * business and cloud address are written on the way, so after a false result the handshake may be
 * partly filled and must not be used.
 */
#include "engine_handshake.h"

#include <QUrl>

namespace {

// A missing key, a value of another type and an empty string all fail alike and leave value
// untouched. The type is tested before get_ref, which throws on a mismatch.
bool textField(const Json &object, const char *key, QString &value, QString &error)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string() || found->get_ref<const std::string &>().empty()) {
        error = QStringLiteral("handshake: \"%1\" must be a non-empty text").arg(QLatin1String(key));
        return false;
    }
    value = json_value::text(*found);
    return true;
}

}  // namespace

bool EngineHandshake::parse(const QByteArray &line, EngineHandshake &handshake, QString &error)
{
    // The last argument turns exceptions off: broken JSON yields a discarded value, which fails
    // the object test just as valid JSON like [1] does.
    const Json object = Json::parse(line.constBegin(), line.constEnd(), nullptr, false);
    if (!object.is_object()) {
        error = QStringLiteral("handshake: not a JSON object");
        return false;
    }
    QString publicKey;
    QString deviceToken;
    QString localSecret;
    QString journalKey;
    // Evaluation stops at the first failure, so the error names the first bad field in this order.
    if (!textField(object, "state", handshake.stateFolder, error)
        || !textField(object, "public_key", publicKey, error)
        || !textField(object, "business", handshake.business, error)
        || !textField(object, "device_token", deviceToken, error)
        || !textField(object, "local_secret", localSecret, error)
        || !textField(object, "journal_key", journalKey, error))
        return false;
    const auto user = object.find("user");
    // 7 passes; 7.0 and "7" do not.
    if (user == object.end() || !user->is_number_integer()) {
        error = QStringLiteral("handshake: \"user\" must be a whole number");
        return false;
    }
    // The abort option refuses stray characters instead of skipping them. The decoded bytes serve
    // only to check the length; the handshake keeps the Base64 text.
    const auto key = QByteArray::fromBase64Encoding(journalKey.toLatin1(),
                                                    QByteArray::AbortOnBase64DecodingErrors);
    if (!key || key.decoded.size() != 32) {
        error = QStringLiteral("handshake: \"journal_key\" must be the Base64 text of 32 bytes");
        return false;
    }
    // Cleared first so that a reused handshake keeps no old address. The key may be absent, but
    // when present it must hold a usable address: "" is refused.
    handshake.cloud.clear();
    if (object.contains("cloud")) {
        if (!textField(object, "cloud", handshake.cloud, error))
            return false;
        const QUrl cloud(handshake.cloud, QUrl::StrictMode);
        // Text without a scheme, such as "example.com", parses as a path and fails for lack of a
        // host.
        if (!cloud.isValid() || cloud.host().isEmpty()
            || (cloud.scheme() != QLatin1String("http") && cloud.scheme() != QLatin1String("https"))) {
            error = QStringLiteral("handshake: \"cloud\" must be an http or https address");
            return false;
        }
    }
    handshake.user = user->get<qint64>();
    handshake.publicKey = publicKey.toLatin1();
    handshake.deviceToken = deviceToken.toUtf8();
    handshake.localSecret = localSecret.toUtf8();
    handshake.journalKey = journalKey.toLatin1();
    handshake.keys.clear();
    // Collects names only, including ones not read above; the values, secrets among them, stay out
    // of the list.
    for (const auto &[name, value] : object.items())
        handshake.keys.append(QString::fromStdString(name));
    return true;
}

// Switches tested with IsSet are on for any value, even "0". The plain integer ones read as 0 when
// unset or not a number.
EngineTestSwitches EngineTestSwitches::fromEnvironment()
{
    EngineTestSwitches switches;
    switches.handshakeDelayMs = qEnvironmentVariableIntValue("TAVOLY_ENGINE_TEST_HANDSHAKE_DELAY_MS");
    switches.port = qgetenv("TAVOLY_ENGINE_TEST_PORT");
    // Read only when set, because an unset variable would read as 0 and replace the default of -1.
    if (qEnvironmentVariableIsSet("TAVOLY_ENGINE_TEST_EXIT_WITH_STDERR"))
        switches.exitWithStderrLines = qEnvironmentVariableIntValue("TAVOLY_ENGINE_TEST_EXIT_WITH_STDERR");
    switches.stderrWidth = qEnvironmentVariableIntValue("TAVOLY_ENGINE_TEST_STDERR_WIDTH");
    switches.banner = qEnvironmentVariableIsSet("TAVOLY_ENGINE_TEST_BANNER");
    switches.closeStdout = qgetenv("TAVOLY_ENGINE_TEST_CLOSE_STDOUT");
    switches.ignoreStdinClose = qEnvironmentVariableIsSet("TAVOLY_ENGINE_TEST_IGNORE_STDIN_CLOSE");
    switches.keepAcked = qEnvironmentVariableIsSet("TAVOLY_ENGINE_TEST_KEEP_ACKED");
    switches.control = qEnvironmentVariableIsSet("TAVOLY_ENGINE_TEST_CONTROL");
    switches.echoHandshake = qEnvironmentVariableIsSet("TAVOLY_ENGINE_TEST_ECHO_HANDSHAKE");
    if (qEnvironmentVariableIsSet("TAVOLY_ENGINE_TEST_PAGE_SIZE")) {
        bool ok = false;
        switches.pageSize = qEnvironmentVariableIntValue("TAVOLY_ENGINE_TEST_PAGE_SIZE", &ok);
        // Text such as "ten" becomes 0, which is outside the accepted range, rather than quietly
        // leaving the default in place.
        if (!ok)
            switches.pageSize = 0;
    }
    return switches;
}
