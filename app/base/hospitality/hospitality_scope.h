#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "base/util/json.h"

class Api;
class Session;

// What an operation of the hospitality desks was started for: the sign-in (the Api instance),
// the business and, optionally, its owner. Made when the operation starts and asked after every wait, so that a
// result arriving after the user left, signed out or switched business changes nothing.
class HospitalityScope {
public:
    explicit HospitalityScope(Session *session, const QObject *owner = nullptr);
    HospitalityScope(std::shared_ptr<Api> api, Session *session, const QObject *owner = nullptr);

    const std::shared_ptr<Api> &api() const { return m_api; }
    bool ownerAlive() const { return !m_hasOwner || !m_owner.isNull(); }
    bool sameSignIn() const;
    bool sameBusiness() const;
    bool stillSame() const { return ownerAlive() && sameBusiness(); }

private:
    std::shared_ptr<Api> m_api;
    QPointer<Session> m_session;
    bool m_withSession = false;
    QPointer<const QObject> m_owner;
    bool m_hasOwner = false;
    std::optional<QString> m_business;
};

// Every record of a list, when it arrives while the scope still holds; none otherwise. A failure
// that arrives while the scope holds goes to failed (a desk's error line).
QCoro::Task<std::optional<Json>> listWithin(HospitalityScope scope, QString path,
                                            std::function<void(std::exception_ptr)> failed);
