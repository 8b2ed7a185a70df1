#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

#include "base/records/write_request.h"
#include "core/json.h"

class Api;

// The one write dialog of the rooms desk (room form, reservation, housekeeping and stay
// actions) without its widgets. The body is built once, at the first confirm that the caller's
// body builder accepts, and is then resent unchanged after every failure, a definite refusal
// included, until the dialog closes. A reply counts only when it confirms the write.
class AccommodationForm {
public:
    AccommodationForm(std::shared_ptr<Api> api, QString title, QString path, bool put = false);

    const QString &title() const { return m_title; }
    const QString &path() const { return m_path; }
    bool put() const { return m_put; }
    bool saving() const { return m_request->saving(); }
    bool locked() const { return m_request->locked(); }
    const std::optional<Json> &frozenBody() const { return m_request->frozenBody(); }
    QString confirmText() const;
    const QString &error() const { return m_error; }

    QCoro::Task<bool> confirm(std::function<Json()> buildBody, std::function<bool()> alive);

private:
    std::shared_ptr<Api> m_api;
    QString m_title;
    QString m_path;
    bool m_put;
    std::shared_ptr<WriteRequest> m_request;
    QString m_error;
};
