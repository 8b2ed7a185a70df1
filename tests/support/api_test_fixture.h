#pragma once

#include "base/net/api.h"
#include "support/test_http_server.h"

// An Api signed in to a scriptable cloud, with a second server ready to stand in for the local
// business engine.
struct ApiFixture {
    static constexpr const char *Secret = "secret-1";

    TestHttpServer cloud;
    TestHttpServer engine;
    Api api{cloud.baseUrl()};

    ApiFixture()
    {
        api.authenticate(QStringLiteral("access-1"));
        api.select(QStringLiteral("business-1"));
        api.registerToken(QStringLiteral("device-1"));
    }

    void attachEngine(Api::WorkspaceWait wait = nullptr)
    {
        api.attachEngine(engine.baseUrl(), QString::fromLatin1(Secret), std::move(wait));
    }
};
