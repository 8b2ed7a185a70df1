/*
 * Pairs each status and payload with the content type that suits it. JSON answers, including both
 * kinds of refusal, go through json(), so one serialiser writes them all. Handlers add further
 * headers afterwards with withHeader.
 */
#include "common/http_reply.h"

HttpReply::HttpReply(int status, QByteArray body, QByteArray contentType)
    : m_status(status), m_body(std::move(body)), m_contentType(std::move(contentType))
{
}

HttpReply HttpReply::json(int status, const Json &body)
{
    return HttpReply(status, json_value::toBytes(body), QByteArrayLiteral("application/json"));
}

HttpReply HttpReply::detail(int status, const QString &text)
{
    Json body = Json::object();
    body["detail"] = text.toStdString();
    return json(status, body);
}

HttpReply HttpReply::fieldErrors(const Json &errors)
{
    return json(400, errors);
}

// The title depends on the status: 502, 503 and 504 have their own, and another number is put
// before "Server Error", so 500 reads "500 Server Error".
HttpReply HttpReply::htmlPage(int status)
{
    const QByteArray title = status == 502 ? QByteArrayLiteral("502 Bad Gateway")
                             : status == 503 ? QByteArrayLiteral("503 Service Unavailable")
                             : status == 504 ? QByteArrayLiteral("504 Gateway Time-out")
                                             : QByteArray::number(status) + " Server Error";
    QByteArray page;
    page += "<!DOCTYPE html>\n<html>\n<head><title>" + title + "</title></head>\n";
    page += "<body>\n<center><h1>" + title + "</h1></center>\n<hr><center>nginx</center>\n";
    page += "</body>\n</html>\n";
    return HttpReply(status, page, QByteArrayLiteral("text/html; charset=utf-8"));
}

HttpReply HttpReply::plainText(int status, const QByteArray &text)
{
    return HttpReply(status, text, QByteArrayLiteral("text/plain; charset=utf-8"));
}

HttpReply HttpReply::empty(int status)
{
    return HttpReply(status, QByteArray(), QByteArray());
}

HttpReply &HttpReply::withHeader(const QByteArray &name, const QByteArray &value)
{
    // Appends without looking for the name, so adding the same header twice keeps both entries in
    // order. Returning the reply lets calls be chained.
    m_headers.append({name, value});
    return *this;
}
