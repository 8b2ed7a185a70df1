#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "base/util/desk_list.h"
#include "core/describe.h"
#include "core/json.h"

class Api;
class Session;

// What the model of an industry desk page holds and does whatever the desk: the inputs the shell
// hands the page, the desk list, the check that a reply still belongs to the page, sign-in and
// business it was asked for, and the reads that prepare a dialog or fetch a document, whose
// failures go to the error line.
class DeskModel : public QObject {
    Q_OBJECT
public:
    struct Inputs {
        std::shared_ptr<Api> api;
        Session *session = nullptr;  // for the staleness check; none in some tests
        QString role;
        DescribeFunction describe;
    };

    explicit DeskModel(Inputs inputs, QObject *parent = nullptr);

    const QString &role() const { return m_inputs.role; }
    const std::shared_ptr<Api> &api() const { return m_inputs.api; }
    const DescribeFunction &describe() const { return m_inputs.describe; }
    const DeskList &list() const { return m_list; }
    void showError(const QString &text) { m_list.setError(text); }
    // The error line shows describe(the current exception).
    void showFailure(const std::exception_ptr &failure);

    // Made when an operation starts, asked after every wait: the page is still there and the
    // session still works through the same sign-in and business.
    std::function<bool()> stillSame();

    // Every record of a list (a dialog's choices); nothing, with the error line set, when the
    // read fails, and nothing when the page changed meanwhile.
    QCoro::Task<std::optional<Json>> readAll(QString path);
    // A server-made PDF; nothing, with the error line set, when it cannot be fetched.
    QCoro::Task<std::optional<QByteArray>> document(QString path);

    // Records as the choices of a select, [{"id", "name"}]; with access, only the branches
    // where the module is on.
    static Json choicesOf(const Json &records, const BranchAccess *access = nullptr, const QString &module = QString());

Q_SIGNALS:
    void changed();

protected:
    QCoro::Task<> loadList(DeskList::Load request);

    Inputs m_inputs;
    DeskList m_list;
};
