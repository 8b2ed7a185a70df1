/*
 * Runs a desk page's asynchronous reads and keeps a late reply from changing a page that has moved
 * on. loadList fills the desk list between its begin and end, gathers the page, companions and
 * workspace map in locals, and applies them in one go. The single reads, such as readAll and
 * document, return their result to the caller and leave the list's records alone. Failures of both
 * kinds become the error line through describe, and changed tells listeners that something is new.
 */
#include "base/desk_kit/desk_model.h"

#include <QPointer>

#include "base/util/document_download.h"
#include "base/net/api.h"
#include "base/util/format_error.h"
#include "base/session/request_scope.h"
#include "base/session/within_scope.h"

DeskModel::DeskModel(Inputs inputs, QString paginationRefusal, QObject *parent)
    : QObject(parent), m_inputs(std::move(inputs)), m_list(std::move(paginationRefusal))
{
    // showFailure and loadList call describe without a check, and an empty std::function would
    // throw there.
    if (!m_inputs.describe)
        m_inputs.describe = describeFunction();
}

void DeskModel::showError(const QString &text)
{
    m_list.setError(text);
    Q_EMIT changed();
}

void DeskModel::showFailure(const std::exception_ptr &failure)
{
    showError(m_inputs.describe(failure));
}

void DeskModel::clearList()
{
    m_list.clear();
    Q_EMIT changed();
}

std::function<bool()> DeskModel::stillSame()
{
    // The returned function holds its own copy of the scope, so the check can outlive this call.
    const RequestScope scope(m_inputs.api, m_inputs.session, this);
    return [scope] { return scope.stillSame(); };
}

QCoro::Task<> DeskModel::loadList(QString firstPage, bool more, QStringList companions,
                                  std::function<void(std::vector<Json>)> takeCompanions, bool withWorkspace)
{
    if (!m_list.begin())
        co_return;
    const std::optional<QString> address = m_list.address(more, firstPage);
    if (!address) {
        // The busy flag must be given back on this path too, or begin would turn down later loads.
        m_list.end();
        co_return;
    }
    Q_EMIT changed();
    // The model may be destroyed while a read waits. The QPointer shows that afterwards, and the
    // local copy of the shared api keeps it alive for the remaining reads.
    const QPointer<DeskModel> self(this);
    const std::function<bool()> same = stillSame();
    const std::shared_ptr<Api> api = m_inputs.api;
    try {
        QCoro::Task<Json> reading = m_list.readPage(api, *address);
        const Json page = co_await std::move(reading);
        std::vector<Json> read;
        for (const QString &path : companions) {
            QCoro::Task<Json> companion = api->get(path);
            Json value = co_await std::move(companion);
            // A bad companion throws before anything is applied, so the old records and access
            // stay as they were.
            if (!value.is_object())
                throw FormatError(QStringLiteral("The reply could not be read: it is not a record."));
            read.push_back(std::move(value));
        }
        Json workspace;
        if (withWorkspace) {
            QCoro::Task<Json> mapping = api->get(QString::fromLatin1(WorkspacePath));
            workspace = co_await std::move(mapping);
        }
        if (self && same()) {
            m_list.succeed(page, more);
            if (withWorkspace)
                m_access = BranchAccess::fromWorkspace(workspace);
            if (takeCompanions)
                takeCompanions(std::move(read));
        }
    } catch (...) {
        // A failure that belongs to an earlier sign-in or business is dropped, just as a late page
        // is.
        if (self && same())
            m_list.fail(m_inputs.describe(std::current_exception()));
    }
    // With the model gone its members must not be touched. If only the scope changed, the reply
    // was dropped, but the load is still ended so that the next one can start.
    if (!self)
        co_return;
    m_list.end();
    Q_EMIT changed();
}

RequestScope DeskModel::requestScope()
{
    return RequestScope(m_inputs.api, m_inputs.session, this);
}

std::function<void(std::exception_ptr)> DeskModel::failureShown()
{
    // Called only while the scope holds, so the model is still there.
    return [this](std::exception_ptr failure) { showFailure(failure); };
}

QCoro::Task<std::optional<Json>> DeskModel::readAll(QString path)
{
    // The scope is taken before the read starts, so a change during the wait is noticed.
    // readChoices, readList and document keep the same order.
    const RequestScope scope = requestScope();
    QCoro::Task<Json> reading = scope.api()->list(std::move(path));
    QCoro::Task<std::optional<Json>> kept = withinScope(scope, std::move(reading), failureShown());
    co_return co_await std::move(kept);
}

QCoro::Task<std::optional<Json>> DeskModel::readChoices(QString kind, RecordChoice choice)
{
    const RequestScope scope = requestScope();
    QCoro::Task<Json> reading = businessChoices(scope, std::move(kind), std::move(choice));
    QCoro::Task<std::optional<Json>> kept = withinScope(scope, std::move(reading), failureShown());
    co_return co_await std::move(kept);
}

QCoro::Task<std::optional<CompactList>> DeskModel::readList(QString kind, std::function<bool(const CompactRecord &)> keep)
{
    const RequestScope scope = requestScope();
    QCoro::Task<CompactList> reading = businessRecords(scope, std::move(kind), std::move(keep));
    QCoro::Task<std::optional<CompactList>> kept = withinScope(scope, std::move(reading), failureShown());
    co_return co_await std::move(kept);
}

QCoro::Task<std::optional<QByteArray>> DeskModel::document(QString path)
{
    const RequestScope scope = requestScope();
    QCoro::Task<QByteArray> fetching = downloadPdf(scope.api(), std::move(path));
    QCoro::Task<std::optional<QByteArray>> kept = withinScope(scope, std::move(fetching), failureShown());
    co_return co_await std::move(kept);
}

Json DeskModel::choicesOf(const Json &records, const BranchAccess *access, const QString &module)
{
    Json choices = Json::array();
    for (const Json &record : records) {
        // Without access no record is skipped. With it, a branch whose id the map does not allow
        // for the module is left out.
        if (access && !access->allows(json::at(record, "id"), module))
            continue;
        choices.push_back(Json{{"id", json::fromQString(json::textAt(record, "id"))}, {"name", json::at(record, "name")}});
    }
    return choices;
}
