#pragma once

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

class Api;

// A server-made document (statement, roster) fetched as bytes through the Api's client. The
// reply counts only when it is what was asked for, a PDF; anything else raises FormatError so
// the desk shows an error instead of printing a page of text.
namespace desk_document {

QCoro::Task<QByteArray> fetchPdf(std::shared_ptr<Api> api, QString path);

}  // namespace desk_document
