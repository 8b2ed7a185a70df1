#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "base/rentals/rental_requests.h"
#include "base/rentals/rental_settlement.h"
#include "base/rentals/branch_desk_list.h"
#include "base/rentals/rental_desk_rules.h"
#include "base/util/compact_list.h"
#include "base/util/utc_instant.h"
#include "base/util/describe.h"
#include "base/util/json.h"

class Api;
class Session;

// What a reservation dialog is opened with: the branches running rentals, the customers, every
// hire asset, and the first start and due.
struct ReservationSetup {
    Json branches;
    CompactList customers;
    Json assets;
    UtcInstant start;
    UtcInstant due;
};

// What the asset registration dialog is opened with.
struct AssetSetup {
    Json branches;
    bool serialsOffered = false;
};

// The "Rentals & hire" desk without its widgets: the agreements or the fleet loaded page by page,
// the filter, the error line and the branch modules; and every operation the cards and the tool
// row start, up to the point where a dialog is shown (the page opens the dialogs through Hooks).
// Every dialog that writes ends with a session refresh and a reload of the first page.
class RentalDesk : public QObject {
    Q_OBJECT
public:
    // What the shell hands the desk.
    struct Inputs {
        Session *session = nullptr;
        std::shared_ptr<Api> api;
        QString role;
        std::optional<QString> shift;
        DescribeFunction describe = describeFunction();
        std::function<QCoro::Task<>()> refreshSession;
        std::function<void(Json)> onCheckout;
    };
    // The dialogs and pages the desk opens; each completes once closed. settle answers the
    // security to apply, or nothing when the dialog was closed without handing over.
    struct Hooks {
        std::function<QCoro::Task<>(ReservationSetup)> reserve;
        std::function<QCoro::Task<>(Json agreement, QString action, Json line)> contractAction;
        std::function<QCoro::Task<>(Json agreement, Json line, Json candidates)> substitute;
        std::function<QCoro::Task<>(Json agreement, bool extend, rental_requests::PeriodChange moments)> changePeriod;
        std::function<QCoro::Task<>(Json agreement)> history;
        std::function<QCoro::Task<>(Json agreement, bool refund)> deposit;
        std::function<QCoro::Task<std::optional<Decimal>>(Json agreement, rental_settlement::SettleFigures figures)> settle;
        std::function<QCoro::Task<>(AssetSetup setup)> addAsset;
        std::function<QCoro::Task<>(Json asset)> rates;
        std::function<QCoro::Task<>(Json asset, QString status)> assetAction;
        std::function<QCoro::Task<>()> setup;
        std::function<QCoro::Task<>(Json asset, Json destinations)> dispatchFleet;
        std::function<QCoro::Task<>(Json transfer, bool returnSource)> completeFleet;
        // Shows the fleet transfers page over the desk; the page calls transfersClosed() when
        // it is closed.
        std::function<void()> fleetTransfers;
        std::function<QCoro::Task<>(QByteArray pdf, QString name)> print;
    };

    RentalDesk(Inputs inputs, Hooks hooks, QObject *parent = nullptr);

    const Inputs &inputs() const { return m_inputs; }
    bool fleetTab() const { return m_fleetTab; }
    bool activeOnly() const { return m_activeOnly; }
    const BranchDeskList &list() const { return m_list; }
    bool loading() const { return m_list.busy(); }

    // Loads the first page of the current tab, or with more the next one. A first-page load asked
    // for while one runs (a dialog closed meanwhile) runs once more when the running one ends.
    QCoro::Task<> load(bool more = false);
    // The tab switch empties the list before loading; the filter reloads over the old cards.
    QCoro::Task<> showFleet(bool fleet);
    QCoro::Task<> setActiveOnly(bool activeOnly);

    QCoro::Task<> printDocument(QString address, QString name);
    QCoro::Task<> printAgreement(Json agreement);
    QCoro::Task<> printSecuritySummary();

    QCoro::Task<> reserve();
    QCoro::Task<> contractAction(Json agreement, QString action, Json line = Json());
    QCoro::Task<> substitute(Json agreement, Json line);
    QCoro::Task<> changePeriod(Json agreement, bool extend);
    QCoro::Task<> history(Json agreement);
    QCoro::Task<> deposit(Json agreement, bool refund);
    QCoro::Task<> settle(Json agreement);
    QCoro::Task<> addAsset();
    QCoro::Task<> rates(Json asset);
    QCoro::Task<> assetAction(Json asset, QString status);
    QCoro::Task<> setup();
    QCoro::Task<> dispatchFleet(Json asset);
    QCoro::Task<> completeFleet(Json transfer, bool returnSource);
    void fleetTransfers();
    // The fleet transfers page was closed: the desk reloads.
    QCoro::Task<> transfersClosed();
    // A failure shown on the desk's error line (from a dialog open over it).
    void showError(const QString &text);

    // After a form dialog closed, saved or not: the session is refreshed, then the first page
    // reloaded; a failure of either goes to the error line.
    QCoro::Task<> afterForm();

    static const QString NoReplacement;
    static const QString NoDestination;

Q_SIGNALS:
    void changed();

private:
    void fail(const std::exception_ptr &error);
    // A form dialog, then afterForm() once it has closed (while the desk is still there).
    QCoro::Task<> throughForm(QCoro::Task<> dialog);
    // The branches of /api/branches/ where rentals are on, by the last workspace map read.
    QCoro::Task<Json> rentalBranches(const RequestScope &scope);

    Inputs m_inputs;
    Hooks m_hooks;
    BranchDeskList m_list{rental_desk::InvalidPage};
    bool m_fleetTab = false;
    bool m_activeOnly = true;
};
