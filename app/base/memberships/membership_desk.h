#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

#include "base/memberships/membership_offer_form.h"
#include "base/desk_kit/desk_model.h"
#include "base/util/json.h"

// The "Memberships" page without widgets: the three views (members, offers, attendance) loaded
// page by page, the Members search, and the preparation of every action before its dialog
// opens (choices loaded, start date worked out, the term handed to the till). Dialogs are the
// page's; once one closes, afterDialog() refreshes the session and reloads the view.
class MembershipDesk : public DeskModel {
    Q_OBJECT
public:
    enum class View { Members = 0, Offers = 1, Attendance = 2 };

    // What the quote dialog starts with.
    struct QuoteChoices {
        Json offers;          // the active offers of every branch
        CompactList customers;  // the business's customers, for the searchable field
        QDate today;
        QDate latestStart;
        QDate start;
        QString offer;        // the starting choices ("" for none)
        QString customer;
    };

    MembershipDesk(Inputs inputs, std::function<QCoro::Task<>()> refreshSession,
                   std::function<void(Json)> onCheckout, QObject *parent = nullptr);

    View view() const { return m_view; }
    // Empties the list and loads the first page of the view.
    void chooseView(View view);
    const QString &search() const { return m_search; }
    void setSearch(const QString &search) { m_search = search; }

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

private:
    QString firstAddress() const;

    std::function<QCoro::Task<>()> m_refreshSession;
    std::function<void(Json)> m_onCheckout;
    View m_view = View::Members;
    QString m_search;
};
