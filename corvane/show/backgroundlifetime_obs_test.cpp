// What the background's switches leave behind on a real libobs: every old
// background goes with its decoder, its threads and its open files, so that
// rounds of list play cost nothing more than the first.

#include "backgroundsetter.h"

#include "engine/programscene.h"

#include "testsupport/mediafixtures.h"
#include "testsupport/obsengine.h"
#include "testsupport/qtwait.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <dirent.h>

#include <fstream>
#include <ostream>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

struct Counts {
    int sources = 0; // libobs sources alive (inputs, scenes, filters)
    int threads = 0; // threads of this process
    int files = 0;   // open file descriptors of this process

    bool operator==(const Counts &o) const
    {
        return sources == o.sources && threads == o.threads && files == o.files;
    }
};

std::ostream &operator<<(std::ostream &out, const Counts &c)
{
    return out << c.sources << " sources, " << c.threads << " threads, " << c.files
               << " open files";
}

Counts current()
{
    Counts c;
    obs_enum_all_sources(
        [](void *param, obs_source_t *) {
            ++*static_cast<int *>(param);
            return true;
        },
        &c.sources);
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Threads:", 0) == 0)
            c.threads = std::stoi(line.substr(8));
    if (DIR *fds = opendir("/proc/self/fd")) {
        while (dirent *entry = readdir(fds))
            c.files += entry->d_name[0] != '.';
        closedir(fds);
        --c.files; // the listing's own descriptor
    }
    return c;
}

} // namespace

TEST(BackgroundLifetime, RoundsOfSwitchesLeaveNoSourceThreadOrFileBehind)
{
    ObsTestEngine engine;
    ASSERT_TRUE(engine.started());
    // Without the page module: the threads of a web engine come and go on
    // their own.
    ASSERT_TRUE(engine.loadModule("media-sources"));
    ProgramScene program;
    program.create(WebPageSettings{});
    FrameReader frames; // the scene is shown: its videos play
    BackgroundSetter setter{&program, {320, 180}};

    // A round of list play: clips with sound and pictures in turn.
    QTemporaryDir dir;
    const struct {
        const char *file;
        const char *colour;
        MaterialType type;
    } round[] = {{"red.mp4", "red", MaterialType::Video},
                 {"green.png", "green", MaterialType::Picture},
                 {"blue.mp4", "blue", MaterialType::Video},
                 {"yellow.png", "yellow", MaterialType::Picture},
                 {"white.mp4", "white", MaterialType::Video}};
    for (const auto &m : round) {
        const std::string path = dir.filePath(QLatin1String(m.file)).toStdString();
        if (m.type == MaterialType::Video)
            makeColourClip(path, m.colour, 1);
        else
            makeColourPicture(path, m.colour);
    }

    // Each material plays, and its switch is over (the old one is out of
    // the scene), before the next one comes.
    auto playRound = [&] {
        for (const auto &m : round) {
            ASSERT_EQ(setter.addBG(dir.filePath(QLatin1String(m.file)), m.type, false),
                      BackgroundSetter::AddResult::Started);
            obs_source_t *source = setter.source();
            ASSERT_TRUE(waitProcessing(
                [&] {
                    return obs_source_media_get_state(source) == OBS_MEDIA_STATE_PLAYING &&
                           !program.findItem(ProgramScene::pendingBackgroundName);
                },
                20s))
                << m.file;
        }
    };

    ASSERT_NO_FATAL_FAILURE(playRound());
    ASSERT_TRUE(frames.waitFrames(2, 5s));
    const Counts afterOne = current();
    for (int i = 0; i < 4; ++i)
        ASSERT_NO_FATAL_FAILURE(playRound());
    // Old sources go on libobs's threads, a moment after their switch.
    Counts afterFive;
    EXPECT_TRUE(waitProcessing(
        [&] {
            afterFive = current();
            return afterFive == afterOne;
        },
        10s))
        << "after one round: " << afterOne << "; after five: " << afterFive;
}
