/*
 * Loads the application library, calls its entry function and keeps the widget it returns as the
 * root view. The entry receives the engine's registry by address, the arguments and the resolved
 * assets path. The view later signals its first frame, which draws it once and runs the stored
 * callback. Each failing step of creation fills the error text and returns null, and
 * ViewController passes that on.
 */
#include "engine.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QPixmap>

#include "base/platform/app_entry.h"

EngineProject EngineProject::fromDataFolder(const QString &dataFolder, QStringList arguments)
{
    EngineProject project;
    project.assetsPath = dataFolder + QStringLiteral("/assets");
    project.icuDataPath = dataFolder + QStringLiteral("/icudtl.dat");
    project.appLibraryPath = dataFolder + QStringLiteral("/app.so");
    project.arguments = std::move(arguments);
    return project;
}

QString Engine::resolve(const QString &path)
{
    if (QDir::isAbsolutePath(path))
        return QDir::cleanPath(path);
    // With the program in /opt/pos, "data/app.so" becomes "/opt/pos/data/app.so".
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + u'/' + path);
}

Engine::~Engine()
{
    // The QPointer turns null when something else has already destroyed the view, and deleting
    // null does nothing. Deleting here, before the members go, means the registry still exists
    // while the view is torn down.
    delete m_view.data();
    // The library stays loaded: objects it made may still be torn down by Qt after us.
}

std::unique_ptr<Engine> Engine::create(const EngineProject &project, QString *error)
{
    const QString libraryPath = resolve(project.appLibraryPath);
    // Deleting the QLibrary object leaves the library loaded; only unload() would unload it.
    auto library = std::make_unique<QLibrary>(libraryPath);
    // Resolving all symbols at load time makes an unresolved one fail here with an error text, not
    // later at its first use.
    library->setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (!library->load()) {
        *error = QStringLiteral("Cannot load the application library %1: %2")
                     .arg(QDir::toNativeSeparators(libraryPath), library->errorString());
        return nullptr;
    }
    auto entry = reinterpret_cast<AppEntryFunction>(library->resolve(AppEntrySymbol));
    if (!entry) {
        *error = QStringLiteral("The application library %1 has no entry point.")
                     .arg(QDir::toNativeSeparators(libraryPath));
        return nullptr;
    }
    std::unique_ptr<Engine> engine(new Engine);
    engine->m_library = std::move(library);
    AppEntryContext context;
    // HostWindow registers its plug-ins after create returns, so the entry gets this address
    // before they are in the registry.
    context.registry = &engine->m_registry;
    context.arguments = project.arguments;
    context.assetsPath = resolve(project.assetsPath);
    engine->m_view = entry(&context);
    if (!engine->m_view) {
        *error = QStringLiteral("The application did not create its view.");
        return nullptr;
    }
    // The host does not link the library, so it connects to the root view's signal by name.
    if (!QObject::connect(engine->m_view, SIGNAL(firstFrameReady()), engine.get(),
                          SLOT(frameReady()))) {
        *error = QStringLiteral("The application's view cannot announce its first frame.");
        return nullptr;
    }
    return engine;
}

PluginRegistrar Engine::registrar(const QString &pluginName)
{
    return PluginRegistrar{&m_registry, pluginName};
}

void Engine::setNextFrameCallback(std::function<void()> callback)
{
    m_nextFrame = std::move(callback);
    // The view may have announced its frame before a callback was set; frameReady then returned
    // without doing anything. Reading the property catches that case, so the callback can run
    // inside this very call.
    if (m_view && m_view->property("firstFrameReady").toBool())
        frameReady();
}

void Engine::frameReady()
{
    if (!m_nextFrame || !m_view)
        return;
    // Draw the frame once before the window appears, so the user never sees an empty window.
    m_view->ensurePolished();
    (void)m_view->grab();
    // The member is emptied before the call, so a repeated signal finds nothing to run, and a
    // callback set from within this one is kept.
    auto callback = std::exchange(m_nextFrame, nullptr);
    callback();
}

void Engine::forceRedraw()
{
    if (m_view)
        m_view->update();
}

std::unique_ptr<ViewController> ViewController::create(QSize physicalSize,
                                                       const EngineProject &project,
                                                       QString *error)
{
    std::unique_ptr<ViewController> controller(new ViewController);
    controller->m_engine = Engine::create(project, error);
    if (!controller->m_engine || !controller->m_engine->view())
        return nullptr;
    controller->m_engine->view()->resize(physicalSize);
    return controller;
}

ViewController::~ViewController() = default;
