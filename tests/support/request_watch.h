#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

#include "base/net/http_client.h"

// Counts the requests an HttpClient sends and those that have ended (a reply or a failure),
// by method and path prefix, so that a test checks that nothing was sent right away (requests
// leave synchronously) and waits for a late reply with QTRY instead of sleeping.
class RequestWatch {
public:
    RequestWatch(HttpClient &client, QByteArray method, QString pathPrefix);

    int sent() const { return m_counts->sent; }
    int ended() const { return m_counts->ended; }

private:
    struct Counts {
        int sent = 0;
        int ended = 0;
    };
    // Shared with the client's interceptor, which outlives the watch.
    std::shared_ptr<Counts> m_counts = std::make_shared<Counts>();
};
