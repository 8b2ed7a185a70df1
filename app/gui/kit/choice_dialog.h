#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

#include "base/util/json.h"

class QWidget;

// A simple dialog over the window that lists choices by name; choosing one answers its id,
// dismissing it answers nothing. With no choices it shows an empty list the user can only
// dismiss.
QCoro::Task<std::optional<QString>> chooseFromList(QWidget *context, QString title, Json choices);

// Test seam: when set, no dialog is shown; the answerer is given the title and the choices
// ([{"id", "name"}]) and answers the chosen id or nothing.
namespace choice_dialog_seam {
using Answerer = std::function<std::optional<QString>(const QString &title, const Json &choices)>;
void setAnswerer(Answerer answerer);
}  // namespace choice_dialog_seam
