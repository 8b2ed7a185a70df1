#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class Api;
class Session;

// What a page's request was sent for: the page, the Api instance of the sign-in and the
// business. Taken before the request and asked after every wait, so that a reply that comes
// back after the user left the page, signed out or switched business changes nothing it no
// longer belongs to. Without a session only the Api's business is compared.
class PageRequestStamp {
public:
    PageRequestStamp(QWidget *page, std::shared_ptr<Api> api, Session *session);

    // The Api the request goes through, held until the reply is in.
    Api &api() const { return *m_api; }
    // The session still works through this Api (the same sign-in) and, for sameBusiness, the
    // same business.
    bool sameSignIn() const;
    bool sameBusiness() const;
    // The page is still shown and its business is still the one chosen.
    bool pageShown() const;
    // The page still exists, whatever became of the business.
    bool pageAlive() const { return !m_page.isNull(); }

private:
    QPointer<QWidget> m_page;
    std::shared_ptr<Api> m_api;
    QPointer<Session> m_session;
    bool m_withSession = false;
    std::optional<QString> m_business;
};
