#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

#include "base/util/describe.h"
#include "base/util/json.h"

class QWidget;
class Session;

// The generic create and edit form of the plain record kinds (products, branches, customers,
// suppliers, expenses, approvals). Answers true when the record was saved; the caller reloads.
// Nothing opens (false) when the branches cannot be loaded, when the form's workspace changed
// while they loaded, or when an expense form finds no branch (each told through the message bar).
QCoro::Task<bool> showRecordForm(QWidget *context, Session *session, QString kind, std::optional<Json> record,
                                 DescribeFunction describe = describeFunction());
