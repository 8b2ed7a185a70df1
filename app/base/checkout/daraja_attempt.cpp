/*
 * Turns the state text of a payment attempt into decisions and card contents, and builds the
 * request path for one attempt. The functions keep no state and compare exact, case-sensitive
 * strings, so an unknown or empty state falls through to the open answers: isTerminal() is false
 * and look() gives the awaiting title. isClosedForRecheck() builds on isTerminal(), and cardText()
 * on look().
 */
#include "base/checkout/daraja_attempt.h"

#include "base/net/http_address.h"

namespace daraja_attempt {

bool isTerminal(const QString &state)
{
    return state == QLatin1String("paid") || state == QLatin1String("sandbox_paid") || state == QLatin1String("failed")
           || state == QLatin1String("rejected") || state == QLatin1String("paid_review");
}

bool isClosedForRecheck(const QString &state)
{
    return isTerminal(state) && state != QLatin1String("paid_review");
}

QString path(const QString &attemptOrSaleId)
{
    return http::apiPath({QStringLiteral("daraja"), QStringLiteral("attempts"), attemptOrSaleId});
}

Look look(const QString &state)
{
    if (state == QLatin1String("paid"))
        return {QStringLiteral("Payment successful"), 0x167644,
                QStringLiteral("Your M-Pesa payment is confirmed. Continue to your receipt.")};
    if (state == QLatin1String("failed") || state == QLatin1String("rejected"))
        return {QStringLiteral("Payment failed"), 0xBA1A1A, QString()};
    if (state == QLatin1String("sandbox_paid"))
        return {QStringLiteral("Sandbox test successful"), 0x176A90,
                QStringLiteral("Test only. No money collected and no real sale posted.")};
    if (state == QLatin1String("paid_review"))
        return {QStringLiteral("Payment received — sale needs review"), 0x9A6400, QString()};
    return {QStringLiteral("Awaiting payment confirmation"), 0x9A6400, QString()};
}

QString cardText(const QString &state, const QString &message)
{
    const Look shown = look(state);
    // A fixed text wins over the message, so "paid" with a message still shows the confirmation;
    // "failed" has no fixed text and shows its message.
    if (!shown.fixedText.isEmpty())
        return shown.fixedText;
    return message.isEmpty() ? QString::fromLatin1(WaitingText) : message;
}

}  // namespace daraja_attempt
