/*
 * Decides which buttons a membership term or visit gets, from the record's fields and the role,
 * and names them. Each condition is tested on its own and appends to a list, so several can apply
 * at once and the order of the tests is the order of the buttons. Nothing is stored between calls.
 */
#include "base/memberships/membership_actions.h"

namespace membership_actions {

namespace {

bool isSet(const Json &record, const char *key)
{
    return json::isPresent(json::at(record, key));
}

}  // namespace

bool isStaff(const QString &role)
{
    // Tested by exclusion: an unknown or empty role also counts as staff, so a new role with fewer
    // rights has to be named here.
    return role != QLatin1String("employee");
}

bool managesOffers(const QString &role)
{
    return role == QLatin1String("administrator");
}

QList<Term> forTerm(const Json &enrollment, const QString &role)
{
    const QString status = json::textAt(enrollment, "status");
    const QString effective = json::textAt(enrollment, "effective_status");
    const bool staff = isStaff(role);
    // The statement needs no condition and is therefore first in every list. For staff, a term
    // with status "active", effective status "frozen" and an active_freeze gives Statement,
    // ResumeFreezeEarly and Suspend, plus QuoteNextTerm when a sale is set.
    QList<Term> actions{Term::Statement};
    if (status == QLatin1String("pending"))
        actions << Term::PayAndActivate;
    // An open visit hides the button, so a member who is already checked in is not offered a
    // second check-in.
    if (effective == QLatin1String("active") && !isSet(enrollment, "open_visit"))
        actions << Term::CheckIn;
    if (staff && status == QLatin1String("pending"))
        actions << Term::CancelQuote;
    if (staff && effective == QLatin1String("active"))
        actions << Term::ApproveFreeze;
    if (staff && effective == QLatin1String("frozen") && isSet(enrollment, "active_freeze"))
        actions << Term::ResumeFreezeEarly;
    if (staff && status == QLatin1String("active"))
        actions << Term::Suspend;
    if (staff && status == QLatin1String("suspended"))
        actions << Term::Resume;
    if (isSet(enrollment, "sale"))
        actions << Term::QuoteNextTerm;
    return actions;
}

QList<Visit> forVisit(const Json &entry, const QString &role)
{
    // This comes before the role test, so a voided entry has no buttons for staff either.
    if (isSet(entry, "voided_at"))
        return {};
    QList<Visit> actions;
    if (!isSet(entry, "checked_out_at"))
        actions << Visit::CheckOut;
    if (isStaff(role))
        actions << Visit::Correct;
    return actions;
}

QString label(Term action)
{
    switch (action) {
    case Term::Statement:
        return QStringLiteral("Statement PDF");
    case Term::PayAndActivate:
        return QStringLiteral("Pay & activate");
    case Term::CheckIn:
        return QStringLiteral("Check in");
    case Term::CancelQuote:
        return QStringLiteral("Cancel quote");
    case Term::ApproveFreeze:
        return QStringLiteral("Approve freeze");
    case Term::ResumeFreezeEarly:
        return QStringLiteral("Resume freeze early");
    case Term::Suspend:
        return QStringLiteral("Suspend");
    case Term::Resume:
        return QStringLiteral("Resume");
    case Term::QuoteNextTerm:
        return QStringLiteral("Quote next term");
    }
    return QString();
}

QString label(Visit action)
{
    // Any value other than CheckOut gets the second text, so a further Visit action would need its
    // own case here.
    return action == Visit::CheckOut ? QStringLiteral("Check out") : QStringLiteral("Correct erroneous visit");
}

}  // namespace membership_actions
