#include "top_level_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QScreen>
#include <QVBoxLayout>

#include "system_theme.h"
#include "window_geometry.h"

namespace {
int g_alive = 0;
}

TopLevelWindow::TopLevelWindow()
{
    ++g_alive;
}

TopLevelWindow::~TopLevelWindow()
{
    --g_alive;
    closeWindow();
}

int TopLevelWindow::aliveCount()
{
    return g_alive;
}

bool TopLevelWindow::openWindow(const QString &title, QPoint origin, QSize size)
{
    closeWindow();
    QScreen *screen = QGuiApplication::screenAt(origin);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return false;
    // The physical DPI the window will be drawn at; Qt positions windows in device-independent
    // pixels, so the physical rectangle is divided by the device pixel ratio again.
    const double ratio = screen->devicePixelRatio();
    const double dpi = screen->logicalDotsPerInch() * ratio;
    // A screen smaller than the DPI table's size (1280 × 720, 1366 × 768 with a task bar) gets
    // the window clamped to its usable area, so nothing opens off-screen.
    const QRect available = screen->availableGeometry();
    const QRect usable(int(available.x() * ratio), int(available.y() * ratio), int(available.width() * ratio),
                       int(available.height() * ratio));
    const QRect physical = clampWindowToArea(windowGeometryForDpi(origin, size, dpi), usable);

    m_window = std::make_unique<QWidget>();
    m_window->setWindowTitle(title);
    m_window->setAttribute(Qt::WA_DeleteOnClose, false);
    auto *layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    m_window->move(int(physical.x() / ratio), int(physical.y() / ratio));
    m_window->resize(int(physical.width() / ratio), int(physical.height() / ratio));
    m_window->installEventFilter(this);
    SystemTheme::applyTo(m_window.get());
    return onCreated();
}

void TopLevelWindow::showWindow()
{
    if (m_window)
        m_window->showNormal();
}

void TopLevelWindow::attachView(QWidget *view)
{
    if (!m_window || !view)
        return;
    m_child = view;
    view->setParent(m_window.get());
    m_window->layout()->addWidget(view);
    view->setFocus();
}

QRect TopLevelWindow::clientRectangle() const
{
    return m_window ? m_window->contentsRect() : QRect();
}

void TopLevelWindow::closeWindow()
{
    if (!m_window)
        return;
    onDestroyed();
    m_window->removeEventFilter(this);
    m_window.reset();
}

bool TopLevelWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window.get())
        return false;
    switch (event->type()) {
    case QEvent::Close:
        if (event->isAccepted()) {
            // The window is gone once the close is accepted: release the view, then end the
            // loop with exit code 0 when asked to.
            QMetaObject::invokeMethod(this, [this] { destroyed(); }, Qt::QueuedConnection);
        }
        return false;
    case QEvent::WindowActivate:
        if (m_child)
            m_child->setFocus();
        return false;
    default:
        return false;
    }
}

void TopLevelWindow::destroyed()
{
    closeWindow();
    if (m_quitWhenClosed)
        QCoreApplication::exit(0);
}
