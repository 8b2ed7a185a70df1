#pragma once

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include "common/json_value.h"
#include "common/record_store.h"

#include "platform/account_store.h"

// The sample shop's memberships, classes, reward accounts and prepaid balances, dated from the
// day the database is seeded:
// - a "supervisor" account in the shop (role "supervisor"), made only when none exists;
// - instructors, the offers "Monthly gym" (30 days, unlimited, 3,000.00) and "10-visit pass"
//   (60 days, 10 visits) at Main Street, five terms (an unpaid quote, one active and checked in,
//   one frozen, one suspended, one ending next week) with their visits;
// - three classes (one full, one cancelled) with bookings;
// - the reward programme with four accounts (one negative) and three prepaid accounts (one
//   with spending stopped).
class MembershipSeed {
public:
    MembershipSeed(AccountStore &accounts, RecordStore &records, QDateTime now);

    void addTo(const QString &business, const QHash<QString, QString> &passwords);

private:
    void addSupervisor(const QString &business, const QHash<QString, QString> &passwords);
    QList<Json> addInstructors(const QString &business, const QList<Json> &branches);
    void addTerms(const QString &business, const QList<Json> &customers, const Json &monthly, const Json &visits);
    void addClasses(const QString &business, const QList<Json> &instructors, const Json &monthly);
    void addLoyalty(const QString &business, const QList<Json> &customers);
    void addPrepaid(const QString &business, const QList<Json> &customers, const Json &branch);

    Json addOffer(const QString &business, const Json &branch, const char *name, qint64 days, qint64 visits,
                  const char *price);
    Json addTerm(const QString &business, const QString &key, const Json &offer, const Json &customer,
                 const QDate &startsOn, bool paid);
    Json addVisit(const QString &business, Json &term, const QString &key, const QDateTime &in,
                  const QDateTime &out, const QString &correction);
    QDateTime localMoment(int dayOffset, int hour, int minute) const;
    void store(const QString &business, const char *kind, Json record);

    AccountStore &m_accounts;
    RecordStore &m_records;
    QDateTime m_now;
    QDate m_today;
    QList<Json> m_terms;
};
