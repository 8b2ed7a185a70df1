#include <QCryptographicHash>
#include <QTest>

#include "support/standin_platform.h"

// Sign-in, token renewal, the signed-in user, password reset and the credential checks of the
// stand-in platform, with the exact texts the application shows.
class PlatformSignInTest : public QObject {
    Q_OBJECT
private:
    StandinPlatform m_platform;

    // Posts without an Authorization header, as the sign-in, renewal and reset paths are used by
    // someone who has no valid access token.
    StandinPlatform::Reply postJson(const char *path, const Json &body)
    {
        return m_platform.request("POST", QString::fromLatin1(path), body);
    }
    // Names no business, because this answer is where a client learns which businesses the user
    // has. Extra headers go after the authorization ones.
    StandinPlatform::Reply me(const QString &access, const StandinPlatform::Headers &extra = {})
    {
        return m_platform.request("GET", QStringLiteral("/api/me/"), Json(),
                                  StandinPlatform::authHeaders(access) + extra);
    }
    static QString text(const Json &value, const char *key) { return json::textAt(value, key); }

private Q_SLOTS:
    void initTestCase() { QVERIFY2(m_platform.start(), qPrintable(m_platform.errorText())); }

    void signInAnswersATokenPair_data()
    {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        QTest::newRow("administrator") << StandinPlatform::adminUsername << StandinPlatform::adminPassword;
        QTest::newRow("employee") << StandinPlatform::cashierUsername << StandinPlatform::cashierPassword;
        // Blanks are dropped from the name but not from the password: the row "password with a
        // blank" further down is refused.
        QTest::newRow("blanks around the name") << QStringLiteral(" admin ") << StandinPlatform::adminPassword;
    }
    void signInAnswersATokenPair()
    {
        QFETCH(QString, username);
        QFETCH(QString, password);
        const auto reply = postJson("/api/auth/token/", Json{{"username", json::toStd(username)},
                                                             {"password", json::toStd(password)}});
        QCOMPARE(reply.status, 200);
        QVERIFY(reply.json.is_object());
        // With exactly two members, and both names found below, nothing else can be in the answer.
        QCOMPARE(reply.json.size(), std::size_t(2));
        QCOMPARE(reply.json.begin().key(), std::string("access"));
        QVERIFY(!text(reply.json, "access").isEmpty());
        QVERIFY(!text(reply.json, "refresh").isEmpty());
        QVERIFY(text(reply.json, "access") != text(reply.json, "refresh"));
        // Using the access token at once shows that it really opens a protected path and is not
        // just a text that is filled in.
        QCOMPARE(me(text(reply.json, "access")).status, 200);
    }

