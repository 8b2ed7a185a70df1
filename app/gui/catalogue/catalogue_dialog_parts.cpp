#include "gui/catalogue/catalogue_dialog_parts.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "gui/records/dialog_parts.h"
#include "gui/records/sheet_dialog.h"
#include "print/fonts/icon_font.h"

namespace catalogue_parts {

QToolButton *iconButton(char32_t glyph, const QString &tooltip, const QString &itemName, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setIcon(IconFont::icon(glyph, parent ? parent->palette().color(QPalette::ButtonText) : QColor(Qt::black)));
    button->setIconSize(QSize(22, 22));
    button->setAutoRaise(true);
    if (!tooltip.isEmpty())
        button->setToolTip(tooltip);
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

QCoro::Task<bool> confirm(QWidget *context, QString question, QString detail, QString yes)
{
    auto *dialog = new SheetDialog(context);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setClosesOnOutsideTap(true);
    dialog->setWindowTitle(question);
    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(title(question, dialog));
    if (!detail.isEmpty())
        layout->addWidget(note(detail, dialog));
    auto *buttons = new QDialogButtonBox(dialog);
    QObject::connect(dialog_parts::addButton(buttons, QStringLiteral("Cancel"), QDialogButtonBox::RejectRole, "text"),
                     &QPushButton::clicked, dialog, [dialog] { dialog->finish(QDialog::Rejected); });
    QObject::connect(dialog_parts::addButton(buttons, yes, QDialogButtonBox::AcceptRole), &QPushButton::clicked, dialog,
                     [dialog] { dialog->finish(QDialog::Accepted); });
    layout->addWidget(buttons);
    const int result = co_await dialog->run();
    co_return result == QDialog::Accepted;
}

}  // namespace catalogue_parts
