#pragma once

// A fresh, empty home directory for the duration of a test: HOME points to
// it and the XDG overrides are cleared, so the program's user tree
// (~/.config/lumora, ~/.local/share/lumora) lands inside it.

#include <QString>
#include <QTemporaryDir>

#include <string>

class TempHome {
public:
    TempHome();
    ~TempHome();

    TempHome(const TempHome &) = delete;
    TempHome &operator=(const TempHome &) = delete;

    QString path() const { return dir.path(); }
    // Path of a name below ~/.config.
    std::string configPath(const std::string &relative) const;

private:
    QTemporaryDir dir;
    QByteArray oldHome;
    QByteArray oldConfigHome;
    QByteArray oldDataHome;
};
