#pragma once

#include <QList>
#include <QString>

#include "base/util/json.h"

// Which buttons the memberships desk offers on a card, decided from the record and the user's
// role alone. A term's "status" (what staff set) and "effective_status" (what is in force today)
// are read each on its own: an active term that is frozen today can be suspended or have its
// freeze ended early, but takes no check-in and no second freeze.
namespace membership_actions {

enum class Term {
    Statement,
    PayAndActivate,
    CheckIn,
    CancelQuote,
    ApproveFreeze,
    ResumeFreezeEarly,
    Suspend,
    Resume,
    QuoteNextTerm,
};

enum class Visit {
    CheckOut,
    Correct,
};

// Staff: any role other than "employee".
bool isStaff(const QString &role);
// Offers are created and edited by administrators only.
bool managesOffers(const QString &role);

// The term card's buttons, in the card's order.
QList<Term> forTerm(const Json &enrollment, const QString &role);
// The attendance card's buttons; none once the entry was corrected.
QList<Visit> forVisit(const Json &entry, const QString &role);

QString label(Term action);
QString label(Visit action);

}  // namespace membership_actions
