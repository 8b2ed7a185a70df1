/*
 * Sets a fixed-size label inside a line edit and widens the field's left text margin so typed text
 * starts after it. An event filter owned by the field moves the label back into place on show and
 * resize.
 */
#include "gui/kit/field_icon.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>

namespace {

constexpr int Inset = 8;

// Keeps the picture at the field's left edge, centred in its height, as the field resizes.
class FieldIconPlacer : public QObject {
public:
    FieldIconPlacer(QLineEdit *field, QLabel *icon) : QObject(field), m_icon(icon) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show) {
            auto *field = static_cast<QLineEdit *>(watched);
            // A field 40 high puts the icon at y = (40 - 18) / 2 = 11.
            m_icon->move(Inset, (field->height() - FieldIconSize) / 2);
        }
        return false;
    }

private:
    QLabel *m_icon;
};

}  // namespace

QLabel *addFieldIcon(QLineEdit *field)
{
    auto *icon = new QLabel(field);
    icon->setObjectName(QStringLiteral("field-icon"));
    icon->setFixedSize(FieldIconSize, FieldIconSize);
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    icon->setFocusPolicy(Qt::NoFocus);
    QMargins margins = field->textMargins();
    // Adds to the margin already there: from 0 it becomes 18 + 8 = 26, just where the icon ends.
    margins.setLeft(margins.left() + FieldIconSize + Inset);
    field->setTextMargins(margins);
    field->installEventFilter(new FieldIconPlacer(field, icon));
    return icon;
}
