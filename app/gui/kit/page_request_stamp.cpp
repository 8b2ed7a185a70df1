/*
 * Compares what was recorded at construction with the present state; pageShown builds on
 * sameBusiness, and that on sameSignIn.
 */
#include "gui/kit/page_request_stamp.h"

#include "base/net/api.h"
#include "base/session/session.h"

PageRequestStamp::PageRequestStamp(QWidget *page, std::shared_ptr<Api> api, Session *session)
    : m_page(page), m_api(std::move(api)), m_session(session), m_withSession(session != nullptr),
      m_business(m_api->businessId())
{
}

bool PageRequestStamp::sameSignIn() const
{
    if (!m_withSession)
        return true;
    // A destroyed session reads as null here and counts as a different sign-in; m_withSession
    // tells that from never having had one.
    return m_session && m_session->api() == m_api;
}

bool PageRequestStamp::sameBusiness() const
{
    return sameSignIn() && m_api->businessId() == m_business;
}

bool PageRequestStamp::pageShown() const
{
    return pageAlive() && sameBusiness();
}