    // The bodies are raw bytes, so that an empty body or one of the wrong type can be sent just as
    // it stands. Faults in the form of the request give 400, and credentials that do not match
    // give 401.
    void signInRefusalsNameTheProblem_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        // A wrong password and an unknown user share this text, so the answer does not tell
        // whether the name exists.
        const QByteArray wrong = R"({"detail":"No active account found with the given credentials"})";
        QTest::newRow("wrong password") << QByteArray(R"({"username":"admin","password":"admin1234"})") << 401 << wrong;
        QTest::newRow("unknown user") << QByteArray(R"({"username":"ghost","password":"admin123"})") << 401 << wrong;
        // User names are compared with regard to case, so "Admin" is not "admin".
        QTest::newRow("name in other case") << QByteArray(R"({"username":"Admin","password":"admin123"})") << 401 << wrong;
        QTest::newRow("password with a blank") << QByteArray(R"({"username":"admin","password":"admin123 "})") << 401 << wrong;
        QTest::newRow("both missing") << QByteArray("{}") << 400
                                      << QByteArray(R"({"username":["This field is required."],"password":["This field is required."]})");
        // A body of no bytes is treated like an empty object: both fields are reported as missing,
        // not as a parse error.
        QTest::newRow("empty body") << QByteArray() << 400
                                    << QByteArray(R"({"username":["This field is required."],"password":["This field is required."]})");
        // Two blanks count as a blank name once they are trimmed. Only the name is reported,
        // although "x" is no valid password either, because the fields are checked before the
        // credentials.
        QTest::newRow("blank name") << QByteArray(R"({"username":"  ","password":"x"})") << 400
                                    << QByteArray(R"({"username":["This field may not be blank."]})");
        // The number 123 is not turned into text, and the fault is listed under its own field.
        QTest::newRow("password not text") << QByteArray(R"({"username":"admin","password":123})") << 400
                                           << QByteArray(R"({"password":["Not a valid string."]})");
        // A list has no fields to blame, so the problem goes under non_field_errors.
        QTest::newRow("list body") << QByteArray("[]") << 400
                                   << QByteArray(R"({"non_field_errors":["Invalid data. Expected a dictionary, but got list."]})");
    }
    void signInRefusalsNameTheProblem()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        // The body goes out unchanged, so the content type has to be given by hand.
        const auto reply = m_platform.requestRaw("POST", QStringLiteral("/api/auth/token/"), body,
                                                 {{"Content-Type", "application/json"}});
        QCOMPARE(reply.status, status);
        // The comparison covers every byte, so the order of the keys and the spacing count as well
        // as the words.
        QCOMPARE(reply.body, answer);
        if (status == 401)
            QCOMPARE(reply.header("WWW-Authenticate"), QByteArray("Bearer realm=\"api\""));
    }

    // The body breaks off after a comma and has no closing brace. Only the start of the message is
    // compared, which leaves the parser's own description of the place open.
    void badJsonIsRefusedWithTheParseError()
    {
        const auto reply = m_platform.requestRaw("POST", QStringLiteral("/api/auth/token/"),
                                                 QByteArray(R"({"username": "admin",)"),
                                                 {{"Content-Type", "application/json"}});
        QCOMPARE(reply.status, 400);
        QVERIFY2(text(reply.json, "detail").startsWith(QStringLiteral("JSON parse error - ")), reply.body.constData());
    }

    // Each renewal hands out a new pair and uses up the refresh token it was given. The test
    // therefore sends the first token twice, expecting 200 and then 401, and afterwards spends the
    // new one.
    void refreshRotatesAndTheSpentTokenIsRefused()
    {
        const Json first = m_platform.signIn(StandinPlatform::adminUsername, StandinPlatform::adminPassword);
        QVERIFY(first.is_object());

        // Passes the token on as the Json value received, without a detour through QString.
        const auto renewed = postJson("/api/auth/refresh/", Json{{"refresh", first.at("refresh")}});
        QCOMPARE(renewed.status, 200);
        QVERIFY(text(renewed.json, "refresh") != text(first, "refresh"));
        QVERIFY(text(renewed.json, "access") != text(first, "access"));
        QCOMPARE(me(text(renewed.json, "access")).status, 200);

        const auto reused = postJson("/api/auth/refresh/", Json{{"refresh", first.at("refresh")}});
        QCOMPARE(reused.status, 401);
        QCOMPARE(reused.body, QByteArray(R"({"detail":"Token is invalid or expired"})"));

        // The new refresh token works once in its turn.
        QCOMPARE(postJson("/api/auth/refresh/", Json{{"refresh", renewed.json.at("refresh")}}).status, 200);
    }

    // A missing field is a fault of form and gives 400. A token the platform does not know gives
    // 401 with the same text as one already spent.
    void refreshRefusals_data()
    {
        QTest::addColumn<Json>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("missing") << Json::object() << 400 << QByteArray(R"({"refresh":["This field is required."]})");
        QTest::newRow("unknown") << Json{{"refresh", "not-a-token"}} << 401
                                 << QByteArray(R"({"detail":"Token is invalid or expired"})");
    }
    void refreshRefusals()
    {
        QFETCH(Json, body);
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        const auto reply = postJson("/api/auth/refresh/", body);
        QCOMPARE(reply.status, status);
        QCOMPARE(reply.body, answer);
    }

    // The two default rows place the lifetime between 299 and 301 seconds; what happens at exactly
    // 300 is not tested. The rows with a lifetime of 1 s show that the argument takes effect.
    void accessTokenExpires_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("advanceSeconds");
        QTest::addColumn<int>("status");
        QTest::newRow("1 s, fresh") << QStringList{"--access-ttl", "1"} << 0 << 200;
        QTest::newRow("1 s, 2 s later") << QStringList{"--access-ttl", "1"} << 2 << 401;
        QTest::newRow("default, 299 s later") << QStringList{} << 299 << 200;
        QTest::newRow("default, 301 s later") << QStringList{} << 301 << 401;
    }
    // Every row starts its own platform, because the lifetime is set at the start and moving the
    // shared clock would age the tokens of other tests.
    void accessTokenExpires()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, advanceSeconds);
        QFETCH(int, status);
        StandinPlatform platform(arguments);
        QVERIFY2(platform.start(), qPrintable(platform.errorText()));
        const Json tokens = platform.signIn(StandinPlatform::adminUsername, StandinPlatform::adminPassword);
        QVERIFY(tokens.is_object());
        // Moving the platform's clock stands in for waiting, so the row for 301 s does not take
        // five minutes. An advance of 0 leaves the token fresh.
        QVERIFY(platform.advanceClock(advanceSeconds));

        const auto reply = platform.request("GET", QStringLiteral("/api/me/"), Json(),
                                            StandinPlatform::authHeaders(text(tokens, "access")));
        QCOMPARE(reply.status, status);
        if (status == 401) {
            QCOMPARE(reply.body, QByteArray(R"({"detail":"Given token not valid for any token type"})"));
            // The refresh token outlives the access token and brings a working one.
            const auto renewed = platform.request("POST", QStringLiteral("/api/auth/refresh/"),
                                                  Json{{"refresh", tokens.at("refresh")}});
            QCOMPARE(renewed.status, 200);
            // The renewed access token was issued after the clock had moved, so its lifetime
            // counts from the later time and it must be accepted.
            QCOMPARE(platform.request("GET", QStringLiteral("/api/me/"), Json(),
                                      StandinPlatform::authHeaders(text(renewed.json, "access")))
                         .status,
                     200);
        }
    }

    // The two lists run in parallel: the role at one position belongs to the business at the same
    // position. Both are compared in order, so the order of the answer matters too.
    void meListsTheUsersBusinessesWithRoles_data()
    {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QStringList>("businesses");
        QTest::addColumn<QStringList>("roles");
        QTest::newRow("admin") << StandinPlatform::adminUsername << StandinPlatform::adminPassword
                               << QStringList{StandinPlatform::sampleShopName, StandinPlatform::cafeName}
                               << QStringList{"administrator", "administrator"};
        QTest::newRow("cashier") << StandinPlatform::cashierUsername << StandinPlatform::cashierPassword
                                 << QStringList{StandinPlatform::sampleShopName, StandinPlatform::cafeName}
                                 << QStringList{"employee", "employee"};
    }
    void meListsTheUsersBusinessesWithRoles()
    {
        QFETCH(QString, username);
        QFETCH(QString, password);
        QFETCH(QStringList, businesses);
        QFETCH(QStringList, roles);
        const Json tokens = m_platform.signIn(username, password);
        const auto reply = me(text(tokens, "access"));
        QCOMPARE(reply.status, 200);
        QVERIFY(reply.json.at("id").is_number_integer());
        QCOMPARE(text(reply.json, "username"), username);
        QStringList keys;
        // Collects the keys in the order in which they arrive. That order is part of the check: a
        // Json type that sorted its keys would put "businesses" first instead of "id".
        for (const auto &[key, value] : reply.json.items())
            keys << QString::fromStdString(key);
        QCOMPARE(keys, (QStringList{"id", "username", "email", "businesses"}));

        QStringList names;
        QStringList seenRoles;
        for (const Json &business : reply.json.at("businesses")) {
            QVERIFY(!text(business, "id").isEmpty());
            QCOMPARE(text(business, "currency"), QStringLiteral("KES"));
            names << text(business, "name");
            seenRoles << text(business, "role");
        }
        QCOMPARE(names, businesses);
        QCOMPARE(seenRoles, roles);
    }

    // The word "refresh" in the last row is a marker, not a header value. The test swaps it for a
    // real refresh token, which does not exist until someone has signed in.
    void credentialsAreChecked_data()
    {
        QTest::addColumn<QByteArray>("authorization");
        QTest::addColumn<QString>("detail");
        const QString notProvided = QStringLiteral("Authentication credentials were not provided.");
        const QString notValid = QStringLiteral("Given token not valid for any token type");
        QTest::newRow("no header") << QByteArray() << notProvided;
        // A scheme other than Bearer is treated as if no credentials had been sent, while a Bearer
        // header that lacks its token gets a message of its own.
        QTest::newRow("other scheme") << QByteArray("Token abc") << notProvided;
        QTest::newRow("bearer without token") << QByteArray("Bearer")
                                              << QStringLiteral("Authorization header must contain two space-delimited values");
        QTest::newRow("unknown token") << QByteArray("Bearer abc") << notValid;
        QTest::newRow("refresh token as access") << QByteArray("refresh") << notValid;
    }
    void credentialsAreChecked()
    {
        QFETCH(QByteArray, authorization);
        QFETCH(QString, detail);
        if (authorization == "refresh") {
            const Json tokens = m_platform.signIn(StandinPlatform::adminUsername, StandinPlatform::adminPassword);
            authorization = "Bearer " + text(tokens, "refresh").toUtf8();
        }
        StandinPlatform::Headers headers;
        // For the empty row the header is left out altogether, which is not the same as sending it
        // with an empty value.
        if (!authorization.isEmpty())
            headers.append(qMakePair(QByteArray("Authorization"), authorization));
        // The products path normally goes with a business, and none is named here. Getting the
        // same 401 on both paths shows that the credentials are judged first.
        for (const char *path : {"/api/me/", "/api/products/"}) {
            const auto reply = m_platform.request("GET", QString::fromLatin1(path), Json(), headers);
            QCOMPARE(reply.status, 401);
            QCOMPARE(text(reply.json, "detail"), detail);
        }
    }

    // Each refused row breaks one rule: 63 characters is one short, and 64 times "g" has the right
    // length but no hexadecimal digit. In the last row 32 + 1 + 31 also makes 64, so the blank
    // alone is the cause.
    void installationTokenIsCheckedAndNoted_data()
    {
        QTest::addColumn<QByteArray>("token");
        QTest::addColumn<int>("status");
        QTest::newRow("64 lower-case hex") << QByteArray(64, 'a') << 200;
        QTest::newRow("64 upper-case hex") << QByteArray("0123456789ABCDEF").repeated(4) << 200;
        QTest::newRow("too short") << QByteArray(63, 'a') << 400;
        QTest::newRow("not hex") << QByteArray(64, 'g') << 400;
        QTest::newRow("blank inside") << QByteArray(32, 'a') + " " + QByteArray(31, 'a') << 400;
    }
    void installationTokenIsCheckedAndNoted()
    {
        QFETCH(QByteArray, token);
        QFETCH(int, status);
        const Json tokens = m_platform.signIn(StandinPlatform::cashierUsername, StandinPlatform::cashierPassword);
        const QString shop = m_platform.businessId(text(tokens, "access"), StandinPlatform::sampleShopName);
        // Earlier rows and tests may already have left entries, so the refused rows are judged by
        // whether this number stays the same.
        const std::size_t notedBefore = m_platform.installations().size();

        const auto reply = m_platform.request(
            "GET", QStringLiteral("/api/branches/"), Json(),
            StandinPlatform::authHeaders(text(tokens, "access"), shop) + StandinPlatform::Headers{{"X-Device-Token", token}});
        QCOMPARE(reply.status, status);
        const Json noted = m_platform.installations();
        // A refused token must leave no entry behind. The row ends here, as there is no digest to
        // look for.
        if (status == 400) {
            QCOMPARE(reply.body,
                     QByteArray(R"({"detail":"The installation token (X-Device-Token) must be 64 hexadecimal characters."})"));
            QCOMPARE(noted.size(), notedBefore);
            return;
        }
        // Only a digest of the token is kept.
        const QString digest = QString::fromLatin1(
            QCryptographicHash::hash(token.toLower(), QCryptographicHash::Sha256).toHex());
        // The expected digest is taken from the lower-case token, so the same token in capitals
        // leads to the same entry. The whole list is searched because the position is not fixed,
        // and an entry must match in digest, business and user together.
        bool found = false;
        for (const Json &entry : noted) {
            if (text(entry, "token_sha256") == digest && text(entry, "business") == shop
                && text(entry, "username") == QLatin1String("cashier"))
                found = true;
        }
        QVERIFY2(found, json::toBytes(noted).constData());
    }

    // The answer must not tell whether an address is registered, so both requests have to give the
    // same status and the same bytes. The difference shows only in the platform's own notes.
    void passwordResetAnswersAlikeForEveryAddress()
    {
        const QByteArray answer = R"({"detail":"If the address is registered, a reset link has been sent."})";
        // The address is sent with blanks around it, and the note checked below must still equal
        // adminEmail and lead to the account.
        const auto known = postJson("/api/account/request-reset/", Json{{"email", " admin@sampleshop.example "}});
        const auto unknown = postJson("/api/account/request-reset/", Json{{"email", "nobody@example.com"}});
        QCOMPARE(known.status, 200);
        QCOMPARE(known.body, answer);
        QCOMPARE(unknown.status, 200);
        QCOMPARE(unknown.body, answer);

        // The platform notes both requests, and which account the known one belongs to.
        const Json resets = m_platform.passwordResets();
        // Guards the two lines below: size() is unsigned, so with fewer than two entries size() -
        // 2 would wrap round to a huge index. Counting from the end keeps the test independent of
        // earlier entries.
        QVERIFY(resets.size() >= 2);
        const Json &first = resets.at(resets.size() - 2);
        const Json &second = resets.at(resets.size() - 1);
        QCOMPARE(text(first, "email"), QString::fromLatin1(StandinPlatform::adminEmail));
        QCOMPARE(text(first, "username"), QStringLiteral("admin"));
        QCOMPARE(text(second, "email"), QStringLiteral("nobody@example.com"));
        // A request for an unknown address is noted too, with a null user name.
        QVERIFY(second.at("username").is_null());
    }

    // All rows expect one and the same text. Unlike at sign-in, a missing field does not get "This
    // field is required." and a number does not get "Not a valid string."
    void passwordResetRefusesABadAddress_data()
    {
        QTest::addColumn<Json>("body");
        QTest::newRow("missing") << Json::object();
        QTest::newRow("empty") << Json{{"email", ""}};
        QTest::newRow("no at sign") << Json{{"email", "admin.sampleshop.example"}};
        // An address needs a dot in its domain, so a bare host name is refused even though the at
        // sign is there.
        QTest::newRow("no domain dot") << Json{{"email", "admin@localhost"}};
        QTest::newRow("number") << Json{{"email", 42}};
    }
    void passwordResetRefusesABadAddress()
    {
        QFETCH(Json, body);
        // Taken before the request, since the shared platform may already hold notes; the same
        // number afterwards shows that a refused address is not noted.
        const std::size_t before = m_platform.passwordResets().size();
        const auto reply = postJson("/api/account/request-reset/", body);
        QCOMPARE(reply.status, 400);
        QCOMPARE(reply.body, QByteArray(R"({"email":["Enter a valid email address."]})"));
        QCOMPARE(m_platform.passwordResets().size(), before);
    }
};

// As no window is needed, the main function made here creates a plain core application. The moc
// file below belongs to the Q_OBJECT class defined in this source file.
QTEST_GUILESS_MAIN(PlatformSignInTest)
#include "tst_platform_sign_in.moc"
