#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "base/util/compact_list.h"
#include "base/util/json.h"

class Api;
class DeskWrite;
class DeskWriteDialog;
class QWidget;

// The write dialogs of the rooms desk: one dialog (DeskWriteDialog) whose body is built at the
// first confirm and kept, for an identical retry, until it closes; and the forms built on it.
namespace accommodation_forms {

// The dialog's write state, with the desk's wording.
std::shared_ptr<DeskWrite> formWrite();

// Opens the form: the caller adds its fields through fill (the dialog's fields() and
// addLockable()), buildBody makes the body at the first confirm (and may refuse), and the body
// goes to path with POST, or PUT with put. Completes when the dialog has closed.
QCoro::Task<> open(QWidget *context, std::shared_ptr<Api> api, QString title, QString path, bool put,
                   std::shared_ptr<DeskWrite> write, std::function<void(DeskWriteDialog *)> fill,
                   std::function<Json()> buildBody);

// Housekeeping of a room; cancel, check-in or check-out of a stay (name).
QCoro::Task<> housekeeping(QWidget *context, std::shared_ptr<Api> api, Json room);
QCoro::Task<> stayAction(QWidget *context, std::shared_ptr<Api> api, Json stay, QString name);

// A new room (no room) or a room's settings and future rate, over the branches where
// accommodation is on and the fee services.
QCoro::Task<> room(QWidget *context, std::shared_ptr<Api> api, std::optional<Json> room, Json branches, Json services);

// "Find room & reserve" over the branches where accommodation is on and the guests.
QCoro::Task<> reserve(QWidget *context, std::shared_ptr<Api> api, Json branches, CompactList guests);

// "Daily room schedule · choose branch": the chosen branch id, or none.
QCoro::Task<std::optional<QString>> chooseBranch(QWidget *context, Json branches);

}  // namespace accommodation_forms
