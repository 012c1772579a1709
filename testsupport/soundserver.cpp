/*
 * Runs a private PulseAudio daemon in a temporary folder with a null sink, so tests can play files
 * into it and measure what reaches the sink's monitor. The constructor points PULSE_SERVER at the
 * folder's socket before starting, so later clients of this process and its child tools reach this
 * daemon. start and stop share that socket path, and the player is dropped before the server goes.
 */
#include "soundserver.h"

#include "testsupport/mediafixtures.h"

#include <QFile>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

SoundServer::SoundServer()
{
    socket = dir.path().toStdString() + "/pulse.sock";
    setenv("PULSE_SERVER", ("unix:" + socket).c_str(), 1);
    start();
}

SoundServer::~SoundServer()
{
    player.reset();
    server.reset();
}

void SoundServer::start()
{
    const std::string runtime = dir.path().toStdString();
    server = std::make_unique<ChildProcess>(
        "/usr/bin/pulseaudio",
        std::vector<std::string>{"-n", "--daemonize=no", "--exit-idle-time=-1",
                                 "--disallow-exit", "-L",
                                 "module-native-protocol-unix socket=" + socket +
                                     " auth-anonymous=1",
                                 "-L", "module-null-sink sink_name=venue", "-L",
                                 "module-always-sink"},
        std::map<std::string, std::string>{{"XDG_RUNTIME_DIR", runtime}, {"HOME", runtime}},
        runtime + "/pulseaudio.log");
    // ready turns true once pactl info exits with 0 within the 10 s; each attempt is itself
    // bounded to 5 s.
    ready = waitUntil(
        [&]() {
            ChildProcess info("/usr/bin/pactl", {"info"}, {}, "/dev/null");
            return info.waitForExit(std::chrono::seconds(5)) == std::optional<int>(0);
        },
        std::chrono::seconds(10));
}

void SoundServer::stop()
{
    player.reset();
    server->signal(SIGTERM);
    server->waitForExit(std::chrono::seconds(5));
    server.reset();
}

std::string SoundServer::makeTone()
{
    const std::string tone = dir.path().toStdString() + "/tone.wav";
    makeMedia({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=6"}, tone);
    return tone;
}

void SoundServer::play(const std::string &file)
{
    player = std::make_unique<ChildProcess>("/usr/bin/paplay", std::vector<std::string>{file},
                                            std::map<std::string, std::string>{}, "/dev/null");
}

double SoundServer::loudestHeard(std::chrono::milliseconds span)
{
    const std::string recording = dir.path().toStdString() + "/heard.raw";
    {
        // Records the monitor as 8 kHz mono 16-bit samples into a file for span; the block scope
        // ends the recorder before the file is read.
        ChildProcess recorder("/usr/bin/parec",
                              {"-d", "venue.monitor", "--raw", "--format=s16le",
                               "--channels=1", "--rate=8000", "--latency-msec=50"},
                              {}, recording);
        std::this_thread::sleep_for(span);
        recorder.signal(SIGTERM);
        recorder.waitForExit(std::chrono::seconds(5));
    }
    QFile file(QString::fromStdString(recording));
    if (!file.open(QIODevice::ReadOnly))
        return 0.0;
    const QByteArray bytes = file.readAll();
    int loudest = 0;
    // Each two bytes make one sample and an odd last byte is ignored; a loudest sample of 16384
    // gives 0.5 of full scale.
    for (int i = 0; i + 1 < bytes.size(); i += 2) {
        int16_t sample;
        std::memcpy(&sample, bytes.constData() + i, 2);
        loudest = std::max(loudest, std::abs(int(sample)));
    }
    return loudest / 32768.0;
}
