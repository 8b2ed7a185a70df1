#include "gui/records/sheet_dialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QList>
#include <QPainter>

#include <memory>

#include "gui/kit/apply_theme.h"
#include "gui/kit/dialog_ending.h"

// The dim layer over the window behind an open dialog. It takes every click and key of that
// window, so the page behind cannot be used while the dialog is open. Barriers stack like their
// dialogs; a click on any of them is outside the topmost dialog.
class DialogBarrier : public QWidget {
public:
    DialogBarrier(QWidget *window, SheetDialog *dialog) : QWidget(window), m_dialog(dialog)
    {
        setAttribute(Qt::WA_NoMousePropagation);
        setFocusPolicy(Qt::StrongFocus);
        setAccessibleName(QStringLiteral("Outside the dialog"));
        setGeometry(window->rect());
        window->installEventFilter(this);
        m_previousFocus = QApplication::focusWidget();
        stack().append(this);
        raise();
        show();
        setFocus(Qt::OtherFocusReason);
    }

    ~DialogBarrier() override
    {
        stack().removeAll(this);
        if (m_previousFocus && stack().isEmpty())
            m_previousFocus->setFocus(Qt::OtherFocusReason);
    }

    static QList<DialogBarrier *> &stack()
    {
        static QList<DialogBarrier *> barriers;
        return barriers;
    }

    SheetDialog *dialog() const { return m_dialog; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parent() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0, 0, 0, 82));
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        event->accept();
        SheetDialog *top = topDialog();
        if (!top)
            return;
        top->tapOutside();
        if (top && top->isVisible()) {
            top->raise();
            top->activateWindow();
        }
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        event->accept();
        SheetDialog *top = topDialog();
        if (!top)
            return;
        if (event->key() == Qt::Key_Escape)
            top->reject();
        else if (top->isVisible())
            top->activateWindow();
    }

    bool focusNextPrevChild(bool) override { return false; }

private:
    static SheetDialog *topDialog()
    {
        for (qsizetype i = stack().size() - 1; i >= 0; --i) {
            if (stack().at(i)->m_dialog)
                return stack().at(i)->m_dialog;
        }
        return nullptr;
    }

    QPointer<SheetDialog> m_dialog;
    QPointer<QWidget> m_previousFocus;
};

SheetDialog::SheetDialog(QWidget *context) : QDialog(context ? context->window() : nullptr)
{
    setModal(false);
    setWindowModality(Qt::NonModal);
    // A dialog is a window of its own: it takes the theme of the page that opened it, or it
    // would show in the toolkit's bare look.
    if (context)
        applyTheme(this, themeOf(context));
}

SheetDialog::~SheetDialog()
{
    delete m_barrier;
}

void SheetDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_barrier && parentWidget())
        m_barrier = new DialogBarrier(parentWidget()->window(), this);
}

QCoro::Task<int> SheetDialog::run()
{
    QCoro::Task<int> ending = dialogEnding(this);
    show();
    raise();
    activateWindow();
    const int result = co_await std::move(ending);
    co_return result;
}

void SheetDialog::tapOutside()
{
    if (m_closesOnOutsideTap && canDismiss())
        finish(QDialog::Rejected);
}

void SheetDialog::reject()
{
    if (canDismiss())
        finish(QDialog::Rejected);
}

void SheetDialog::finish(int result)
{
    if (m_finishing)
        return;
    m_finishing = true;
    delete m_barrier;
    done(result);
    m_finishing = false;
}

void SheetDialog::closeEvent(QCloseEvent *event)
{
    if (!canDismiss()) {
        event->ignore();
        return;
    }
    if (m_barrier)
        delete m_barrier;
    QDialog::closeEvent(event);
}
