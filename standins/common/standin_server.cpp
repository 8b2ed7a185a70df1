/*
 * Takes each HTTP request from arrival to a logged reply, applying faults on the way. A request is
 * copied, then goes either to the control routes, which skip log and faults, or through the log,
 * the fault plan and then the router or the fallback. On that last path the answer leaves through
 * the sink that finisher builds, which closes the log entry and lets only the first answer count.
 * Exceptions thrown by handlers become replies in run and runFallback. The control routes change
 * the same fault plan, log and clock that the normal path reads, without locking.
 */
#include "common/standin_server.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <utility>

#include "common/error_texts.h"
#include "common/http_error.h"

// The clock is kept by reference, so it must outlive the server.
StandinServer::StandinServer(ServerClock &clock, QObject *parent)
    : QAbstractHttpServer(parent), m_clock(clock)
{
}

void StandinServer::enableControl()
{
    // A second call must not add the control routes to the router again.
    if (m_controlEnabled)
        return;
    m_controlEnabled = true;
    installControlRoutes();
}

bool StandinServer::listenOn(const QHostAddress &address, quint16 port)
{
    const quint16 bound = listen(address, port);
    if (bound == 0)
        return false;
    m_baseUrl = QStringLiteral("http://%1:%2").arg(address.toString()).arg(bound);
    return true;
}

void StandinServer::addControlRoute(HttpRouter &router, const QList<QByteArray> &methods,
                                    const QString &path, RouteHandler handler)
{
    router.add(methods, path, handler);
    router.add(methods, path + QLatin1Char('/'), handler);
}

void StandinServer::installControlRoutes()
{
    addControlRoute(m_controlRouter, {"GET"}, QStringLiteral("/__control/faults"),
                    [this](const HttpRequest &) { return HttpReply::json(200, m_faults.toJson()); });
    addControlRoute(m_controlRouter, {"POST"}, QStringLiteral("/__control/faults"),
                    [this](const HttpRequest &request) {
                        // Parsing comes before add, so a body that parse refuses by throwing
                        // leaves the plan unchanged. The description is taken before the fault is
                        // moved away, because its contents cannot be relied on afterwards.
                        Fault fault = FaultPlan::parse(request.jsonBody());
                        const Json described = fault.toJson();
                        m_faults.add(std::move(fault));
                        return HttpReply::json(201, described);
                    });
    addControlRoute(m_controlRouter, {"DELETE"}, QStringLiteral("/__control/faults"),
                    [this](const HttpRequest &) {
                        m_faults.clear();
                        return HttpReply::detail(200, QStringLiteral("Faults cleared."));
                    });
    addControlRoute(m_controlRouter, {"GET"}, QStringLiteral("/__control/requests"),
                    [this](const HttpRequest &request) {
                        return HttpReply::json(200, m_log.toJson(request.queryValue(QStringLiteral("path"))));
                    });
    addControlRoute(m_controlRouter, {"DELETE"}, QStringLiteral("/__control/requests"),
                    [this](const HttpRequest &) {
                        m_log.clear();
                        return HttpReply::detail(200, QStringLiteral("Request log cleared."));
                    });
    addControlRoute(m_controlRouter, {"POST"}, QStringLiteral("/__control/clock"),
                    [this](const HttpRequest &request) {
                        const Json body = request.jsonObjectBody();
                        const auto seconds = body.find("advance_seconds");
                        // The end check must come first, since the iterator may not be read
                        // otherwise. 0 and 60 pass; -1, 1.5 and "60" are refused with a field
                        // error, which run turns into the reply.
                        if (seconds == body.end() || !seconds->is_number_integer()
                            || seconds->get<long long>() < 0) {
                            Json errors = Json::object();
                            errors["advance_seconds"] = Json::array({error_texts::validInteger});
                            throw HttpError::fieldErrors(errors);
                        }
                        // The clock moves first, so "now" in the reply is the time after the step.
                        m_clock.advance(seconds->get<qint64>());
                        Json reply = Json::object();
                        reply["now"] = m_clock.nowText().toStdString();
                        return HttpReply::json(200, reply);
                    });
}

