#pragma once

// The one application object: owns the global configuration and the engine
// texts, starts libobs, creates the main window and shuts libobs down again
// when it goes.

#include "engine/enginesession.h"

#include <QApplication>
#include <QPointer>

#include <functional>
#include <string>

#include <util/profiler.h>
#include <util/util.hpp>

class Hx2MainWindow;

using VoidFunc = std::function<void()>;
Q_DECLARE_METATYPE(VoidFunc)

class HxApp : public QApplication {
    Q_OBJECT

public:
    HxApp(int &argc, char **argv, profiler_name_store_t *store);
    ~HxApp() override;

    // User tree, global configuration, engine texts and profile defaults.
    // Throws StartupError.
    void AppInit();

    // Starts libobs and creates the (hidden) main window. Returns false
    // when libobs cannot start; throws StartupError when the engine
    // initialisation of the main window fails.
    bool OBSInit();

    // Ends the run the way closing the main window does (its state is
    // stored); safe from inside any dialog's event loop.
    void requestQuit();
    // Whether the run ends to start the program again (the operator signed
    // out); the start-up routine does that once everything has shut down.
    bool restartRequested() const { return restart; }

    config_t *GlobalConfig() const { return globalConfig; }
    const char *GetString(const char *lookupVal) const
    {
        return textLookup.GetString(lookupVal);
    }
    const std::string &GetLocale() const { return locale; }
    Hx2MainWindow *GetMainWindow() const;

public slots:
    void Exec(VoidFunc func);

private:
    std::string locale;
    QPointer<Hx2MainWindow> mainWindow;
    profiler_name_store_t *profilerNameStore = nullptr;
    EngineSession engine;
    ConfigFile globalConfig;
    TextLookup textLookup;
    bool restart = false;
};

inline HxApp *App()
{
    return static_cast<HxApp *>(qApp);
}

inline config_t *GetGlobalConfig()
{
    return App()->GlobalConfig();
}

inline const char *Str(const char *lookup)
{
    return App()->GetString(lookup);
}
