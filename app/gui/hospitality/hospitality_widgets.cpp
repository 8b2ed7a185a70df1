/*
 * Makes the labels, inputs, buttons and small coroutine wrappers that the hospitality pages and
 * dialogs share. The widget makers give the new widget to the passed parent, which then owns it
 * through Qt's object tree, and those that take a layout also append the caption and the input to
 * it. The coroutines take their arguments by value, so these stay alive in the coroutine while it
 * is suspended.
 */
#include "gui/hospitality/hospitality_widgets.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "gui/kit/apply_theme.h"
#include "gui/kit/desk_icons.h"
#include "gui/kit/document_output.h"

namespace hospitality_widgets {

QLabel *text(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    // Plain text keeps QLabel from guessing the format: a text with "<b>" in it shows those
    // characters instead of turning bold.
    label->setTextFormat(Qt::PlainText);
    label->setAccessibleName(text);
    return label;
}

QLineEdit *field(QBoxLayout *layout, const QString &label, const QString &initial, int maxLength, QWidget *parent)
{
    auto *caption = new QLabel(label, parent);
    caption->setTextFormat(Qt::PlainText);
    caption->setWordWrap(true);
    auto *input = new QLineEdit(initial, parent);
    if (maxLength > 0)
        input->setMaxLength(maxLength);
    input->setAccessibleName(label);
    caption->setBuddy(input);
    layout->addWidget(caption);
    layout->addWidget(input);
    return input;
}

QComboBox *choice(QBoxLayout *layout, const QString &label, const Json &records, const std::optional<QString> &value,
                  QWidget *parent, const char *labelKey)
{
    auto *caption = new QLabel(label, parent);
    caption->setTextFormat(Qt::PlainText);
    auto *box = new QComboBox(parent);
    box->setAccessibleName(label);
    // The width follows the 20 characters set below, not the longest entry, so a long record name
    // does not widen the dialog.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(20);
    for (const Json &record : records)
        box->addItem(json::textAt(record, labelKey), json::textAt(record, "id"));
    // Adding the first item to an empty box selects it, so the index has to be set afterwards.
    // findData() gives -1 for an id that is not in the list, which leaves the box blank just as a
    // missing value does.
    box->setCurrentIndex(value ? box->findData(*value) : -1);
    caption->setBuddy(box);
    layout->addWidget(caption);
    layout->addWidget(box);
    return box;
}

QLabel *errorLine(QWidget *parent)
{
    auto *line = new QLabel(parent);
    line->setWordWrap(true);
    line->setTextFormat(Qt::PlainText);
    line->setTextInteractionFlags(Qt::TextSelectableByMouse);
    line->setStyleSheet(QStringLiteral("color: %1;").arg(themeOf(parent).scheme.error.name()));
    line->hide();
    return line;
}

void showError(QLabel *line, const QString &text)
{
    line->setText(text);
    line->setAccessibleName(text);
    line->setVisible(!text.isEmpty());
}

QLabel *pageTitle(const QString &text, double scale, QWidget *parent)
{
    auto *title = new QLabel(text, parent);
    QFont large = title->font();
    large.setBold(true);
    // A 10 point font with scale 1.7 becomes 17 points.
    large.setPointSizeF(large.pointSizeF() * scale);
    title->setFont(large);
    title->setAccessibleName(text);
    return title;
}

QPushButton *headerButton(const QString &text, QWidget *parent, const char *variant)
{
    // An ampersand in the label is shown as itself, not taken as a keyboard mnemonic.
    auto *button = new QPushButton(QString(text).replace(QLatin1Char('&'), QLatin1String("&&")), parent);
    button->setAccessibleName(text);
    button->setAutoDefault(false);
    if (qstrcmp(variant, "filled") != 0)
        button->setProperty(ThemeRole::ButtonVariant, variant);
    return button;
}

QToolButton *refreshButton(QWidget *parent)
{
    auto *refresh = new QToolButton(parent);
    refresh->setIcon(deskIcon(DeskIcon::Refresh, themeOf(parent).scheme.primary));
    refresh->setToolTip(QStringLiteral("Refresh"));
    refresh->setAccessibleName(QStringLiteral("Refresh"));
    return refresh;
}

// Callers may drop the returned task: a QCoro task starts at once and runs on without its handle.
// The catch ends every exception here, so none is left in a task that nobody awaits.
QCoro::Task<> settle(QCoro::Task<> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
    }
}

QCoro::Task<> printFrom(QPointer<QWidget> page, QByteArray pdf, QString name)
{
    // The pointer turns null when the page is destroyed; the document is then dropped and no
    // dialog opens. The bool that comes back is not passed on.
    if (page) {
        QCoro::Task<bool> printing = printDocument(page, std::move(pdf), std::move(name));
        co_await std::move(printing);
    }
}

QCoro::Task<> shareFrom(QPointer<QWidget> page, QByteArray pdf, QString name)
{
    if (page) {
        QCoro::Task<bool> sharing = shareDocument(page, std::move(pdf), std::move(name));
        co_await std::move(sharing);
    }
}

}  // namespace hospitality_widgets
