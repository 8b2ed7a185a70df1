/*
 * Creates the caption under the input's own parent, then adds caption and input to the column in
 * that order.
 */
#include "gui/kit/labelled.h"

#include <QLabel>
#include <QVBoxLayout>

QLabel *addLabelled(QVBoxLayout *column, const QString &label, QWidget *input)
{
    auto *caption = new QLabel(label, input->parentWidget());
    caption->setBuddy(input);
    input->setAccessibleName(label);
    column->addWidget(caption);
    column->addWidget(input);
    return caption;
}
