/*
 * Builds the window's content in a fixed order: engine and view first, then the plug-ins, then the
 * view's attachment and the first-frame callback. The window is shown from that callback. A false
 * result from onCreated stops the opening, with any engine error left in m_failure for the caller
 * to print.
 */
#include "host_window.h"

#include <QTimer>

HostWindow::HostWindow(EngineProject project) : m_project(std::move(project)) {}

HostWindow::~HostWindow()
{
    // Closing here lets virtual calls still reach this class's onDestroyed; from the base
    // destructor they no longer would.
    closeWindow();
}

bool HostWindow::onCreated()
{
    if (!TopLevelWindow::onCreated())
        return false;
    const QRect client = clientRectangle();
    const double ratio = window()->devicePixelRatioF();
    // Assignment alone would build the new controller before deleting the old one; the reset ends
    // the old engine and view first.
    m_controller.reset();
    m_controller = ViewController::create(
        QSize(int(client.width() * ratio), int(client.height() * ratio)), m_project, &m_failure);
    if (!m_controller || !m_controller->engine() || !m_controller->view())
        return false;
    m_plugins = std::make_unique<NativePlugins>();
    m_plugins->registerWith(*m_controller->engine());
    attachView(m_controller->view());
    m_controller->engine()->setNextFrameCallback([this] {
        showWindow();
        // Automation hook for tests and screenshots: close the window after a delay, through
        // the same path as the user closing it.
        const int closeAfter = qEnvironmentVariableIntValue("TAVOLY_POS_AUTOCLOSE_MS");
        if (closeAfter > 0)
            QTimer::singleShot(closeAfter, window(), [this] { window()->close(); });
    });
    m_controller->engine()->forceRedraw();
    return true;
}

void HostWindow::onDestroyed()
{
    m_controller.reset();
}
