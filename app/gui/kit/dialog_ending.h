#pragma once

#include <qcoro/qcorotask.h>

class QDialog;

// Opens the dialog window-modally and completes with its result once it has finished, or with
// QDialog::Rejected when it is destroyed first (its screen closed under it).
//
// Awaiting the dialog's own finished() signal is not enough: QCoro resumes through a queued
// call addressed to the dialog, and a dialog deleted on close is usually gone before that call
// is delivered, so the waiter would never resume.
QCoro::Task<int> runDialog(QDialog *dialog);
