#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "common/http_reply.h"
#include "common/http_request.h"
#include "common/request_scope.h"
#include "platform/rentals/desk_context.h"

// The stock documents the platform makes on request, from the business's records as they stand
// (the reports of GET /api/documents/report/ are the management stand-in's):
// - GET /api/documents/stock/?branch=: the current stock sheet of one branch or of all;
// - GET /api/transfers/<id>/document/: the transfer note of one stock transfer.
class DocumentEndpoints {
public:
    explicit DocumentEndpoints(DeskContext desks) : m_desks(std::move(desks)) {}

    void install();

private:
    // One document as a title, its column names and its rows, written as PDF.
    struct Table {
        QString title;
        QStringList columns;
        QList<QStringList> rows;
        QStringList notes;
    };

    HttpReply stockSheet(const HttpRequest &request) const;
    HttpReply transferNote(const HttpRequest &request) const;

    Table stockReport(const QString &business, const QString &branch) const;

    static HttpReply pdf(const Table &table, const QString &fileName);

    DeskContext m_desks;
};
