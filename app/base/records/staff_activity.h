#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

#include "base/util/json.h"

// The staff activity log without its widgets: the audit entries newest first, the texts of each
// entry (title, actor, detail lines, time) and the filters by staff member, action, dates and
// free text.
class StaffActivity {
public:
    using DateRange = std::pair<QDate, QDate>;

    // The title of an action key: the fixed titles of the well-known keys, else the key's words
    // ("loyalty_points_awarded" reads "Loyalty points awarded", "priceRuleChanged" reads "Price
    // rule changed"), and "Activity recorded" for an empty key.
    static QString title(const QString &action);
    // "System" for an entry without actor.
    static QString actor(const Json &entry);
    // The reason, amount, payment method and reference lines, as far as present.
    static QString detail(const Json &entry);
    // The entry's local time as "dd MMM yyyy, HH:mm:ss" (month in the user's locale), or nothing.
    static std::optional<QString> timeText(const Json &entry);
    // "05 Jan - 12 Feb 2026", month names in the user's locale.
    static QString rangeText(const DateRange &range);

    // Replaces the entries, sorted newest first by created_at as text.
    void setEntries(Json entries);
    const Json &entries() const { return m_entries; }

    // Filters; none means all.
    std::optional<QString> staffMember;
    std::optional<QString> action;
    std::optional<DateRange> dates;
    QString search;

    // The entries that pass every filter, in order.
    QList<Json> matching() const;
    bool matches(const Json &entry) const;
    // The distinct actors, sorted; the distinct action keys, sorted.
    QStringList actors() const;
    QStringList actions() const;

private:
    Json m_entries = Json::array();
};
