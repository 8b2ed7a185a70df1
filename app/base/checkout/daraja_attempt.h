#pragma once

#include <QString>

// The platform's record of one M-Pesa prompt (an "attempt"): its states and what each allows.
namespace daraja_attempt {

inline constexpr const char *AttemptsPath = "/api/daraja/attempts/";
inline constexpr const char *WaitingText =
    "Ask the customer to complete the prompt on their phone. Confirmation may take a moment.";

// Automatic checking stops: "paid", "sandbox_paid", "failed", "rejected", "paid_review".
bool isTerminal(const QString &state);
// "Check payment status" is no longer offered: the terminal states but "paid_review", which an
// administrator may still ask about.
bool isClosedForRecheck(const QString &state);
// "/api/daraja/attempts/" + the encoded id + "/": an attempt by its own id or its sale's.
QString path(const QString &attemptOrSaleId);

// How the status card shows a state: its title and its colour (opaque RGB).
struct Look {
    QString title;
    unsigned rgb;
    // The text under the title: a fixed one, or the attempt's message (else the waiting text).
    QString fixedText;
};
Look look(const QString &state);
// The card's text for a state and message.
QString cardText(const QString &state, const QString &message);

}  // namespace daraja_attempt
