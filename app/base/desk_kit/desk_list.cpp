/*
 * Keeps one desk's records and paging state. A load runs begin, address, readPage, then succeed or
 * fail, and last end. readPage changes no member, so the records stay as they were until succeed
 * takes a checked page.
 */
#include "base/desk_kit/desk_list.h"

#include "base/net/api.h"
#include "base/util/format_error.h"
#include "base/net/http_address.h"

bool DeskList::begin()
{
    if (m_busy)
        return false;
    m_busy = true;
    return true;
}

std::optional<QString> DeskList::address(bool more, const QString &firstPage) const
{
    if (!more)
        return firstPage;
    return m_next;
}

bool DeskList::followable(const QString &address, const QString &baseUrl)
{
    // A scheme-relative address names a host too, so it is resolved and compared as well.
    if (!http::hasScheme(address) && !address.startsWith(QLatin1String("//")))
        return true;
    return http::sameOrigin(http::resolve(baseUrl, address), QUrl(baseUrl));
}

QCoro::Task<Json> DeskList::readPage(std::shared_ptr<Api> api, QString address) const
{
    // Checked before the request is made, so nothing is sent to a refused address.
    if (!followable(address, api->baseUrl()))
        throw FormatError(m_refusal);
    QCoro::Task<Json> reading = api->get(address);
    Json page = co_await std::move(reading);
    if (!page.is_object() || !json::at(page, "results").is_array())
        throw FormatError(QStringLiteral("The list could not be read: the reply is not a list page."));
    co_return page;
}

void DeskList::succeed(const Json &page, bool more)
{
    if (!more)
        m_records = Json::array();
    for (const Json &record : json::at(page, "results"))
        m_records.push_back(record);
    const Json &next = json::at(page, "next");
    // A null or empty next ends the paging: address then gives nothing for "Load more".
    m_next = next.is_string() && !json::text(next).isEmpty() ? std::optional<QString>(json::text(next)) : std::nullopt;
    m_error.reset();
}

void DeskList::replace(Json records)
{
    // Anything but an array leaves an empty list.
    m_records = records.is_array() ? std::move(records) : Json::array();
    m_next.reset();
    m_error.reset();
}

void DeskList::clear()
{
    // The error line stays, unlike in replace.
    m_records = Json::array();
    m_next.reset();
}