// A thrown HttpError is a deliberate refusal and keeps its own status; other standard exceptions
// become a 500, so a failing handler still gives the client an answer.
HttpReply StandinServer::run(const HttpRouter &router, const HttpRequest &request)
{
    try {
        return router.dispatch(request);
    } catch (const HttpError &refusal) {
        return refusal.reply();
    } catch (const std::exception &error) {
        return internalError(request, error);
    }
}

HttpReply StandinServer::internalError(const HttpRequest &request, const std::exception &error)
{
    // A fault of the stand-in itself: say so on stderr and answer like a failing server.
    std::fprintf(stderr, "%s %s failed: %s\n", request.method().constData(), qPrintable(request.path()),
                 error.what());
    return HttpReply::detail(500, QStringLiteral("Internal error: ") + QString::fromUtf8(error.what()));
}

// Maps exceptions as run does, but through the sink, because a fallback may answer later. The
// fallback gets its own copy of the sink, and the copies share one answered flag: if it answers
// and then throws, the second answer is ignored. Exceptions from callbacks that run after
// m_fallback has returned are not caught here.
void StandinServer::runFallback(const HttpRequest &request, const ReplySink &answer) const
{
    try {
        m_fallback(request, answer);
    } catch (const HttpError &refusal) {
        answer(refusal.reply());
    } catch (const std::exception &error) {
        answer(internalError(request, error));
    }
}

// What a hotel or cafe Wi-Fi answers to any address until the guest signs in: a page, with 200.
HttpReply StandinServer::portalPage()
{
    QByteArray page;
    page += "<!DOCTYPE html>\n<html>\n<head><title>Guest Wi-Fi</title></head>\n<body>\n";
    page += "<h1>Welcome to Guest Wi-Fi</h1>\n<form method=\"post\" action=\"/login\">\n";
    page += "<input name=\"room\"><input name=\"surname\"><button>Connect</button>\n</form>\n";
    page += "</body>\n</html>\n";
    return HttpReply(200, page, QByteArrayLiteral("text/html; charset=utf-8"));
}

// Builds the reply for faults that stand in for the handler's. handleRequest deals with Drop,
// Delay and the committing kinds separately, so they do not come through here.
HttpReply StandinServer::faultReply(const Fault &fault)
{
    switch (fault.kind) {
    case Fault::Kind::Html500:
        return HttpReply::htmlPage(500);
    case Fault::Kind::Html502:
        return HttpReply::htmlPage(502);
    case Fault::Kind::Text400:
        return HttpReply::plainText(400, QByteArrayLiteral("Bad Request"));
    case Fault::Kind::Portal:
        return portalPage();
    case Fault::Kind::Status:
        // The form of the body picks the content type: no body gives an empty reply, the string
        // "busy" goes out as plain text, and an object such as {"detail": "busy"} goes out as
        // JSON.
        if (!fault.body)
            return HttpReply::empty(fault.status);
        if (fault.body->is_string())
            return HttpReply::plainText(fault.status, json_value::text(*fault.body).toUtf8());
        return HttpReply::json(fault.status, *fault.body);
    default:
        return HttpReply();
    }
}

void StandinServer::write(QHttpServerResponder &responder, const HttpReply &reply)
{
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(reply.status()));
    if (!reply.contentType().isEmpty())
        responder.writeHeader("Content-Type", reply.contentType());
    // The length counts bytes, not characters, and is sent for an empty body too, so the client
    // knows where the reply ends on a connection that stays open.
    responder.writeHeader("Content-Length", QByteArray::number(reply.body().size()));
    for (const auto &[name, value] : reply.headers())
        responder.writeHeader(name, value);
    responder.writeBody(reply.body());
}

// A reply goes out in several writes (status line, headers, body). With Nagle's algorithm the
// last of them waits for the client to acknowledge the first, and the client delays that
// acknowledgement by some 40 ms: every reply would take that long on loopback.
void StandinServer::sendAtOnce(QTcpSocket *socket)
{
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
}

