/*
 * Builds a label and an empty drop-down list under the same parent, ties them together, adds both
 * to the layout and returns the list.
 */
#include "gui/kit/labelled_choice.h"

#include <QComboBox>
#include <QLabel>
#include <QBoxLayout>

QComboBox *labelledChoice(const QString &text, QBoxLayout *layout, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    auto *choice = new QComboBox(parent);
    choice->setAccessibleName(text);
    choice->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    choice->setMinimumContentsLength(12);
    label->setBuddy(choice);
    layout->addWidget(label);
    layout->addWidget(choice);
    return choice;
}
