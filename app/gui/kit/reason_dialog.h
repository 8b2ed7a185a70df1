#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QWidget;

// A plain confirmation with one text input ("Required reason", "Optional note"), "Cancel" and
// "Confirm", for changes that are posted once without a retry. Answers the typed text, trimmed,
// after "Confirm"; nothing after "Cancel", Escape or (when it closes so) a click outside.
struct ReasonQuestion {
    QString title;
    QString label;
    int maxLength = 500;
    bool closesOnOutsideTap = true;
};

QCoro::Task<std::optional<QString>> askReason(QWidget *context, ReasonQuestion question);

// Test seam: answers in place of the dialog. Pass an empty function to restore the dialog.
namespace reason_dialog_seam {
using Answerer = std::function<std::optional<QString>(const ReasonQuestion &question)>;
void setAnswerer(Answerer answerer);
}  // namespace reason_dialog_seam