// Returning true tells Qt that the request is taken care of, even when the answer will only come
// later; false would pass it on to missingHandler.
bool StandinServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    sendAtOnce(socket);
    // Logging, routing and the fallback work on this copy; Qt's own request is needed again only
    // to make the responder.
    const HttpRequest copy = HttpRequest::fromServerRequest(request);
    // The closing slash is part of the prefix, so "/__control" alone is treated as an ordinary
    // path and logged.
    if (copy.path().startsWith(QLatin1String("/__control/"))) {
        const HttpReply reply = m_controlEnabled ? run(m_controlRouter, copy)
                                                 : HttpReply::detail(404, QString::fromLatin1(error_texts::notFound));
        auto responder = makeResponder(request, socket);
        write(responder, reply);
        return true;
    }

    // The entry is written before any fault is applied, so dropped requests show up in the log
    // too. seq links it to the finish call that records the outcome.
    const qint64 seq = m_log.append(copy, m_clock.nowText());
    const std::optional<Fault> fault = m_faults.take(copy.method(), copy.path());
    const QString faultName = fault ? Fault::kindName(fault->kind) : QString();

    // Dropped before any handler runs, so the request has no effect on stored data. Status 0 in
    // the log stands for no reply sent.
    if (fault && fault->kind == Fault::Kind::Drop) {
        m_log.finish(seq, 0, faultName);
        socket->abort();
        return true;
    }
    // These faults replace the handler, which does not run. Delay and the committing faults go on
    // instead, because they need the handler's work done first.
    if (fault && fault->kind != Fault::Kind::Delay && !fault->commits()) {
        const HttpReply reply = faultReply(*fault);
        m_log.finish(seq, reply.status(), faultName);
        auto responder = makeResponder(request, socket);
        write(responder, reply);
        return true;
    }

    const ReplySink finish = finisher(request, socket, seq, fault);
    // Without a fallback, unserved paths go to the router as well, and run turns its refusal into
    // a reply.
    if (m_fallback && !m_router.serves(copy))
        runFallback(copy, finish);
    else
        finish(run(m_router, copy));
    return true;
}

StandinServer::ReplySink StandinServer::finisher(const QHttpServerRequest &request, QTcpSocket *socket,
                                                 qint64 seq, std::optional<Fault> fault)
{
    // std::function needs a copyable callable and the responder can only be moved, so the sink
    // holds it through a shared pointer.
    auto responder = std::make_shared<QHttpServerResponder>(makeResponder(request, socket));
    // Both guarded pointers turn null when their object is deleted, which can happen before a late
    // answer arrives.
    const QPointer<QTcpSocket> guard(socket);
    const QPointer<StandinServer> self(this);
    // Shared rather than captured by value, so that all copies of the sink count as one.
    auto answered = std::make_shared<bool>(false);
    return [self, responder, guard, seq, fault = std::move(fault), answered](const HttpReply &reply) {
        // exchange sets the flag and returns its old value: the first call sees false and goes on,
        // a second sees true and stops.
        if (std::exchange(*answered, true) || !self)
            return;
        const QString faultName = fault ? Fault::kindName(fault->kind) : QString();
        if (fault && fault->kind == Fault::Kind::CommitThenDrop) {
            // The work is done and stored; only the answer is lost on the way.
            self->m_log.finish(seq, 0, faultName);
            if (guard)
                guard->abort();
            return;
        }
        const HttpReply sent = fault && fault->kind == Fault::Kind::CommitThenHtml
            ? HttpReply::htmlPage(fault->status)  // stored, but a proxy in between lost the answer
            : reply;
        // The log gets the status meant for the client, not the handler's: a 201 replaced by a 502
        // page is logged as 502. A delayed reply is logged here already, before the wait.
        self->m_log.finish(seq, sent.status(), faultName);
        // Keeps its own copy of the reply, since the sink's argument may be gone when the timer
        // fires.
        const auto send = [responder, guard, reply = sent] {
            // The client may have given up and closed the connection meanwhile.
            if (guard && guard->state() == QAbstractSocket::ConnectedState)
                write(*responder, reply);
        };
        // Only the sending waits; the handler has already run and the event loop stays free for
        // other requests. With self as context, the timer does not fire once the server is
        // destroyed.
        if (fault && fault->kind == Fault::Kind::Delay)
            QTimer::singleShot(fault->ms, self, send);
        else
            send();
    };
}

// Qt calls this when handleRequest returns false. The reply matches the one for control paths
// while control is off, and no log entry is made.
void StandinServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    sendAtOnce(socket);
    auto responder = makeResponder(request, socket);
    write(responder, HttpReply::detail(404, QString::fromLatin1(error_texts::notFound)));
}
