/*
 * Reads, uploads, replaces, reorders and deletes the photographs of one catalogue item. The static
 * functions build addresses and bodies; the others change m_photos after a reply and emit
 * changed() so that the dialog redraws. Replacement bodies live in the studio's map, keyed by
 * photograph id, which is why they outlast this object. Since either the studio or this object can
 * disappear during an await, both are watched through QPointer. Failures of the four user actions
 * end up in the message hook.
 */
#include "base/catalogue/catalogue_photos.h"

#include <QUuid>

#include "base/catalogue/catalogue_studio.h"
#include "base/net/api.h"
#include "base/net/http_address.h"
#include "base/util/app_error.h"

const QStringList &CataloguePhotos::extensions()
{
    static const QStringList offered = {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                        QStringLiteral("webp")};
    return offered;
}

// The limit is 2 * 1024 * 1024 = 2097152 bytes: that size passes and 2097153 throws.
void CataloguePhotos::checkSize(qint64 size)
{
    if (size > SizeLimit)
        throw AppError(QString::fromLatin1(TooLargeText));
}

QString CataloguePhotos::photosPath(const QString &itemId)
{
    return http::apiPath({QStringLiteral("industry"), QStringLiteral("items"), itemId, QStringLiteral("photos")});
}

QString CataloguePhotos::photoPath(const QString &photoId)
{
    return http::apiPath({QStringLiteral("industry"), QStringLiteral("photos"), photoId});
}

Json CataloguePhotos::uploadBody(const QString &base64)
{
    Json body = Json::object();
    body["image_base64"] = json::toStd(base64);
    return body;
}

// Every call makes a new operation id, so a retry must resend the kept body and not call this
// again.
Json CataloguePhotos::replaceBody(const Json &photo, const QString &base64)
{
    Json body = Json::object();
    body["operation_id"] = json::toStd(QUuid::createUuid().toString(QUuid::WithoutBraces));
    body["revision"] = json::at(photo, "revision");
    body["image_base64"] = json::toStd(base64);
    return body;
}

// With photographs a, b, c and c chosen, the order is c, a, b. The chosen id is skipped in the
// loop so that it appears once.
Json CataloguePhotos::primaryOrderBody(const Json &photos, const Json &chosenId)
{
    Json order = Json::array({chosenId});
    for (const Json &photo : photos) {
        if (json::at(photo, "id") != chosenId)
            order.push_back(json::at(photo, "id"));
    }
    Json body = Json::object();
    body["order"] = std::move(order);
    return body;
}

// The reply is not used; a failure reaches the awaiting caller as an exception.
QCoro::Task<> CataloguePhotos::upload(std::shared_ptr<Api> api, QString itemId, QString base64)
{
    QCoro::Task<Json> posting = api->writeRecord("POST", photosPath(itemId), uploadBody(base64));
    co_await std::move(posting);
}

QCoro::Task<Json> CataloguePhotos::read(std::shared_ptr<Api> api, QString itemId)
{
    QCoro::Task<Json> reading = api->list(photosPath(itemId));
    co_return co_await std::move(reading);
}

// The studio must exist here, because its api and describe function are copied at once. Later it
// may go away, and m_studio then reads as null. Anything but an array of photographs is taken as
// an empty list.
CataloguePhotos::CataloguePhotos(CatalogueStudio *studio, Json item, Json photos, Hooks hooks, QObject *parent)
    : QObject(parent),
      m_studio(studio),
      m_api(studio->api()),
      m_describe(studio->describe()),
      m_item(std::move(item)),
      m_photos(photos.is_array() ? std::move(photos) : Json::array()),
      m_hooks(std::move(hooks))
{
}

bool CataloguePhotos::hasPending(const Json &photo) const
{
    return m_studio && m_studio->pendingPhotoReplacements().contains(json::textAt(photo, "id"));
}

// Emits changed() on every call, which also shows a list that reread() has just replaced.
void CataloguePhotos::setBusy(bool busy)
{
    m_busy = busy;
    Q_EMIT changed();
}

