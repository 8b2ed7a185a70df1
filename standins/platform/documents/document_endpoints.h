#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "common/http_reply.h"
#include "common/http_request.h"
#include "common/request_scope.h"
#include "platform/rentals/desk_context.h"

// The documents the platform makes on request, from the business's records as they stand:
// - GET /api/documents/report/?kind=&file=&target=&start=&end=&branch=: a report as PDF or CSV
//   (sales, expenses, restocking, stock, payments; the ledger reports "balance" and "trial" for
//   administrators only);
// - GET /api/documents/stock/?branch=: the current stock sheet of one branch or of all;
// - GET /api/transfers/<id>/document/: the transfer note of one stock transfer.
class DocumentEndpoints {
public:
    explicit DocumentEndpoints(DeskContext desks) : m_desks(std::move(desks)) {}

    void install();

private:
    // One document as a title, its column names and its rows, written as PDF or CSV.
    struct Table {
        QString title;
        QStringList columns;
        QList<QStringList> rows;
        QStringList notes;
    };

    HttpReply report(const HttpRequest &request) const;
    HttpReply stockSheet(const HttpRequest &request) const;
    HttpReply transferNote(const HttpRequest &request) const;

    Table salesReport(const QString &business, const QString &start, const QString &end, const QString &branch) const;
    Table paymentsReport(const QString &business, const QString &start, const QString &end, const QString &branch) const;
    Table expensesReport(const QString &business, const QString &start, const QString &end, const QString &branch) const;
    Table stockReport(const QString &business, const QString &branch) const;
    Table restockingReport(const QString &business, const QString &branch, int target) const;
    Table ledgerReport(const QString &business, const QString &kind, const QString &end) const;

    QList<Json> sales(const QString &business, const QString &start, const QString &end, const QString &branch) const;

    static HttpReply pdf(const Table &table, const QString &fileName);
    static HttpReply csv(const Table &table, const QString &fileName);

    DeskContext m_desks;
};
