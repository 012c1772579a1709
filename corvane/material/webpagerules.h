#pragma once

// The rules of the dialog that adds a web page: which addresses are taken
// and what saving the typed name and address comes to.

#include "store/materiallibrary.h"

#include <QString>

struct WebPageDecision {
    bool accepted = false;
    QString error; // the toast shown when not accepted
    Hx2FileItemInfo record;
};

class WebPageRules {
public:
    // A host name of two labels or more with a top level of two letters or
    // more, an optional http or https scheme, port and path; no spaces.
    static bool isAddress(const QString &address);
    // What saving name and address does; a taken page gets id and keeps the
    // address as typed.
    static WebPageDecision save(const QString &name, const QString &address, const QString &id);
};
