#pragma once

#include <QString>

#include <memory>
#include <optional>

#include "common/http_reply.h"
#include "common/http_request.h"
#include "common/request_scope.h"
#include "common/server_clock.h"
#include "common/standin_server.h"

#include "cloud_forwarder.h"
#include "engine_handshake.h"
#include "engine_journal.h"
#include "engine_workspace.h"

// What the engine answers on loopback, every request checked against the local secret:
// - "/native-control/..." for the application: state, grant, snapshot (refused with 409 while
//   operations are queued), queue, ack, error and deny;
// - the business's REST paths "/api/<kind>/" and "/api/<kind>/<id>/" from the local copy, with
//   the platform's collection rules. Each accepted write is queued as a command for the cloud;
//   a sale also takes its lines off the local stock. A write that carries X-Native-Request gets
//   the first answer again when the same id comes back;
// - every other "/api/..." path from the cloud, through CloudForwarder (nothing queued).
class EngineService {
public:
    EngineService(StandinServer &server, EngineHandshake handshake, EngineTestSwitches switches);

    void install();
    Json stateMap() const;

private:
    void checkLocal(const HttpRequest &request) const;
    EngineWorkspace &workspace();
    RequestScope scope() const;
    std::optional<QString> role() const;
    void openWorkspace(const QString &fileName);

    HttpReply state(const HttpRequest &request);
    HttpReply acceptGrant(const HttpRequest &request);
    bool adoptGrant(const Json &grant);
    HttpReply replaceWorkspace(const HttpRequest &request);
    HttpReply queue(const HttpRequest &request);
    HttpReply acknowledge(const HttpRequest &request);
    HttpReply recordError(const HttpRequest &request);
    HttpReply deny(const HttpRequest &request);

    HttpReply read(const HttpRequest &request);
    HttpReply write(const HttpRequest &request);
    HttpReply perform(EngineWorkspace &workspace, const RequestScope &scope, const HttpRequest &request,
                      const Json &body);
    Json takeSaleOffStock(EngineWorkspace &workspace, const Json &sale);

    StandinServer &m_server;
    EngineHandshake m_handshake;
    EngineTestSwitches m_switches;
    EngineJournal m_journal;
    std::unique_ptr<EngineWorkspace> m_workspace;
    CloudForwarder m_cloud;
};
