#pragma once

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "base/records/action_field.h"
#include "base/records/business_action.h"
#include "base/records/business_action_form_state.h"

class Api;
class QWidget;

// The declarative dialog with which desks collect a few typed values and post one request.
// The caller declares the fields, the path to post to and a payload builder that turns the
// collected values into the body; the form builds the body once, at the first "Confirm", and
// resends exactly that body on every "Retry same request" until it closes. It answers true only
// after the platform accepted the request, false when the user closed it.
//
//     const QString operationId = QUuid::createUuid().toString(QUuid::WithoutBraces);
//     const QList<ActionField> fields = {ActionField::number("amount", "Amount")};
//     const auto payload = [operationId](const Json &values) {
//         if (!exact_decimal::read(json::textAt(values, "amount")))
//             throw AppError("Enter an amount.");
//         return Json{{"operation_id", operationId.toStdString()}, {"amount", values["amount"]}};
//     };
//     QCoro::Task<bool> asking = businessActionForm(this, api, fields, "/api/industry/prepaid/top-up/",
//                                                   payload, "Top up balance");
//     const bool saved = co_await std::move(asking);
//
// The form is made on a line of its own and then awaited: with GCC 12 a temporary inside a
// co_await operand (here the lambda, made into a std::function) is destroyed twice.
//
// Values handed to the builder: text and number fields their trimmed text (a number is not
// checked), a select the chosen option's id as text (its initial value until one is chosen), a
// boolean true or false (its initial value until toggled), a datetime UTC ISO-8601 text with
// milliseconds and "Z" (its initial value until picked). A builder that throws is shown in the
// dialog and keeps nothing, so the inputs stay editable.
QCoro::Task<bool> businessActionForm(QWidget *context, std::shared_ptr<Api> api, QList<ActionField> fields,
                                     QString endpoint, ActionPayloadBuilder payloadBuilder, QString title,
                                     QString explanation = QString());

// The same form for an action a desk's rules made.
QCoro::Task<bool> businessActionForm(QWidget *context, std::shared_ptr<Api> api, BusinessAction action);

// Test seam for the desks' own tests: when set, the form shows no dialog. The answerer is given
// the fields and the title and answers the collected values (as the dialog would hand them to
// the builder), or nothing for "Close". The values then go through the builder and the post as
// after "Confirm", once; a failure of either answers false.
namespace business_action_form_seam {
using Answerer = std::function<std::optional<Json>(const QList<ActionField> &fields, const QString &title)>;
void setAnswerer(Answerer answerer);
}  // namespace business_action_form_seam
