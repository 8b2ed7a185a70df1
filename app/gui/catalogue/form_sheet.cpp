/*
 * Builds the parts a form dialog is stacked from: wrapped text lines, a scroll area that takes the
 * spare height, and a button row. All of them go into the caller's own outer layout, so the column
 * has to be added before the buttons for them to end up underneath.
 */
#include "gui/catalogue/form_sheet.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "gui/records/dialog_parts.h"
#include "gui/records/sheet_dialog.h"

namespace form_sheet {

QLabel *text(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    // Plain text keeps a name that contains markup characters from being rendered as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setAccessibleName(text);
    return label;
}

QVBoxLayout *scrollingColumn(SheetDialog *dialog, QVBoxLayout *outer, QWidget **content)
{
    auto *scroll = new QScrollArea(dialog);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(*content);
    scroll->setWidget(*content);
    outer->addWidget(scroll, 1);
    return column;
}

Buttons cancelAndConfirm(SheetDialog *dialog, QVBoxLayout *outer, const QString &confirmLabel,
                         std::function<bool()> busy, std::function<void()> confirm)
{
    auto *box = new QDialogButtonBox(dialog);
    Buttons buttons;
    buttons.cancel = dialog_parts::addButton(box, QStringLiteral("Cancel"), QDialogButtonBox::RejectRole, "text");
    buttons.confirm = dialog_parts::addButton(box, confirmLabel, QDialogButtonBox::AcceptRole);
    // busy is copied into the handler and asked at each click, so the answer is current and not
    // the one from when the button was made.
    QObject::connect(buttons.cancel, &QPushButton::clicked, dialog, [dialog, busy] {
        if (!busy())
            dialog->finish(QDialog::Rejected);
    });
    QObject::connect(buttons.confirm, &QPushButton::clicked, dialog, std::move(confirm));
    outer->addWidget(box);
    return buttons;
}

}  // namespace form_sheet
