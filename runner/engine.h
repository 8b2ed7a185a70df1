#pragma once

#include <QLibrary>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

#include "base/platform/platform_registry.h"

// The three paths of the engine project, built from a folder relative to the program, and the
// arguments handed to the application's entry.
struct EngineProject {
    QString assetsPath;
    QString icuDataPath;
    QString appLibraryPath;
    QStringList arguments;

    // "assets", "icudtl.dat" and "app.so" inside dataFolder.
    static EngineProject fromDataFolder(const QString &dataFolder, QStringList arguments);
};

// Where a native plug-in registers itself: the engine's registry and the plug-in's name.
struct PluginRegistrar {
    PlatformRegistry *registry = nullptr;
    QString name;
};

// Our user-interface engine: it loads the application library, calls its entry and holds the
// root view the entry answers. Relative project paths are resolved against the program's
// folder, never the working directory.
class Engine : public QObject {
    Q_OBJECT
public:
    ~Engine() override;

    // Loads the library and runs its entry. On failure answers null and sets error.
    static std::unique_ptr<Engine> create(const EngineProject &project, QString *error);

    QWidget *view() const { return m_view; }
    PluginRegistrar registrar(const QString &pluginName);
    const PlatformRegistry &registry() const { return m_registry; }

    // Calls callback once, after the application has drawn its first complete frame.
    void setNextFrameCallback(std::function<void()> callback);
    void forceRedraw();

    // Resolves a project path against the program's folder.
    static QString resolve(const QString &path);

private Q_SLOTS:
    void frameReady();

private:
    Engine() = default;

    PlatformRegistry m_registry;
    QPointer<QWidget> m_view;
    std::function<void()> m_nextFrame;
    // Kept loaded for the life of the process: objects it made may still be torn down by Qt after
    // the engine.
    std::unique_ptr<QLibrary> m_library;
};

// The engine and its view, created for a size in physical pixels. Destroying the controller
// destroys the view and shuts the engine down.
class ViewController {
public:
    static std::unique_ptr<ViewController> create(QSize physicalSize, const EngineProject &project,
                                                  QString *error);
    ~ViewController();

    Engine *engine() const { return m_engine.get(); }
    QWidget *view() const { return m_engine ? m_engine->view() : nullptr; }

private:
    std::unique_ptr<Engine> m_engine;
};
