#pragma once

#include <qcoro/qcorotask.h>

class QDialog;

// The one way to wait for a dialog without a nested event loop.
//
// Opens the dialog window-modally and completes with its result once it has finished, or with
// QDialog::Rejected when it is destroyed first (its screen closed under it), so that nothing
// waits forever on a dialog that is gone.
QCoro::Task<int> runDialog(QDialog *dialog);

// The waiting part alone, for a dialog that shows itself its own way (a sheet over its window):
// call it before showing the dialog.
//
// Awaiting the dialog's own finished() signal is not enough: QCoro resumes through a queued
// call addressed to the dialog, and a dialog deleted on close is usually gone before that call
// is delivered, so the waiter would never resume.
QCoro::Task<int> dialogEnding(QDialog *dialog);
