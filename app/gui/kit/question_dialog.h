#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

class QWidget;

// A yes-or-no question over the window before an action that cannot be undone: a title, a text,
// "Cancel" and the action's own button. A click outside or "Cancel" answers false; only the
// action's button answers true.
struct QuestionSpec {
    QString title;
    QString text;
    QString action;
    QString cancel = QStringLiteral("Cancel");
};

QCoro::Task<bool> askQuestion(QWidget *context, QuestionSpec spec);

// Test seam: when set, no dialog shows; the answerer is given the question and answers for the user.
namespace question_dialog_seam {
using Answerer = std::function<bool(const QuestionSpec &spec)>;
void setAnswerer(Answerer answerer);
}  // namespace question_dialog_seam
