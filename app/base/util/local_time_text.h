#pragma once

#include <QString>

// A time the platform sends (ISO-8601, such as "2024-03-01T10:00:00.123456Z") as the desks show
// it: in local time when it names a zone, written "YYYY-MM-DD HH:MM:SS.mmm", followed by the
// three microsecond digits when they are not all zero. QDateTime keeps milliseconds only, so the
// microseconds are taken from the text itself. Text that is no such time comes back unchanged.
QString localTimeText(const QString &iso);
