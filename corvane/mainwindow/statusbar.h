#pragma once

// The main window's status line, kept up to date: the profile's video
// settings and the machine's figures, every three seconds.

#include "platform/systemstatus.h"

#include <QObject>
#include <QTimer>

class Profile;
class QLabel;

class StatusBar : public QObject {
    Q_OBJECT

public:
    StatusBar(QLabel *label, const Profile &profile);

public Q_SLOTS:
    void update();

private:
    QLabel *label;
    const Profile &profile;
    QTimer timer;
    systemstatus::CpuLoad cpuLoad;
};
