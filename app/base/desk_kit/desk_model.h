#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "base/desk_kit/desk_list.h"
#include "base/session/branch_access.h"
#include "base/session/business_list.h"
#include "base/util/describe.h"
#include "base/util/json.h"

class Api;
class Session;

// The model of a desk page whose lists come page by page with the workspace map (the
// memberships, classes, loyalty and prepaid desks): the inputs the shell hands the page, the
// desk list, the branches' modules read with every load, the check that a reply still belongs
// to the page, sign-in and business it was asked for, and the reads that prepare a dialog or
// fetch a document, whose failures go to the error line.
//
// A load asked for while one runs is ignored. After the page come the desk's companion reads
// (loyalty's programme), then the workspace map; all are applied together, or, on any failure,
// none, and the error line stays until a load succeeds.
class DeskModel : public QObject {
    Q_OBJECT
public:
    struct Inputs {
        std::shared_ptr<Api> api;
        Session *session = nullptr;  // for the sign-in check; none in some tests
        QString role;
        DescribeFunction describe;
    };

    DeskModel(Inputs inputs, QString paginationRefusal, QObject *parent = nullptr);

    const QString &role() const { return m_inputs.role; }
    const std::shared_ptr<Api> &api() const { return m_inputs.api; }
    const DescribeFunction &describe() const { return m_inputs.describe; }
    const DeskList &list() const { return m_list; }
    const BranchAccess &access() const { return m_access; }
    void showError(const QString &text);
    // The error line shows describe(failure).
    void showFailure(const std::exception_ptr &failure);

    // Made when an operation starts, asked after every wait: the page is still there and the
    // session still works through the same sign-in and business.
    std::function<bool()> stillSame();

    // Every record of a list (a dialog's choices); nothing, with the error line set, when the
    // read fails, and nothing when the page changed meanwhile.
    QCoro::Task<std::optional<Json>> readAll(QString path);
    // The choices of one of the business's big lists ("customers", "products"), made on a worker
    // from the Session's list (see businessChoices); nothing, with the error line set, when the
    // list cannot be read, and nothing when the page changed meanwhile.
    QCoro::Task<std::optional<Json>> readChoices(QString kind, RecordChoice choice);
    // One of the business's big lists ("customers", "products") for a searchable picker, the
    // records keep lets through (all without keep), sifted on a worker (see businessRecords);
    // nothing, with the error line set, when it cannot be read, and nothing when the page
    // changed meanwhile.
    QCoro::Task<std::optional<CompactList>> readList(QString kind,
                                                     std::function<bool(const CompactRecord &record)> keep = {});
    // A server-made PDF; nothing, with the error line set, when it cannot be fetched or what
    // came is not a PDF.
    QCoro::Task<std::optional<QByteArray>> document(QString path);

    // Records as the choices of a select, [{"id", "name"}]; with access, only the branches
    // where the module is on.
    static Json choicesOf(const Json &records, const BranchAccess *access = nullptr, const QString &module = QString());

    static constexpr const char *WorkspacePath = "/api/industry/workspace/";

Q_SIGNALS:
    void changed();

protected:
    // The first page from firstPage, or with more the next page; the companions after it, then
    // the workspace map unless the desk reads none (withWorkspace false).
    QCoro::Task<> loadList(QString firstPage, bool more, QStringList companions = {},
                           std::function<void(std::vector<Json>)> takeCompanions = {}, bool withWorkspace = true);
    // Switching views: the records and next address go at once.
    void clearList();

private:
    RequestScope requestScope();
    // Shows a read's failure on the error line (see withinScope).
    std::function<void(std::exception_ptr)> failureShown();

    Inputs m_inputs;
    DeskList m_list;
    BranchAccess m_access;
};
