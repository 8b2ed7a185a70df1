#pragma once

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

#include "base/records/action_field.h"
#include "base/records/business_action_form_state.h"

class DeskModel;
class QWidget;

// The form() of the classes, loyalty and prepaid desks (and the memberships desk's freezes):
// the business action form with the desk's Api; when it reports success and the page is still
// shown, the first page is loaded again (no session refresh); a failure to open it goes to the
// error line. Answers whether the request was sent.
QCoro::Task<bool> runDeskActionForm(QWidget *page, DeskModel *desk, std::function<QCoro::Task<>()> reload,
                                    QList<ActionField> fields, QString endpoint, ActionPayloadBuilder payloadBuilder,
                                    QString title, QString explanation = QString());
