#pragma once

#include <QList>
#include <QString>

#include "base/records/action_field.h"
#include "base/records/business_action_form_state.h"

// Everything one business action form needs, made by a desk's widget-free rules and handed to
// the page that shows it: the title, the endpoint it posts to, the fields, the payload builder
// and the explanation under the title.
struct BusinessAction {
    QString title;
    QString endpoint;
    QList<ActionField> fields;
    ActionPayloadBuilder build;
    QString explanation;
};
