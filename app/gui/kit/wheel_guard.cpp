#include "gui/kit/wheel_guard.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QWheelEvent>

namespace {

class WheelGuard : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Polish && event->type() != QEvent::Wheel)
            return false;
        auto *box = qobject_cast<QWidget *>(watched);
        if (!box || !(qobject_cast<QComboBox *>(box) || qobject_cast<QAbstractSpinBox *>(box)))
            return false;
        if (event->type() == QEvent::Polish) {
            // The wheel alone must not give the box the focus (and with it the wheel).
            if (box->focusPolicy() == Qt::WheelFocus)
                box->setFocusPolicy(Qt::StrongFocus);
            return false;
        }
        if (box->hasFocus())
            return false;
        // Ignored and filtered: the application hands the wheel on to the box's parents, so
        // the panel under the pointer scrolls.
        event->ignore();
        return true;
    }
};

}  // namespace

void installWheelGuard(QObject *application)
{
    const QString name = QStringLiteral("tavoly-wheel-guard");
    if (application->findChild<QObject *>(name, Qt::FindDirectChildrenOnly))
        return;
    auto *guard = new WheelGuard(application);
    guard->setObjectName(name);
    application->installEventFilter(guard);
}
