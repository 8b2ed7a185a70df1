/*
 * Gives desk pages guarded reads: each operation takes a stillSame check before its first wait and
 * asks it again before using the result or showing a failure. A reply that has gone stale is
 * dropped silently, while a current failure goes to the error line through the describe function.
 */
#include "base/util/desk_model.h"

#include <QPointer>

#include "base/util/desk_document.h"
#include "core/api.h"
#include "core/session.h"

DeskModel::DeskModel(Inputs inputs, QObject *parent) : QObject(parent), m_inputs(std::move(inputs))
{
    // Calling an empty std::function throws, so a default is set before showFailure can need it.
    if (!m_inputs.describe)
        m_inputs.describe = describeFunction();
    m_list.setChanged([this] { Q_EMIT changed(); });
}

void DeskModel::showFailure(const std::exception_ptr &failure)
{
    m_list.setError(m_inputs.describe(failure));
}

std::function<bool()> DeskModel::stillSame()
{
    // The weak pointer turns null when the model is destroyed, so the returned check can be called
    // after that.
    const QPointer<DeskModel> self(this);
    const std::shared_ptr<Api> api = m_inputs.api;
    const QPointer<Session> session(m_inputs.session);
    // Tells a model made without a session from one whose session has since been destroyed; the
    // weak pointer is null in both cases.
    const bool withSession = m_inputs.session != nullptr;
    const std::optional<QString> business = api->businessId();
    return [self, api, session, withSession, business] {
        if (!self)
            return false;
        if (withSession && (!session || session->api() != api))
            return false;
        return api->businessId() == business;
    };
}

QCoro::Task<> DeskModel::loadList(DeskList::Load request)
{
    QCoro::Task<> loading = m_list.load(m_inputs.api, stillSame(), std::move(request), m_inputs.describe);
    co_await std::move(loading);
}

QCoro::Task<std::optional<Json>> DeskModel::readAll(QString path)
{
    const std::function<bool()> same = stillSame();
    try {
        QCoro::Task<Json> reading = m_inputs.api->list(path);
        Json records = co_await std::move(reading);
        if (same())
            co_return records;
    } catch (...) {
        if (same())
            showFailure(std::current_exception());
    }
    // Nothing means either a failure already shown or a stale reply, so the caller has no error
    // left to report.
    co_return std::nullopt;
}

QCoro::Task<std::optional<QByteArray>> DeskModel::document(QString path)
{
    const std::function<bool()> same = stillSame();
    try {
        QCoro::Task<QByteArray> fetching = desk_document::fetchPdf(m_inputs.api, path);
        QByteArray pdf = co_await std::move(fetching);
        if (same())
            co_return pdf;
    } catch (...) {
        // After the wait the model itself may be gone, and same() has to answer before a member is
        // used.
        if (same())
            showFailure(std::current_exception());
    }
    co_return std::nullopt;
}

Json DeskModel::choicesOf(const Json &records, const BranchAccess *access, const QString &module)
{
    Json choices = Json::array();
    for (const Json &record : records) {
        // Without access every record becomes a choice.
        if (access && !access->allows(json::at(record, "id"), module))
            continue;
        choices.push_back(Json{{"id", json::fromQString(json::textAt(record, "id"))}, {"name", json::at(record, "name")}});
    }
    return choices;
}
