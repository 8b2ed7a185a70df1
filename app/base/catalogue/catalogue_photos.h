#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "base/util/describe.h"
#include "base/util/json.h"

class Api;
class CatalogueStudio;

// The photographs of one catalogue item as the studio's photographs dialog shows them, and the
// rules every photograph file follows (upload and replacement alike).
//
// A replacement whose outcome is not a success is kept by the studio (not by the dialog) under
// the photograph's id, as its exact request body: "Retry photograph replacement" sends those
// very bytes again, even after the dialog was closed and opened again, until the replacement
// succeeds or the user discards it by re-reading the photographs.
class CataloguePhotos : public QObject {
    Q_OBJECT
public:
    // The largest file accepted, in bytes (2 MiB; exactly this many is accepted).
    static constexpr qint64 SizeLimit = 2 * 1024 * 1024;
    static constexpr const char *TooLargeText = "Choose an image smaller than 2 MB.";
    static const QStringList &extensions();
    // Refuses a file over the limit with the user's text; asked with the size the file system
    // reports, before a byte of it is read.
    static void checkSize(qint64 size);

    static QString photosPath(const QString &itemId);
    static QString photoPath(const QString &photoId);
    // {"image_base64"}: the upload body.
    static Json uploadBody(const QString &base64);
    // {"operation_id", "revision", "image_base64"}: a new client identifier, the photograph's
    // revision as listed.
    static Json replaceBody(const Json &photo, const QString &base64);
    // {"order"}: the chosen photograph's id first, then the others in list order.
    static Json primaryOrderBody(const Json &photos, const Json &chosenId);
    static QCoro::Task<> upload(std::shared_ptr<Api> api, QString itemId, QString base64);

    struct Hooks {
        // Asks for a replacement file, checks its size, reads it and asks "Replace this
        // photograph?": the file's Base64 text, or nothing when the user cancelled. Throws the
        // size refusal.
        std::function<QCoro::Task<std::optional<QString>>()> chooseReplacement;
        // Asks "Delete this photograph?".
        std::function<QCoro::Task<bool>()> confirmDelete;
        // A transient message over the dialog.
        std::function<void(const QString &)> message;
    };

    CataloguePhotos(CatalogueStudio *studio, Json item, Json photos, Hooks hooks, QObject *parent = nullptr);

    const Json &item() const { return m_item; }
    const Json &photos() const { return m_photos; }
    bool busy() const { return m_busy; }
    // Whether the studio keeps a replacement of this photograph for an identical retry.
    bool hasPending(const Json &photo) const;

    // The first read, before the dialog opens; its failure fails the studio's action.
    static QCoro::Task<Json> read(std::shared_ptr<Api> api, QString itemId);

    // Replace (or retry the kept replacement), then read the list again.
    QCoro::Task<> replace(Json photo);
    // Read the list again and, once read, forget the kept replacement.
    QCoro::Task<> refreshAndDiscard(Json photo);
    // Put the photograph first; no busy flag.
    QCoro::Task<> makePrimary(Json photo);
    // Ask, then delete; no busy flag.
    QCoro::Task<> remove(Json photo);

Q_SIGNALS:
    void changed();

private:
    // Sends the kept replacement, building and keeping it first when there is none; a failure
    // leaves it kept and is thrown.
    QCoro::Task<> sendReplacement(Json photo);
    QCoro::Task<> reread();
    void setBusy(bool busy);

    QPointer<CatalogueStudio> m_studio;
    std::shared_ptr<Api> m_api;
    DescribeFunction m_describe;
    Json m_item;
    Json m_photos;
    Hooks m_hooks;
    bool m_busy = false;
};
