#pragma once

#include <memory>

#include "engine.h"
#include "plugins/native_plugins.h"
#include "top_level_window.h"

// The main window of the program: hosts the engine's view and registers the native plug-ins.
class HostWindow : public TopLevelWindow {
    Q_OBJECT
public:
    explicit HostWindow(EngineProject project);
    ~HostWindow() override;

    // Why the engine or its view could not be created, for the message on standard error.
    const QString &failure() const { return m_failure; }
    ViewController *controller() const { return m_controller.get(); }

protected:
    bool onCreated() override;
    void onDestroyed() override;

private:
    EngineProject m_project;
    QString m_failure;
    // Declared before the controller: the services outlive the application that uses them.
    std::unique_ptr<NativePlugins> m_plugins;
    std::unique_ptr<ViewController> m_controller;
};
