#include "base/util/desk_list.h"

#include <QUrl>

#include "core/api.h"
#include "core/format_error.h"
#include "core/http_address.h"

namespace {

// The address to GET for a next page: a path as it is; an address that names another origin
// is refused.
QString checkedAddress(const Api &api, const QString &address, const QString &refusal)
{
    if (!http::hasScheme(address) && !address.startsWith(QLatin1String("//")))
        return address;
    const QUrl resolved = http::resolve(api.baseUrl(), address);
    if (!http::sameOrigin(resolved, QUrl(api.baseUrl())))
        throw FormatError(refusal);
    return resolved.toString(QUrl::FullyEncoded);
}

bool isListPage(const Json &page)
{
    const Json &next = json::at(page, "next");
    return page.is_object() && json::at(page, "results").is_array() && (next.is_null() || next.is_string());
}

}  // namespace

void DeskList::notify()
{
    if (m_changed)
        m_changed();
}

void DeskList::clear()
{
    m_records = Json::array();
    m_next.reset();
    notify();
}

void DeskList::setError(QString text)
{
    m_error = std::move(text);
    notify();
}

QCoro::Task<> DeskList::load(std::shared_ptr<Api> api, StillSame stillSame, Load request,
                             std::function<QString(const std::exception_ptr &)> describe)
{
    if (m_busy)
        co_return;
    std::optional<QString> address = request.more ? m_next : std::optional<QString>(request.firstAddress);
    if (!address)
        co_return;
    const std::shared_ptr<bool> alive = m_alive;
    m_busy = true;
    notify();
    try {
        const QString target = checkedAddress(*api, *address, request.paginationRefusal);
        QCoro::Task<Json> reading = api->get(target);
        Json page = co_await std::move(reading);
        if (!isListPage(page))
            throw FormatError(QStringLiteral("The list could not be read: the reply is not a list page."));
        std::vector<Json> companions;
        for (const QString &path : request.companions) {
            QCoro::Task<Json> companion = api->get(path);
            Json value = co_await std::move(companion);
            if (!value.is_object())
                throw FormatError(QStringLiteral("The reply could not be read: it is not a record."));
            companions.push_back(std::move(value));
        }
        QCoro::Task<Json> mapping = api->get(QString::fromLatin1(WorkspacePath));
        const Json workspace = co_await std::move(mapping);
        if (!*alive)
            co_return;
        if (!stillSame()) {
            m_busy = false;
            notify();
            co_return;
        }
        if (!request.more)
            m_records = Json::array();
        for (Json &record : page["results"])
            m_records.push_back(std::move(record));
        const Json &next = page.at("next");
        m_next = next.is_string() ? std::optional<QString>(json::text(next)) : std::nullopt;
        m_access = BranchAccess::fromWorkspace(workspace);
        if (request.takeCompanions)
            request.takeCompanions(std::move(companions));
        m_error.reset();
    } catch (...) {
        if (!*alive)
            co_return;
        if (stillSame())
            m_error = describe(std::current_exception());
    }
    m_busy = false;
    notify();
}
