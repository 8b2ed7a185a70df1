/*
 * Turns one amendment of an agreement into card texts by comparing its before and after snapshots.
 * entryCard writes the general facts and appends the lines that historyLines finds changed,
 * matching them by line id rather than by position.
 */
#include "base/rentals/rental_history.h"

#include <QHash>

#include "base/rentals/rental_pricing.h"
#include "base/util/local_time_text.h"

namespace {

const QString Arrow = QStringLiteral(" → ");

}  // namespace

namespace rental_history {

QStringList historyLines(const Json &amendment)
{
    const Json &before = json::at(amendment, "before");
    const Json &after = json::at(amendment, "after");
    // Holds pointers into the amendment, not copies; they stay valid because the amendment
    // outlives this call and is not modified.
    QHash<QString, const Json *> afterLines;
    for (const Json &line : json::at(after, "lines"))
        afterLines.insert(json::textAt(line, "line"), &line);

    QStringList changed;
    for (const Json &line : json::at(before, "lines")) {
        // An id absent from the after snapshot gives a null pointer, and that line is skipped; a
        // line found only in the after snapshot is not listed either.
        const Json *later = afterLines.value(json::textAt(line, "line"));
        if (!later)
            continue;
        // Only a changed asset or booked days counts as a change. Going from 3 to 5 booked days on
        // the same asset lists "Billed periods 3 → 5", with the tag repeated on both sides and the
        // rate taken from the after snapshot.
        if (json::textAt(line, "asset") == json::textAt(*later, "asset")
            && json::textAt(line, "booked_days") == json::textAt(*later, "booked_days"))
            continue;
        changed << json::textAt(line, "tag") + Arrow + json::textAt(*later, "tag") + QStringLiteral(" · Billed periods ")
                       + json::textAt(line, "booked_days") + Arrow + json::textAt(*later, "booked_days")
                       + QStringLiteral(" · Rate ") + json::textAt(*later, "daily_rate") + QStringLiteral(" / ")
                       + rentalPeriodLabel(json::at(*later, "billing_period"));
    }
    return changed;
}

QStringList entryCard(const Json &amendment)
{
    const Json &before = json::at(amendment, "before");
    const Json &after = json::at(amendment, "after");
    const QString kind = json::textAt(amendment, "kind");
    QStringList card = {
        kind + QStringLiteral(" · ") + local_time_text::fromServer(json::at(amendment, "at")),
        json::textAt(amendment, "actor") + QStringLiteral(" · ") + json::textAt(amendment, "reason"),
        QStringLiteral("Fee total: ") + json::textAt(json::at(before, "fees"), "total") + Arrow
            + json::textAt(json::at(after, "fees"), "total") + QStringLiteral("\nSecurity held: ")
            + json::textAt(before, "security_held") + Arrow + json::textAt(after, "security_held"),
    };
    // A substitution entry leaves out the due times; every other kind shows them, even when they
    // are equal.
    if (kind != QLatin1String("substitution"))
        card << QStringLiteral("Due: ") + local_time_text::fromServer(json::at(before, "due_at")) + Arrow
                    + local_time_text::fromServer(json::at(after, "due_at"));
    card << historyLines(amendment);
    if (before.is_object() && before.contains("original_condition"))
        card << QStringLiteral("Original condition: ") + json::textAt(before, "original_condition");
    return card;
}

}  // namespace rental_history
