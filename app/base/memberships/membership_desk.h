#pragma once

#include <QByteArray>
#include <QDate>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "base/memberships/membership_offer_form.h"
#include "base/util/desk_list.h"
#include "core/describe.h"
#include "core/json.h"

class Api;
class Session;

// The "Memberships" page without widgets: the three views (members, offers, attendance) loaded
// page by page, the Members search, and the preparation of every action before its dialog
// opens (choices loaded, start date worked out, the term handed to the till). Dialogs are the
// page's; once one closes, afterDialog() refreshes the session and reloads the view.
class MembershipDesk : public QObject {
    Q_OBJECT
public:
    enum class View { Members = 0, Offers = 1, Attendance = 2 };

    struct Inputs {
        std::shared_ptr<Api> api;
        Session *session = nullptr;  // for the staleness check; none in some tests
        QString role;
        DescribeFunction describe;
        std::function<QCoro::Task<>()> refreshSession;
        std::function<void(Json)> onCheckout;
    };

    // What the quote dialog starts with.
    struct QuoteChoices {
        QString id;           // the quote's client id, made once for the dialog
        Json offers;          // the active offers of every branch
        Json customers;
        QDate today;
        QDate latestStart;
        QDate start;
        QString offer;        // the starting choices ("" for none)
        QString customer;
    };

    explicit MembershipDesk(Inputs inputs, QObject *parent = nullptr);

    View view() const { return m_view; }
    // Empties the list and loads the first page of the view.
    void chooseView(View view);
    const QString &search() const { return m_search; }
    void setSearch(const QString &search) { m_search = search; }
    const QString &role() const { return m_inputs.role; }
    const std::shared_ptr<Api> &api() const { return m_inputs.api; }
    const DescribeFunction &describe() const { return m_inputs.describe; }
    const DeskList &list() const { return m_list; }

    // The first page of the view, or with more the next page; the workspace map with each.
    QCoro::Task<> load(bool more = false);
    // After a request dialog closed for any reason: the session is refreshed, then the view
    // reloaded; a failed refresh goes to the error line and nothing is reloaded.
    QCoro::Task<> afterDialog();

    // "Enroll / quote" and "Quote next term": nothing when the page closed or a check failed
    // (the error line says which).
    QCoro::Task<std::optional<QuoteChoices>> prepareQuote(Json previous = Json());
    // "Create offer" and "Edit future offer / availability".
    QCoro::Task<std::optional<MembershipOfferForm>> prepareOffer(std::optional<Json> offer = std::nullopt);
    // "Pay & activate": the term goes to the till through the shell, or the error line says
    // why it cannot.
    void payAndActivate(const Json &enrollment);
    // "Statement PDF": the document's bytes, or nothing with the error line set.
    QCoro::Task<std::optional<QByteArray>> statement(Json enrollment);
    void showError(const QString &text) { m_list.setError(text); }

Q_SIGNALS:
    void changed();

private:
    std::function<bool()> stillSame();
    QString firstAddress() const;

    Inputs m_inputs;
    View m_view = View::Members;
    QString m_search;
    DeskList m_list;
};
