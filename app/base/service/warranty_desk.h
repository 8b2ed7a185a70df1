#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "base/desk_kit/desk_model.h"
#include "base/util/json.h"

class Api;
class Session;

// The warranties desk without its widgets: registrations (searchable) and claims page by page,
// the card actions a role may take, and the three note requests (receive a claim, move a claim,
// void a registration).
class WarrantyDesk : public DeskModel {
    Q_OBJECT
public:
    enum class NoteAction { ReceiveClaim, ClaimState, VoidRegistration };

    // One note request as the dialog shows and sends it.
    struct NoteRequest {
        QString title;
        QStringList texts;
        QString fieldLabel;
        int maxLength = 1000;
        QString path;
        // The body for the dialog's client identifier and the trimmed note.
        std::function<Json(const QString &clientId, const QString &note)> body;
    };

    static constexpr const char *OnlineText =
        "Registration and claims require an online connection. Coverage approval "
        "does not create replacement stock or a payment.";
    static constexpr const char *EmptyText = "No records found.";
    static constexpr const char *EmptyNoteText = "Enter a note before continuing.";
    static constexpr const char *RetryLine = "Retry preserves this request.";
    static constexpr const char *VoidText =
        "Check the physical serial carefully. Voiding coverage preserves its history "
        "and does not issue a refund or change stock. Resolve open claims first.";

    explicit WarrantyDesk(Inputs inputs, QObject *parent = nullptr);

    bool claimsView() const { return m_claims; }
    bool busy() const { return list().busy(); }
    const Json &records() const { return list().records(); }
    const std::optional<QString> &error() const { return list().error(); }
    bool hasMore() const { return list().next().has_value(); }
    bool employee() const { return role() == QLatin1String("employee"); }
    // "Register sold item" is offered in the registrations view to every role but employees.
    bool canRegister() const { return !m_claims && !employee(); }

    static QString firstPage(bool claims, const QString &search);
    void setSearch(const QString &text) { m_search = text; }
    QCoro::Task<> load(bool more = false);
    // Only while not busy: the other view's records go at once, then it loads.
    QCoro::Task<> switchView(bool claims);

    QString cardTitle(const Json &record) const;
    QStringList cardLines(const Json &record) const;
    // A claim's state buttons (its next states, not for employees).
    QStringList claimStates(const Json &claim) const;
    static bool voided(const Json &registration);
    bool canReceiveClaim(const Json &registration) const { return !voided(registration); }
    bool canVoid(const Json &registration) const { return !employee() && !voided(registration); }

    static NoteRequest note(NoteAction action, const Json &record, const QString &state = QString());

    static QString documentPath(const Json &registration);
    static QString documentName(const Json &registration);

private:
    bool m_claims = false;
    QString m_search;
};
