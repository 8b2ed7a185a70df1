#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "base/records/write_request.h"
#include "base/util/describe.h"
#include "base/util/json.h"

class Api;

// The catalogue's specification fields: their kinds, the body of an added or edited field, and
// the edit dialog's state. A field's body is built once, at the first save, and every retry
// sends exactly those bytes (same "id" for a new field, same "operation_id" for an edit) until
// the dialog closes.
class CatalogueFieldForm {
public:
    static constexpr const char *Path = "/api/industry/catalogue-fields/";
    struct Kind {
        const char *key;
        const char *label;
    };
    // text, number, date, choice, boolean, in the order the drop-down offers them.
    static const QList<Kind> &kinds();
    // "Red\n\n  Blue " -> ["Red", "Blue"].
    static QStringList splitChoices(const QString &text);

    // field: the listed record to edit, or nothing to add one.
    explicit CatalogueFieldForm(std::optional<Json> field);

    bool editing() const { return m_field.has_value(); }
    QString label;
    QString kind;
    QString choicesText;
    bool active = true;

    // The body as the inputs stand now.
    Json buildBody() const;
    // Sends the frozen body, building and freezing it first when there is none.
    QCoro::Task<WriteResult> save(std::shared_ptr<Api> api);
    const std::shared_ptr<WriteRequest> &request() const { return m_request; }

private:
    std::optional<Json> m_field;
    std::shared_ptr<WriteRequest> m_request = WriteRequest::create(WritePolicy::KeepUntilClosed);
};

// The catalogue field values of one item: what its dialog loaded, what is typed and chosen, and
// the save body that a retry resends unchanged. A reload that succeeds drops a kept body and
// gives the inputs back with the stored values.
class CatalogueDetails : public QObject {
    Q_OBJECT
public:
    CatalogueDetails(std::shared_ptr<Api> api, Json item, DescribeFunction describe, QObject *parent = nullptr);

    QString path() const;
    const Json &item() const { return m_item; }
    bool loaded() const { return m_details.has_value(); }
    const Json &fields() const { return m_fields; }
    bool busy() const { return m_busy; }
    bool holdsFrozen() const { return m_request->holdsFrozen(); }
    const std::optional<Json> &frozenBody() const { return m_request->frozenBody(); }
    const QString &errorText() const { return m_error; }
    // The stored value of a field as the loaded details hold it (null when none).
    Json storedValue(const QString &fieldId) const;

    static bool isActive(const Json &field);
    static bool choosesFromList(const Json &field);  // "boolean" and "choice"
    // Text inputs (every kind but boolean and choice) and chosen values ("" for "Not set").
    QHash<QString, QString> texts;
    QHash<QString, QString> choices;

    // Reads the details; nothing while busy. Failures keep what was loaded.
    QCoro::Task<> load();
    // Sends the frozen body (built now when there is none); true once saved.
    QCoro::Task<bool> save();
    Json buildBody() const;

Q_SIGNALS:
    void changed();
    // A load succeeded: the inputs start again from the stored values.
    void valuesLoaded();

private:
    std::shared_ptr<Api> m_api;
    Json m_item;
    DescribeFunction m_describe;
    std::optional<Json> m_details;
    Json m_fields = Json::array();
    bool m_busy = false;
    QString m_error;
    std::shared_ptr<WriteRequest> m_request = WriteRequest::create(WritePolicy::KeepUntilClosed);
};