QCoro::Task<> CataloguePhotos::sendReplacement(Json photo)
{
    const QString id = json::textAt(photo, "id");
    if (!m_studio)
        co_return;
    // A kept body means an earlier attempt did not succeed, so the file is not asked for again and
    // the retry goes out with the same operation id.
    if (!m_studio->pendingPhotoReplacements().contains(id)) {
        QCoro::Task<std::optional<QString>> choosing = m_hooks.chooseReplacement();
        const std::optional<QString> base64 = co_await std::move(choosing);
        // Cancelling is a plain return, not an exception: replace() shows no message for it but
        // still reads the list again.
        if (!base64 || !m_studio)
            co_return;
        // Stored before the request starts, so a failure of any sort finds the body already kept.
        m_studio->pendingPhotoReplacements().insert(id, replaceBody(photo, *base64));
    }
    const Json body = m_studio->pendingPhotoReplacements().value(id);
    // The studio keeps the body until this very request succeeds, whoever closes what meanwhile.
    QPointer<CatalogueStudio> studio = m_studio;
    QCoro::Task<Json> sending = m_api->writeRecord("PUT", photoPath(id), body, QString(), Api::Confirmation::AnyObject);
    co_await std::move(sending);
    // While the request was under way the user may have discarded this body and chosen another
    // file. The new body has a different operation id, so the comparison fails and it stays kept.
    // When the write throws, this line is not reached.
    if (studio && studio->pendingPhotoReplacements().value(id) == body)
        studio->pendingPhotoReplacements().remove(id);
}

// Does not emit changed(); the callers do so through setBusy(false). If reading throws, m_photos
// keeps the old list.
QCoro::Task<> CataloguePhotos::reread()
{
    QCoro::Task<Json> reading = m_api->list(photosPath(json::textAt(m_item, "id")));
    Json photos = co_await std::move(reading);
    m_photos = photos.is_array() ? std::move(photos) : Json::array();
}

// The list is read again whether or not sending worked, because after a failure the outcome on the
// server can be unknown.
QCoro::Task<> CataloguePhotos::replace(Json photo)
{
    const QPointer<CataloguePhotos> self(this);
    setBusy(true);
    // Carried out of the handler because C++ does not allow co_await inside a catch block, and the
    // second read has to be awaited.
    std::exception_ptr failure;
    try {
        QCoro::Task<> sending = sendReplacement(photo);
        co_await std::move(sending);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    try {
        QCoro::Task<> reading = reread();
        co_await std::move(reading);
    } catch (...) {
        // The failure to send is the one the user needs to see, so a later reading failure does
        // not replace it.
        if (!failure)
            failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        m_hooks.message(m_describe(failure));
    setBusy(false);
}

QCoro::Task<> CataloguePhotos::refreshAndDiscard(Json photo)
{
    const QPointer<CataloguePhotos> self(this);
    setBusy(true);
    try {
        QCoro::Task<> reading = reread();
        co_await std::move(reading);
        if (!self)
            co_return;
        // Forgotten only after the read succeeded; if it fails, the kept replacement can still be
        // retried.
        if (m_studio)
            m_studio->pendingPhotoReplacements().remove(json::textAt(photo, "id"));
    } catch (...) {
        if (!self)
            co_return;
        m_hooks.message(m_describe(std::current_exception()));
    }
    setBusy(false);
}

QCoro::Task<> CataloguePhotos::makePrimary(Json photo)
{
    const QPointer<CataloguePhotos> self(this);
    // The order is fixed before the await, and the same body is used afterwards to arrange the
    // list.
    const Json body = primaryOrderBody(m_photos, json::at(photo, "id"));
    try {
        QCoro::Task<Json> sending = m_api->writeRecord("PUT", photosPath(json::textAt(m_item, "id")), body, QString(),
                                                       Api::Confirmation::AnyObject);
        co_await std::move(sending);
        if (!self)
            co_return;
        // Arranges the shown records locally instead of reading the list again. Ids no longer
        // shown are skipped, and a photograph that was not in the order sent is not carried over.
        Json reordered = Json::array();
        for (const Json &id : body["order"]) {
            for (const Json &shown : m_photos) {
                if (json::at(shown, "id") == id)
                    reordered.push_back(shown);
            }
        }
        m_photos = std::move(reordered);
        Q_EMIT changed();
    } catch (...) {
        if (self)
            m_hooks.message(m_describe(std::current_exception()));
    }
}

QCoro::Task<> CataloguePhotos::remove(Json photo)
{
    const QPointer<CataloguePhotos> self(this);
    QCoro::Task<bool> asking = m_hooks.confirmDelete();
    const bool confirmed = co_await std::move(asking);
    // The object may have been deleted while the question was open, so self is tested along with
    // the answer.
    if (!self || !confirmed)
        co_return;
    try {
        QCoro::Task<HttpReply> deleting = m_api->client().deleteResource(photoPath(json::textAt(photo, "id")));
        co_await std::move(deleting);
        if (!self)
            co_return;
        // Filters the list as it stands after the reply, not a copy from before the question, so
        // changes made in between are kept.
        Json kept = Json::array();
        for (const Json &shown : m_photos) {
            if (json::at(shown, "id") != json::at(photo, "id"))
                kept.push_back(shown);
        }
        m_photos = std::move(kept);
        Q_EMIT changed();
    } catch (...) {
        if (self)
            m_hooks.message(m_describe(std::current_exception()));
    }
}
