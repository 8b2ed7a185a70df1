#pragma once

#include <qcoro/qcorotask.h>

class QDialog;

// Opens the dialog window-modal without a nested event loop and completes with its result
// when it is finished, or with QDialog::Rejected when it is destroyed unanswered (its screen
// closed under it), so that nothing waits forever on a dialog that is gone.
QCoro::Task<int> dialogResult(QDialog *dialog);
