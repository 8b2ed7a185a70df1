/*
 * Builds the recurring pieces of the catalogue dialogs: icon buttons, texts, the heading column, a
 * scrolling list of rows, the closing buttons and a yes/no question. Most helpers create widgets
 * under a given parent and hand them back for the caller to place. scrollingRows() and clearRows()
 * belong together, as both count on a stretch being the last entry of the column.
 */
#include "gui/catalogue/catalogue_dialog_parts.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "gui/records/dialog_parts.h"
#include "gui/records/sheet_dialog.h"
#include "print/fonts/icon_font.h"

namespace catalogue_parts {

QToolButton *iconButton(char32_t glyph, const QString &tooltip, const QString &itemName, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    // The icon is painted in one fixed colour, taken from the parent's palette at this moment, or
    // black without a parent.
    button->setIcon(IconFont::icon(glyph, parent ? parent->palette().color(QPalette::ButtonText) : QColor(Qt::black)));
    button->setIconSize(QSize(22, 22));
    button->setAutoRaise(true);
    if (!tooltip.isEmpty())
        button->setToolTip(tooltip);
    // For example, "Edit field" with the item "Fabric" is announced as "Edit field Fabric", while
    // the tooltip stays "Edit field".
    button->setAccessibleName(itemName.isEmpty() ? tooltip : tooltip + QLatin1Char(' ') + itemName);
    return button;
}

QLabel *note(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QLabel *title(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    font.setPixelSize(18);
    label->setFont(font);
    label->setWordWrap(true);
    return label;
}

// Installs the dialog's top-level layout, so call it once per dialog and before adding other
// content; Qt refuses a second layout on the same widget. The size is only the starting size.
QVBoxLayout *sheetColumn(SheetDialog *dialog, const QString &heading, QSize size)
{
    dialog->setWindowTitle(heading);
    dialog->resize(size);
    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(title(heading, dialog));
    return layout;
}

// The stretch keeps a short list at the top. Insert a row at count() - 1 to stay above it: index 0
// in an empty column, index 1 after the first row.
QVBoxLayout *scrollingRows(QWidget *owner, QVBoxLayout *layout)
{
    auto *scroll = new QScrollArea(owner);
    scroll->setWidgetResizable(true);
    auto *holder = new QWidget(scroll);
    auto *rows = new QVBoxLayout(holder);
    rows->addStretch(1);
    scroll->setWidget(holder);
    layout->addWidget(scroll, 1);
    return rows;
}

void clearRows(QVBoxLayout *rows)
{
    // Stops at the closing stretch: three rows make a count of 4, so three entries are taken. Only
    // entries that are widgets are cleaned up, so each row must be a single widget and not a bare
    // layout.
    while (rows->count() > 1) {
        QLayoutItem *entry = rows->takeAt(0);
        if (QWidget *row = entry->widget()) {
            row->hide();
            row->deleteLater();
        }
        delete entry;
    }
}

void addCancelSave(SheetDialog *dialog, QVBoxLayout *layout)
{
    auto *buttons = new QDialogButtonBox(dialog);
    QObject::connect(dialog_parts::addButton(buttons, QStringLiteral("Cancel"), QDialogButtonBox::RejectRole, "text"),
                     &QPushButton::clicked, dialog, [dialog] { dialog->finish(QDialog::Rejected); });
    QObject::connect(dialog_parts::addButton(buttons, QStringLiteral("Save"), QDialogButtonBox::AcceptRole),
                     &QPushButton::clicked, dialog, [dialog] { dialog->finish(QDialog::Accepted); });
    layout->addWidget(buttons);
}

// The texts are taken by value because the coroutine outlives the call that started it.
QCoro::Task<bool> confirm(QWidget *context, QString question, QString detail, QString yes)
{
    auto *dialog = new SheetDialog(context);
    // The dialog deletes itself on closing, so nothing here touches it after the wait; only the
    // result is used.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setClosesOnOutsideTap(true);
    QVBoxLayout *layout = sheetColumn(dialog, question, QSize(380, 200));
    if (!detail.isEmpty())
        layout->addWidget(note(detail, dialog));
    auto *buttons = new QDialogButtonBox(dialog);
    QObject::connect(dialog_parts::addButton(buttons, QStringLiteral("Cancel"), QDialogButtonBox::RejectRole, "text"),
                     &QPushButton::clicked, dialog, [dialog] { dialog->finish(QDialog::Rejected); });
    QObject::connect(dialog_parts::addButton(buttons, yes, QDialogButtonBox::AcceptRole), &QPushButton::clicked, dialog,
                     [dialog] { dialog->finish(QDialog::Accepted); });
    layout->addWidget(buttons);
    QCoro::Task<int> running = dialog->run();
    const int result = co_await std::move(running);
    co_return result == QDialog::Accepted;
}

}  // namespace catalogue_parts
