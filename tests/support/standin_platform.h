#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "base/util/json.h"

// Runs the stand-in cloud platform (the real program, built beside the tests) on loopback with
// its sample data and test control interface, in a temporary data folder that lives as long
// as this object. Everything here blocks, with time-outs, which is fine in tests:
//
//     StandinPlatform platform;
//     QVERIFY2(platform.start(), qPrintable(platform.errorText()));
//     const auto reply = platform.request("GET", "/api/me/", Json(), platform.authHeaders(token));
class StandinPlatform {
public:
    static constexpr const char *adminUsername = "admin";
    static constexpr const char *adminPassword = "admin123";
    static constexpr const char *adminEmail = "admin@sampleshop.example";
    static constexpr const char *cashierUsername = "cashier";
    static constexpr const char *cashierPassword = "cashier123";
    static constexpr const char *cashierEmail = "cashier@sampleshop.example";
    // The admin belongs to both businesses (as "administrator"); the cashier only to the shop
    // (as "employee").
    static constexpr const char *sampleShopName = "Sample Shop";
    static constexpr const char *cafeName = "Lakeside Cafe";

    using Headers = QList<QPair<QByteArray, QByteArray>>;

    // What came back for one request. status 0 means no reply at all (dropped connection,
    // refused connection or time-out); error then says which.
    struct Reply {
        int status = 0;
        QByteArray body;
        Json json;  // the body read as JSON; a discarded value when it is not JSON
        QNetworkReply::NetworkError error = QNetworkReply::NoError;
        Headers headers;

        bool answered() const { return status != 0; }
        QByteArray header(const QByteArray &name) const;
    };

    // extraArguments go to the program after the standard ones, e.g. {"--access-ttl", "1"}.
    // Without withControl the program runs as a demo would, without the control interface.
    explicit StandinPlatform(QStringList extraArguments = {}, bool withControl = true);
    ~StandinPlatform();
    StandinPlatform(const StandinPlatform &) = delete;
    StandinPlatform &operator=(const StandinPlatform &) = delete;

    // Starts the program and waits for its "listening" line; false with errorText() when it
    // does not come up within startTimeoutMs.
    bool start();
    // Stops the program and starts it again on the same data folder and port.
    bool restart();
    void stop();
    const QString &errorText() const { return m_error; }
    void setStartTimeout(int ms) { m_startTimeoutMs = ms; }

    // "http://127.0.0.2:PORT", without a trailing slash.
    QString baseUrl() const { return m_baseUrl; }
    QString dataDir() const { return m_dataDir.path(); }

    // Sends one request to path (joined to baseUrl) or to a full address. A body that is not
    // null is sent as JSON.
    Reply request(const QByteArray &method, const QString &path, const Json &body = Json(),
                  const Headers &headers = {}, int timeoutMs = 10000);
    Reply requestRaw(const QByteArray &method, const QString &path, const QByteArray &body,
                     const Headers &headers = {}, int timeoutMs = 10000);

    // Signs in; {"access", "refresh"} or null when refused.
    Json signIn(const QString &username, const QString &password);
    // The id of the named business among the user's businesses, or empty.
    QString businessId(const QString &accessToken, const QString &businessName);
    static Headers authHeaders(const QString &accessToken, const QString &businessId = QString());

    // The control interface. A fault is {"path", "match", "method", "fault", "ms", "status",
    // "body", "count"}; the kinds are listed in standins/common/fault_plan.h.
    bool setFault(const QString &method, const QString &path, const QString &fault,
                  const Json &options = Json::object());
    bool clearFaults();
    // The request log, optionally only the requests to one path (without query).
    Json requests(const QString &path = QString());
    // The bodies of the POSTs received at a path, as sent (compact JSON text), oldest first: a
    // retry that must be byte-identical shows as two equal entries.
    QStringList postedBodies(const QString &path);
    bool clearRequests();
    bool advanceClock(qint64 seconds);
    bool changeListSettings(const Json &settings);
    Json passwordResets();
    Json installations();

private:
    bool launch(quint16 port);
    bool control(const QByteArray &method, const QString &path, const Json &body, Json *result = nullptr);

    QStringList m_extraArguments;
    bool m_withControl = true;
    QTemporaryDir m_dataDir;
    QProcess m_process;
    QNetworkAccessManager m_network;
    QString m_baseUrl;
    quint16 m_port = 0;
    QString m_error;
    int m_startTimeoutMs = 30000;
};
