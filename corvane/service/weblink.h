#pragma once

#include <QString>

// A web page the service offers (navigation, help, customer service): what
// to show and how the browser dialog behaves for it.
struct WebLink {
    QString icon;
    QString icon_hover;
    QString title;
    QString url;
    int width = 300;
    int height = 200;
    bool fresh = false;    // a reload button
    bool history = false;  // back and forward buttons
    bool minimize = false; // a minimise button
    bool scale = false;
    bool jump = false;
};
