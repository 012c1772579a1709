#pragma once

// What a panel of the main window works with. Each feature folder has a
// panel (a controller over its part of the main window's form); the main
// window owns everything named here, builds the panels with it and outlives
// them.

#include "base/messagepresenter.h"

class ConfigStore;
class Profile;
class ProgramScene;
class QWidget;
class ServiceController;
class WebViewFactory;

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
    // Message boxes (tests answer them).
    MessagePresenter presenter;
};
