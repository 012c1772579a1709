#pragma once

// What a panel of the main window works with. Each feature folder has a
// panel: a widget built from its own form, with the controllers of its part
// of the window on it. The main window owns everything named here, builds
// the panels with it and outlives them; the panels reach the store, the
// theme and the service's app information through it only.

#include "base/messagepresenter.h"

class ConfigStore;
class Profile;
class ProgramScene;
class QWidget;
class ServiceController;
class Show;
class ThemeStore;
class WebViewFactory;
struct AppInfo;

struct PanelContext {
    // The main window: parent of the panels' menus and message boxes.
    QWidget *window = nullptr;
    // The program scene; it has a scene once the operator has signed in.
    ProgramScene *program = nullptr;
    ServiceController *service = nullptr;
    ConfigStore *store = nullptr;
    // The current profile's settings.
    Profile *profile = nullptr;
    // Web views for the service's pages; null without the web-page module.
    WebViewFactory *webViews = nullptr;
    // What is on the walls: the material, the background mode, the open
    // screens and outputs.
    Show *show = nullptr;
    // The interface theme the panels take their colours from.
    const ThemeStore *themes = nullptr;
    // What the account service says about the program (its replies fill it).
    const AppInfo *app = nullptr;
    // Message boxes (tests answer them).
    MessagePresenter presenter;
};
