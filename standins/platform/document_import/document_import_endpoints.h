#pragma once

#include "platform/rentals/desk_context.h"

// The platform's document import: text recognition of a chosen document (canned here: a table
// file's text, or a sample supplier invoice for a photo or PDF) and the commit of reviewed rows,
// done once per body id, as products only, opening stock, or a received supplier invoice.
class DocumentImportEndpoints {
public:
    explicit DocumentImportEndpoints(DeskContext context) : m_desk(std::move(context)) {}

    void install();

    static constexpr qint64 MaximumDocumentBytes = 8'388'608;

private:
    HttpReply extract(const HttpRequest &request);
    HttpReply commit(const HttpRequest &request);

    DeskContext m_desk;
};
