#pragma once

// A private sound server for tests whose default output is a null sink
// "venue": what is played into it appears on its monitor, where a test can
// listen. Point PULSE_SERVER at it for the whole test process.

#include "testsupport/childprocess.h"

#include <QTemporaryDir>

#include <chrono>
#include <memory>
#include <string>

class SoundServer {
public:
    SoundServer(); // starts it; check ready
    ~SoundServer();

    // Starts the server (again, after stop()) on the same socket.
    void start();
    void stop();

    // A 6 s tone of 440 Hz in the server's folder.
    std::string makeTone();
    // Plays a file into the default output (in the background).
    void play(const std::string &file);

    // The loudest sample that reached the default output during span, as a
    // fraction of full scale.
    double loudestHeard(std::chrono::milliseconds span);

    QTemporaryDir dir;
    std::string socket;
    std::unique_ptr<ChildProcess> server;
    std::unique_ptr<ChildProcess> player;
    bool ready = false;
};
