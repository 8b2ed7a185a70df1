/*
 * Turns the desk's Json records into the text lines, titles and tab names of its page. The
 * functions keep no state between calls and read their input through shown(), which handles
 * scalars, arrays and maps, nested ones included. Where a missing value means something, a
 * function tests for null before formatting and puts in its own wording, such as "Not set" or "No
 * recent sales".
 */
#include "base/catalogue/liquor_view.h"

namespace liquor_view {
namespace {

// Calls itself for arrays and scheduleText() for maps, which calls back here for each value; each
// call goes one level deeper, so the recursion ends. The array ["17:00", "20:30"] becomes [17:00,
// 20:30].
QString shown(const Json &value)
{
    if (value.is_array()) {
        QStringList items;
        for (const Json &item : value)
            items.append(shown(item));
        return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    if (value.is_object())
        return scheduleText(value);
    return json::text(value);
}

QString at(const Json &object, const char *key)
{
    return shown(json::at(object, key));
}

QString orNotSet(const Json &object, const char *key)
{
    // Only null reads as "Not set"; an empty licence reference is shown as empty.
    const Json &value = json::at(object, key);
    return value.is_null() ? QStringLiteral("Not set") : shown(value);
}

}  // namespace

const Json &rows(const Json &list)
{
    // The result refers either to the argument or to this static array, so it must not be kept
    // longer than the list passed in.
    static const Json empty = Json::array();
    return list.is_array() ? list : empty;
}

const Json &listAt(const Json &object, const char *key)
{
    return rows(json::at(object, key));
}

QStringList tabsFor(const QString &role)
{
    // The desk accepts only tabs from this list and starts on "Overview" or "Counts" by exact
    // text, so renaming either one means changing its constructor too.
    if (role != QLatin1String("administrator"))
        return {QStringLiteral("Counts")};
    return {QStringLiteral("Overview"), QStringLiteral("Drinks"),  QStringLiteral("Packs"),
            QStringLiteral("Counts"),   QStringLiteral("Losses"),  QStringLiteral("Reorder"),
            QStringLiteral("Shift control"), QStringLiteral("Branch policy")};
}

QString metricValue(const Json &summary, const char *key)
{
    // The currency comes first: KES and 1250 give "KES 1250", and a missing metric gives "KES —",
    // which keeps it distinct from zero.
    const Json &value = json::at(summary, key);
    return json::textAt(summary, "currency") + QLatin1Char(' ') + (value.is_null() ? QStringLiteral("—") : shown(value));
}

QString metricNote(const QString &title)
{
    // Chosen by the displayed title, so rewording that metric's title would silently give it the
    // general note.
    if (title == QLatin1String("Gross profit today"))
        return QStringLiteral("Sales before tax less recorded stock cost; excludes operating expenses.");
    return QStringLiteral("Current selected branch, from this workspace and its last synchronisation.");
}

QString topProductTotal(const Json &summary, const Json &entry)
{
    return json::textAt(summary, "currency") + QLatin1Char(' ') + at(entry, "total");
}

QStringList connectedPages(const Json &policy)
{
    QStringList keys = {QStringLiteral("Returnable containers"), QStringLiteral("Approved prices"),
                        QStringLiteral("purchases"), QStringLiteral("shifts"), QStringLiteral("Reports"),
                        QStringLiteral("ERP workspace"), QStringLiteral("Delivery dispatch")};
    // Must be a boolean true; a missing policy, as in an empty map, leaves the page out.
    if (json::at(policy, "bar_mode") == Json(true))
        keys.append(QStringLiteral("Tables & kitchen"));
    return keys;
}

QString drinkLine(const Json &drink)
{
    // A drink whose alcoholic flag is missing reads as "Non-alcoholic".
    return at(drink, "brand") + QStringLiteral(" · ") + at(drink, "category") + QStringLiteral(" · ")
           + at(drink, "volume_ml") + QStringLiteral(" ml · ")
           + (json::at(drink, "alcoholic") == Json(true) ? QStringLiteral("Alcoholic") : QStringLiteral("Non-alcoholic"));
}

QString packLine(const Json &pack)
{
    return at(pack, "factor") + QStringLiteral(" base units · Barcode ") + at(pack, "barcode");
}

QString lossLine(const Json &loss)
{
    return at(loss, "quantity") + QStringLiteral(" units · Cost ") + at(loss, "cost") + QStringLiteral(" · ") + at(loss, "reason");
}

QString reorderLine(const Json &entry)
{
    // Null and zero differ here: null says there are no recent sales, while 0 is shown as 0 days
    // left.
    const Json &daysLeft = json::at(entry, "days_left");
    return QStringLiteral("On hand ") + at(entry, "quantity") + QStringLiteral(" · Sold/30 days ") + at(entry, "sold_30_days")
           + QLatin1Char('\n') + QStringLiteral("Days left ")
           + (daysLeft.is_null() ? QStringLiteral("No recent sales") : shown(daysLeft))
           + QStringLiteral(" · Suggested base units ") + at(entry, "suggested_order") + QStringLiteral(" · Idle days ")
           + at(entry, "idle_days");
}

QString mpesaLine(const Json &summary)
{
    // Unlike the metrics, a missing figure is shown as 0 and not as a dash.
    const Json &value = json::at(summary, "unverified_mpesa");
    return QStringLiteral("Cashier-recorded M-Pesa awaiting independent confirmation: ")
           + (value.is_null() ? QStringLiteral("0") : shown(value));
}

QString shiftLine(const Json &shift)
{
    return QStringLiteral("Expected ") + at(shift, "expected") + QStringLiteral(" · Counted ") + at(shift, "counted")
           + QStringLiteral(" · Variance ") + at(shift, "variance") + QLatin1Char('\n') + at(shift, "closed_at");
}

QString scheduleText(const Json &hours)
{
    // A schedule for one day reads {0: [17:00, 20:30]}; anything that is not a map, null included,
    // reads {}.
    QStringList entries;
    if (hours.is_object()) {
        for (auto entry = hours.begin(); entry != hours.end(); ++entry)
            entries.append(QString::fromStdString(entry.key()) + QStringLiteral(": ") + shown(entry.value()));
    }
    return QLatin1Char('{') + entries.join(QStringLiteral(", ")) + QLatin1Char('}');
}

QStringList policyLines(const Json &policy)
{
    // A missing age_check is shown as off here, although the policy form starts with that box
    // ticked.
    return {QStringLiteral("Age confirmation: ")
                + (json::at(policy, "age_check") == Json(true) ? QStringLiteral("Required") : QStringLiteral("Not configured / off")),
            QStringLiteral("Minimum age: ") + orNotSet(policy, "minimum_age"),
            QStringLiteral("Licence: ") + orNotSet(policy, "licence_reference"),
            QStringLiteral("Expiry: ") + orNotSet(policy, "licence_expires"),
            QStringLiteral("Weekday schedule: ") + scheduleText(json::at(policy, "hours"))};
}

QString countTitle(const Json &count)
{
    return at(count, "branch_name") + QStringLiteral(" · ") + at(count, "status");
}

QString countLineTitle(const Json &line)
{
    return at(line, "name") + QLatin1Char(' ') + at(line, "lot");
}

QString countLineDetail(const Json &line)
{
    // Tested as text, so a blank entry reads "Not entered" while a counted zero is shown as 0.
    const QString counted = at(line, "counted");
    QString text = QStringLiteral("Counted: ") + (counted.isEmpty() ? QStringLiteral("Not entered") : counted);
    // Difference and cost depend on the expected balance being present, so a line sent without it
    // shows the counted figure alone and the count stays blind.
    if (!json::at(line, "expected").is_null())
        text += QStringLiteral(" · Expected ") + at(line, "expected") + QStringLiteral(" · Difference ") + at(line, "variance")
                + QStringLiteral(" · Cost ") + at(line, "cost");
    return text;
}

}  // namespace liquor_view
