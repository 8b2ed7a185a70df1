#pragma once

#include <QString>

#include "base/util/symbol.h"

// The symbol of a page in the side navigation; the key is matched without regard to case and
// unknown keys get the dashboard tiles.
Symbol financePageIcon(const QString &pageKey);

// The symbol of a page key or record kind in the records browser: the part after the last "/"
// is matched without regard to case; unknown keys get the dashboard tiles.
Symbol pageIcon(const QString &key);
