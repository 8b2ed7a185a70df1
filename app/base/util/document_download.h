#pragma once

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

class Api;

// A server-made document (PDF or CSV) fetched as bytes through the Api's HTTP client, with the
// Api's headers and engine routing. Fails like any request of the Api.
QCoro::Task<QByteArray> downloadDocument(std::shared_ptr<Api> api, QString path);
