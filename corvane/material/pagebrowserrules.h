#pragma once

// What the page browser's title bar shows for the state of its page.

#include <QString>

struct PageState {
    QString url;
    QString title;
    bool canGoBack = false;
    bool canGoForward = false;
};

class PageBrowserRules {
public:
    struct TitleBar {
        QString label;       // the address
        QString windowTitle; // empty: keep the one shown
        QString backIcon;
        QString forwardIcon;
    };

    static TitleBar titleBar(const PageState &state);
};
