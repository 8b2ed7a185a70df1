#pragma once

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

class Api;
class HttpFailure;

// A server-made document (PDF or CSV) fetched as bytes through the Api's HTTP client, with the
// Api's headers and engine routing. Fails like any request of the Api; a refusal whose body is
// UTF-8 JSON carries that JSON as its body, so describe() reads the platform's own words.
QCoro::Task<QByteArray> downloadDocument(std::shared_ptr<Api> api, QString path);

// The same for a document that must be a PDF: anything else that comes back with success (an
// error page of a proxy, a web page) fails with PdfRefusal instead of reaching a printer.
QCoro::Task<QByteArray> downloadPdf(std::shared_ptr<Api> api, QString path);

inline constexpr const char *PdfRefusal = "The document could not be read: the server did not send a PDF.";
// Raises a FormatError with PdfRefusal unless bytes are a PDF.
void requirePdf(const QByteArray &bytes);

// Puts the JSON that a refusal's byte body holds in place of the bytes, or its text when it is
// UTF-8 but not JSON (an error page, plain text). A body that is not well-formed UTF-8 (or none)
// stays as it came.
void decodeByteBody(HttpFailure &failure);
