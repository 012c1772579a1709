#pragma once

// The main window's status line: the program's version and the vendor's
// address on the left; on the right the profile's video settings and the
// machine's figures, kept up to date every three seconds.

#include "platform/systemstatus.h"

#include <QObject>
#include <QTimer>

class Profile;
class QLabel;

class StatusBar : public QObject {
    Q_OBJECT

public:
    struct Labels {
        QLabel *program = nullptr; // the version and the vendor's address
        QLabel *figures = nullptr;
    };

    StatusBar(const Labels &labels, const Profile &profile);

    // The copyright the service gives, as the program label's tool tip.
    void setCopyright(const QString &text);

public Q_SLOTS:
    void update();

private:
    Labels labels;
    const Profile &profile;
    QTimer timer;
    systemstatus::CpuLoad cpuLoad;
};
