/*
 * Keeps a list of staff activity entries sorted by creation time, newest first, and picks those
 * that pass the current filters. It also words an entry for display, and the search runs over
 * those same words, so users find what they can read. setEntries() supplies the entries that
 * matching(), actors() and actions() read; the wording methods work on the entry or value they are
 * given.
 */
#include "base/records/staff_activity.h"

#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

#include "base/records/record_format.h"

namespace {

std::optional<QDateTime> readMoment(const Json &entry)
{
    return readRecordMoment(json::at(entry, "created_at"));
}

}  // namespace

// Known actions have a fixed title; others are worded from the key. "priceChanged" becomes "price
// Changed", then "price changed", and finally "Price changed".
QString StaffActivity::title(const QString &action)
{
    static const QHash<QString, QString> titles = {
        {QStringLiteral("sale_completed"), QStringLiteral("Sale completed")},
        {QStringLiteral("purchase_received"), QStringLiteral("Stock received")},
        {QStringLiteral("purchase_created"), QStringLiteral("Purchase recorded")},
        {QStringLiteral("refund"), QStringLiteral("Refund processed")},
        {QStringLiteral("refund_created"), QStringLiteral("Refund request recorded")},
        {QStringLiteral("customer_repayment"), QStringLiteral("Customer repayment received")},
        {QStringLiteral("stock_adjustment"), QStringLiteral("Stock count adjusted")},
        {QStringLiteral("stock_adjustment_request"), QStringLiteral("Stock adjustment recorded")},
        {QStringLiteral("opening_stock"), QStringLiteral("Opening stock recorded")},
        {QStringLiteral("opening_stock_recorded"), QStringLiteral("Opening stock entered")},
        {QStringLiteral("product_variants_created"), QStringLiteral("Product sizes and colours created")},
        {QStringLiteral("transfer_dispatch"), QStringLiteral("Stock transfer dispatched")},
        {QStringLiteral("transfer_receive"), QStringLiteral("Stock transfer received")},
        {QStringLiteral("expense_approved"), QStringLiteral("Expense approved")},
        {QStringLiteral("staff_created"), QStringLiteral("Staff account created")},
    };
    if (const auto fixed = titles.constFind(action); fixed != titles.constEnd())
        return *fixed;
    static const QRegularExpression camel(QStringLiteral("([a-z])([A-Z])"));
    QString words = QString(action).replace(QLatin1Char('_'), QLatin1Char(' '));
    // Has to run before toLower(), since the word border is found by a lower-case letter followed
    // by an upper-case one. Runs of capitals aren't split: "SKUChanged" ends as "Skuchanged".
    words.replace(camel, QStringLiteral("\\1 \\2"));
    words = words.toLower();
    if (words.isEmpty())
        return QStringLiteral("Activity recorded");
    return words.left(1).toUpper() + words.mid(1);
}

QString StaffActivity::actor(const Json &entry)
{
    const Json &name = json::at(entry, "actor_name");
    return name.is_null() ? QStringLiteral("System") : recordTextForm(name);
}

// Gives one line per known detail, in the fixed order of the add() calls, and an empty text when
// the entry has no details object.
QString StaffActivity::detail(const Json &entry)
{
    const Json &details = json::at(entry, "details");
    if (!details.is_object())
        return QString();
    QStringList lines;
    const auto add = [&](const char *key, const QString &label, bool skipEmpty) {
        const Json &value = json::at(details, key);
        // Null values are left out. An empty string is left out just for the payment reference;
        // the other labels would appear with nothing after them. The is_string() test comes first
        // because get_ref throws on another type.
        if (value.is_null() || (skipEmpty && value.is_string() && value.get_ref<const std::string &>().empty()))
            return;
        lines.append(label + recordTextForm(value));
    };
    add("reason", QStringLiteral("Reason: "), false);
    add("amount", QStringLiteral("Amount: "), false);
    add("method", QStringLiteral("Payment method: "), false);
    add("reference", QStringLiteral("Payment reference: "), true);
    return lines.join(QLatin1Char('\n'));
}

// Uses the default locale's month names. An entry without a readable time gives nullopt, leaving
// the caller to choose what to show.
std::optional<QString> StaffActivity::timeText(const Json &entry)
{
    const std::optional<QDateTime> moment = readMoment(entry);
    if (!moment)
        return std::nullopt;
    return QLocale().toString(*moment, QStringLiteral("dd MMM yyyy, HH:mm:ss"));
}

// The year is written once, after the second date: in an English locale 3 to 9 March 2024 reads
// "03 Mar - 09 Mar 2024".
QString StaffActivity::rangeText(const DateRange &range)
{
    const QLocale locale;
    return locale.toString(range.first, QStringLiteral("dd MMM")) + QStringLiteral(" - ")
           + locale.toString(range.second, QStringLiteral("dd MMM yyyy"));
}

void StaffActivity::setEntries(Json entries)
{
    // Anything but an array becomes an empty list, so the loops over m_entries meet array elements
    // only.
    if (!entries.is_array())
        entries = Json::array();
    // The times are compared as text, so newest first depends on their being written in one form
    // that sorts by time. Entries with equal times keep the order they came in.
    std::stable_sort(entries.begin(), entries.end(), [](const Json &a, const Json &b) {
        return json::textAt(a, "created_at") > json::textAt(b, "created_at");
    });
    m_entries = std::move(entries);
}

// Every filter that is set must pass. The text search comes last because it has to build the
// entry's whole wording.
bool StaffActivity::matches(const Json &entry) const
{
    if (staffMember && actor(entry) != *staffMember)
        return false;
    if (action && json::textAt(entry, "action") != *action)
        return false;
    if (dates) {
        const std::optional<QDateTime> moment = readMoment(entry);
        // An entry without a readable time can't be placed in a range, so a date filter hides it,
        // though it remains listed when no dates are set.
        if (!moment)
            return false;
        const QDateTime start(dates->first, QTime(0, 0), Qt::LocalTime);
        const QDateTime end = QDateTime(dates->second, QTime(0, 0), Qt::LocalTime).addSecs(86'400);
        if (*moment < start || *moment >= end)
            return false;
    }
    // Built from the title, not the raw action key, and with the labels of the details: searching
    // "reason" finds each entry that shows a reason. An empty search is contained in any text and
    // lets everything through.
    const QString text = actor(entry) + QLatin1Char(' ') + title(json::textAt(entry, "action")) + QLatin1Char(' ')
                         + detail(entry);
    return text.toLower().contains(search.toLower());
}

// Returns copies in the stored order, so the result needs no sorting of its own.
QList<Json> StaffActivity::matching() const
{
    QList<Json> out;
    for (const Json &entry : m_entries) {
        if (matches(entry))
            out.append(entry);
    }
    return out;
}

// Collected from all entries rather than the filtered ones, so the choices don't shrink once a
// filter is set. "System" is among them when an entry has no actor name, and choosing it works
// because matches() compares the same wording.
QStringList StaffActivity::actors() const
{
    QSet<QString> seen;
    for (const Json &entry : m_entries)
        seen.insert(actor(entry));
    QStringList out(seen.begin(), seen.end());
    // A QSet has no dependable order; sorting gives the choices a fixed, case-sensitive one.
    std::sort(out.begin(), out.end());
    return out;
}

// Gives the raw action keys, not their titles, because matches() compares the chosen action with
// the raw key. A caller can word them through title().
QStringList StaffActivity::actions() const
{
    QSet<QString> seen;
    for (const Json &entry : m_entries)
        seen.insert(json::textAt(entry, "action"));
    QStringList out(seen.begin(), seen.end());
    std::sort(out.begin(), out.end());
    return out;
}
