#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

#include "base/util/json.h"

// The generic create and edit form of the plain record kinds without its widgets: the field map
// of each kind, the values as the user left them, and the body built from them. No client id is
// sent; every save builds its body again from the fields as they stand.
//
// One guard beyond the plain form: a create that got no reply, or a reply of 500 or more, may
// have been saved, so the next "Save" of that form asks before sending another create.
class RecordFormState {
public:
    // One field of a kind: a text field with its description, a switch ("bool"), or the expense
    // branch choice.
    struct Field {
        QString key;
        QString description;  // the text field's label; empty for a switch or the branch choice
        bool isSwitch = false;
        bool isBranchChoice = false;
    };

    // The kinds the form serves and their fields, in display order.
    static QList<Field> fieldsOf(const QString &kind);
    static bool serves(const QString &kind);

    // branches: the loaded branches (a new product or an expense form); sessionBranch: the
    // Session's chosen branch.
    RecordFormState(QString kind, std::optional<Json> record, Json branches, std::optional<QString> sessionBranch);

    const QString &kind() const { return m_kind; }
    bool creating() const { return !m_record; }
    const std::optional<Json> &record() const { return m_record; }
    const QList<Field> &fields() const { return m_fields; }
    const Json &branches() const { return m_branches; }
    bool needsBranches() const;
    // "Add Products", "Edit Suppliers".
    QString title() const;
    // The fixed note of the products form, or empty.
    QString note() const;

    QString text(const QString &key) const { return m_texts.value(key); }
    void setText(const QString &key, const QString &text) { m_texts.insert(key, text); }
    bool switchOn(const QString &key) const { return m_switches.value(key); }
    void setSwitch(const QString &key, bool on) { m_switches.insert(key, on); }
    const std::optional<QString> &expenseBranch() const { return m_expenseBranch; }
    void setExpenseBranch(std::optional<QString> branch) { m_expenseBranch = std::move(branch); }

    // "Add stock already owned", only for a new product.
    bool offersOpeningStock() const { return creating() && m_kind == QLatin1String("products"); }
    bool openingStock() const { return m_openingStock; }
    void setOpeningStock(bool on) { m_openingStock = on; }
    const std::optional<QString> &openingBranch() const { return m_openingBranch; }
    void setOpeningBranch(std::optional<QString> branch) { m_openingBranch = std::move(branch); }
    const QString &openingQuantity() const { return m_openingQuantity; }
    void setOpeningQuantity(const QString &text) { m_openingQuantity = text; }

    // The body of a save; throws an AppError with the user's text when the inputs cannot be sent.
    Json body() const;
    // POST /api/<kind>/ when creating, PATCH /api/<kind>/<id>/ when editing.
    QString path() const;

    bool saving() const { return m_saving; }
    void setSaving(bool saving) { m_saving = saving; }
    const QString &error() const { return m_error; }
    void setError(QString error) { m_error = std::move(error); }
    // A create may have been saved without an answer: the next save asks first.
    bool mayAlreadyBeSaved() const { return m_mayAlreadyBeSaved; }
    // A save the form refused before sending (the text is the user's).
    void refused(const QString &text);
    // A request that failed: the status of its reply, none when no reply came.
    void failed(const QString &text, std::optional<int> status);
    void succeeded();

    static const QString MaybeSavedNote;

private:
    bool branchLoaded(const QString &id) const;

    QString m_kind;
    std::optional<Json> m_record;
    QList<Field> m_fields;
    Json m_branches;
    QHash<QString, QString> m_texts;
    QHash<QString, bool> m_switches;
    std::optional<QString> m_expenseBranch;
    bool m_openingStock = false;
    std::optional<QString> m_openingBranch;
    QString m_openingQuantity = QStringLiteral("1");
    bool m_saving = false;
    QString m_error;
    bool m_mayAlreadyBeSaved = false;
};
