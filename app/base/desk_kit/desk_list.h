#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <utility>

#include "base/util/json.h"

class Api;

// The list a desk keeps: the records in the order received, the address of the next page, a
// busy flag and an error line that only the next successful load clears. "Load more" follows
// the held next address only when it is relative or on the server's own origin; any other
// fails with the desk's own refusal text ("Invalid pagination address", with or without a full
// stop, as each desk words it).
class DeskList {
public:
    explicit DeskList(QString paginationRefusal) : m_refusal(std::move(paginationRefusal)) {}

    bool busy() const { return m_busy; }
    const std::optional<QString> &error() const { return m_error; }
    const Json &records() const { return m_records; }
    const std::optional<QString> &next() const { return m_next; }
    const QString &paginationRefusal() const { return m_refusal; }

    // Starts a load; false while one runs (a load asked for meanwhile is ignored).
    bool begin();
    // A load that must not be lost although one runs (the view was switched meanwhile): the
    // running load's end() answers true once, and the desk loads again then.
    void queueFollowUp() { m_followUp = true; }
    // Ends the running load; true when a follow-up load was queued meanwhile.
    bool end()
    {
        m_busy = false;
        return std::exchange(m_followUp, false);
    }

    // The address to read: firstPage, or the held next address for "Load more" (nothing when
    // there is none: the load ends without a request).
    std::optional<QString> address(bool more, const QString &firstPage) const;

    // Reads one list page: the address's origin is checked first (a scheme address on another
    // server fails with the refusal text), the reply must be an object with a list of results.
    QCoro::Task<Json> readPage(std::shared_ptr<Api> api, QString address) const;

    // A page arrived: its results follow the records (more) or replace them; next is taken.
    void succeed(const Json &page, bool more);
    // A whole list arrived (desks that read their lists whole).
    void replace(Json records);
    void fail(QString error) { m_error = std::move(error); }
    void setError(std::optional<QString> error) { m_error = std::move(error); }
    // A view switch: the records of the other view are dropped at once.
    void clear();

    // Whether the address may be followed from a server at baseUrl.
    static bool followable(const QString &address, const QString &baseUrl);

private:
    QString m_refusal;
    bool m_busy = false;
    bool m_followUp = false;
    std::optional<QString> m_error;
    Json m_records = Json::array();
    std::optional<QString> m_next;
};
