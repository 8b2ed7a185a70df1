#pragma once

#include <QString>

// A server time (ISO-8601, usually UTC) shown in local time as "YYYY-MM-DD HH:MM:SS.mmm", with
// three more digits when the value carries microseconds. Text that is not a time is shown as it
// came, so nothing the platform sent is hidden.
namespace local_time_text {

QString fromIso(const QString &iso);

}  // namespace local_time_text
