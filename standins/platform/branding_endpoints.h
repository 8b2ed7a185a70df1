#pragma once

#include "common/http_reply.h"
#include "common/http_request.h"
#include "common/standin_server.h"

#include "account_store.h"
#include "branding_store.h"
#include "token_store.h"

// The business letterhead at /api/business-branding/: GET for any member; POST, a multipart
// form with the four texts and optionally the logo file part "receipt_logo" (a PNG or JPEG of
// at most 2 MiB), for administrators. With control enabled, GET /__control/business-branding
// ?business=ID shows tests what was stored, the logo as its name, type, size and SHA-256.
class BrandingEndpoints {
public:
    static constexpr qsizetype LargestLogo = 2 * 1024 * 1024;

    BrandingEndpoints(StandinServer &server, AccountStore &accounts, TokenStore &tokens,
                      BrandingStore &branding);

    void install();

private:
    HttpReply letterhead(const HttpRequest &request);
    HttpReply saveLetterhead(const HttpRequest &request);
    HttpReply storedForTests(const HttpRequest &request);

    StandinServer &m_server;
    AccountStore &m_accounts;
    TokenStore &m_tokens;
    BrandingStore &m_branding;
};
