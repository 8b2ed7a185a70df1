/*
 * Compares what assistive technology is told about each visible control with what the screen
 * shows. It gathers the visible widgets and the labels that point at them, then makes two passes:
 * the first checks text fields and collects their names, the second checks choices, buttons and
 * labels and needs those names. Faults are added to a list and do not stop the search, so one run
 * reports them all.
 */
#include "support/gui/accessibility_probe.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QSet>

namespace {

// Turns a label's or button's source text into what is seen: "Save && &Print" becomes "Save &
// Print". Double ampersands are parked as a control character first, or removing the single ones
// would take them too.
QString plain(QString text)
{
    // "&&" shows one ampersand; a single one marks a keyboard shortcut.
    text.replace(QLatin1String("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return text.trimmed();
}

QString describeWidget(const QWidget *widget)
{
    return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(widget->metaObject()->className()),
                                            widget->objectName());
}

}  // namespace

QStringList accessibilityFaults(QWidget *root)
{
    QStringList faults;
    QList<QWidget *> shown;
    for (QWidget *widget : root->findChildren<QWidget *>()) {
        // Asks whether the widget would show if root did, so root itself need not be on the
        // screen.
        if (widget->isVisibleTo(root))
            shown.append(widget);
    }
    QHash<const QWidget *, const QLabel *> buddyLabel;
    for (QWidget *widget : std::as_const(shown)) {
        // Hidden labels are not considered. If two labels share a buddy, the later one replaces
        // the earlier.
        if (const auto *label = qobject_cast<QLabel *>(widget); label && label->buddy())
            buddyLabel.insert(label->buddy(), label);
    }

    QSet<QString> fieldNames;
    for (QWidget *widget : std::as_const(shown)) {
        auto *field = qobject_cast<QLineEdit *>(widget);
        // The line edit inside an editable combo box is skipped here, as the second pass judges
        // the combo box as a whole.
        if (!field || qobject_cast<QComboBox *>(field->parentWidget()))
            continue;
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(field);
        const QString name = face ? face->text(QAccessible::Name) : QString();
        // A buddy label takes precedence over the placeholder, which counts only for a field
        // without one.
        const QString expected = buddyLabel.contains(field) ? plain(buddyLabel.value(field)->text())
                                                            : field->placeholderText();
        if (!face || face->role() != QAccessible::EditableText)
            faults << describeWidget(field) + QStringLiteral(" is not announced as editable text");
        // An empty name is a fault even when it equals the expected text, as happens for a field
        // with neither label nor placeholder.
        if (name.isEmpty() || name != expected)
            faults << describeWidget(field) + QStringLiteral(" is named \"%1\", its label reads \"%2\"").arg(name, expected);
        fieldNames.insert(name);
    }
    // A separate pass, because a button can come before the text field whose name it repeats.
    for (QWidget *widget : std::as_const(shown)) {
        if (auto *choice = qobject_cast<QComboBox *>(widget)) {
            const QLabel *label = buddyLabel.value(choice);
            if (!label)
                faults << describeWidget(choice) + QStringLiteral(" (\"%1\") has no label").arg(choice->accessibleName());
            else if (plain(label->text()) != choice->accessibleName())
                faults << describeWidget(choice)
                              + QStringLiteral(" is named \"%1\", its label reads \"%2\"").arg(choice->accessibleName(), label->text());
            continue;
        }
        if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
            QAccessibleInterface *face = QAccessible::queryAccessibleInterface(button);
            const QString name = face ? face->text(QAccessible::Name) : QString();
            // The name may say more than the button shows: "Save sale" is fine for a button
            // reading "Save". A button with only an icon has no text to compare and just needs a
            // name.
            const QString visible = plain(button->text());
            if (name.isEmpty())
                faults << describeWidget(button) + QStringLiteral(" has no name");
            else if (!visible.isEmpty() && !name.contains(visible))
                faults << describeWidget(button) + QStringLiteral(" is named \"%1\" but reads \"%2\"").arg(name, visible);
            if (fieldNames.contains(name))
                faults << describeWidget(button) + QStringLiteral(" is a button named like the field \"%1\"").arg(name);
            continue;
        }
        if (auto *label = qobject_cast<QLabel *>(widget)) {
            // Rich text is left out because its source contains markup, and a label without a name
            // of its own has nothing that could disagree with its text.
            if (label->textFormat() == Qt::RichText || label->accessibleName().isEmpty() || label->text().isEmpty())
                continue;
            // A text cut to the label's width with an ellipsis keeps its whole text as its name.
            const bool elided = label->text().endsWith(QChar(0x2026))
                && label->accessibleName().startsWith(label->text().chopped(1));
            // "Main Str…" named "Main Street" passes: without the ellipsis, the text is the start
            // of the name.
            if (label->accessibleName() != label->text() && !elided)
                faults << describeWidget(label)
                              + QStringLiteral(" reads \"%1\" but is named \"%2\"").arg(label->text(), label->accessibleName());
        }
    }
    return faults;
}
