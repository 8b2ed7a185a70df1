#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

#include "common/json_value.h"

// One way a request may be made to fail, for tests of the client's failure handling.
struct Fault {
    enum class Kind {
        Delay,           // "delay": handled at once, the reply written ms milliseconds later
        Drop,            // "drop": not handled; the connection is closed without any reply
        Html500,         // "html500": not handled; 500 with an HTML error page
        Html502,         // "html502": not handled; 502 with a proxy's HTML error page
        Text400,         // "text400": not handled; 400 with the plain text "Bad Request"
        CommitThenDrop,  // "commit_then_drop": handled and stored, then closed without reply
        Status,          // "status": not handled; the given status with the given body
        CommitThenHtml,  // "commit_then_html": handled and stored, then the given status with an
                         // HTML error page in place of the answer (a proxy that lost the reply)
        Portal,          // "portal": not handled; 200 with a Wi-Fi sign-in page (a captive portal)
    };

    QString path;
    bool prefix = false;      // path is a prefix of the request path instead of the whole path
    QByteArray method;        // empty: any method
    Kind kind = Kind::Drop;
    int ms = 0;               // Delay: how long the finished reply is held back
    int status = 0;           // Status, CommitThenHtml: the status to answer with
    std::optional<Json> body; // Status: the body to answer with (none: an empty body)
    int remaining = 0;        // requests still to hit; 0 means every request until cleared

    // Whether the request is handled and stored before the fault takes its answer away.
    bool commits() const { return kind == Kind::CommitThenDrop || kind == Kind::CommitThenHtml; }

    static QString kindName(Kind kind);
    Json toJson() const;
};

// The faults set through the control interface. Each request takes at most one fault: the
// first one added that matches its method and path.
class FaultPlan {
public:
    // Reads {"path", "match": "exact"|"prefix", "method", "fault", "ms", "status", "body",
    // "count"}; throws HttpError 400 naming the bad fields.
    static Fault parse(const Json &description);

    void add(Fault fault) { m_faults.append(std::move(fault)); }
    void clear() { m_faults.clear(); }
    // The fault for this request, counting it against the fault's "count".
    std::optional<Fault> take(const QByteArray &method, const QString &path);
    Json toJson() const;

private:
    QList<Fault> m_faults;
};
