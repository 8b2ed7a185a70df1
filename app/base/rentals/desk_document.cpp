/*
 * Fetches a PDF and passes it to the print callback, reporting a failure of either step unless the
 * request scope has changed.
 */
#include "base/rentals/desk_document.h"

#include "base/util/document_download.h"

QCoro::Task<> printServerDocument(RequestScope scope, QString address, QString name,
                                  std::function<QCoro::Task<>(QByteArray pdf, QString name)> print,
                                  std::function<void(std::exception_ptr)> fail)
{
    try {
        QCoro::Task<QByteArray> fetching = downloadPdf(scope.api(), address);
        const QByteArray pdf = co_await std::move(fetching);
        // The download may outlast the sign-in or business it was asked for; its bytes are then
        // dropped without a message.
        if (!scope.stillSame())
            co_return;
        QCoro::Task<> printing = print(pdf, name);
        co_await std::move(printing);
    } catch (...) {
        if (scope.stillSame())
            fail(std::current_exception());
    }
}
