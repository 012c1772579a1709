#include "ndisendertest.h"

#include "testsupport/deadline.h"
#include "testsupport/freeport.h"
#include "testsupport/mediafixtures.h"
#include "testsupport/textfiles.h"

#include <media-sources/mediasourcescontract.h>
#include <ndi-sender/ndisendercontract.h>
#include <publishing/publishingfilter.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

using namespace std::chrono_literals;

void NdiSenderTest::SetUp()
{
    ASSERT_TRUE(dir.isValid());
    // Set before the module is loaded; the final 1 overwrites any value already in the
    // environment.
    setenv("FRAMESHARE_DIR", dir.path().toUtf8().constData(), 1);
    ASSERT_TRUE(engine.started());
    ASSERT_TRUE(engine.loadModule("ndi-sender"));
    registerColourSource();
}

void NdiSenderTest::TearDown()
{
    // A passing test prints nothing.
    if (!HasFailure())
        return;
    for (const LogCapture::Line &line : log.lines()) {
        // Lower libobs levels are more severe, so this keeps errors and warnings, plus any line
        // that starts with the module's "[ndi-sender]" prefix.
        if (line.level <= LOG_WARNING || line.text.find("[ndi-sender]") == 0)
            std::fprintf(stderr, "log %d: %s\n", line.level, line.text.c_str());
    }
}

std::string NdiSenderTest::path(const std::string &name) const
{
    return dir.path().toStdString() + "/" + name;
}

obs_source_t *NdiSenderTest::showScene(uint32_t top, uint32_t bottom)
{
    obs_video_info ovi{};
    obs_get_video_info(&ovi);
    scene = obs_scene_create("stage");
    OBSSourceAutoRelease upper = createColourSource(top, ovi.base_width, ovi.base_height);
    obs_scene_add(scene, upper);
    // A bottom of 0 means no lower half, so fully transparent black cannot be asked for as the
    // bottom colour.
    if (bottom) {
        OBSSourceAutoRelease lower =
            createColourSource(bottom, ovi.base_width, ovi.base_height / 2);
        // The lower source is half as tall and sits at the vertical midpoint; for a 1280x720 base
        // it is 1280x360 at y = 360.
        vec2 below{0.0f, float(ovi.base_height / 2)};
        obs_sceneitem_set_pos(obs_scene_add(scene, lower), &below);
    }
    obs_set_output_source(0, obs_scene_get_source(scene));
    return obs_scene_get_source(scene);
}

std::string NdiSenderTest::makeTone()
{
    const std::string tone = path("tone.wav");
    makeMedia({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=4",
               "-c:a", "pcm_s16le"},
              tone);
    return tone;
}

obs_source_t *NdiSenderTest::addPlayer(const std::string &file)
{
    // Returns null when media-sources cannot be loaded or the source cannot be created.
    if (!engine.loadModule("media-sources"))
        return nullptr;
    OBSDataAutoRelease settings = obs_data_create();
    obs_data_set_bool(settings, mediasources::video::isLocalFile, true);
    obs_data_set_string(settings, mediasources::video::localFile, file.c_str());
    obs_data_set_bool(settings, mediasources::video::looping, true);
    OBSSourceAutoRelease player =
        obs_source_create(mediasources::video::id, "player", settings, nullptr);
    if (!player)
        return nullptr;
    obs_scene_add(scene, player);
    // The auto-release drops this function's reference on return, so the raw pointer stays valid
    // only through the scene's reference.
    return player; // the scene holds it
}

OBSSourceAutoRelease NdiSenderTest::addFilter(obs_source_t *parent, const std::string &name,
                                              int port)
{
    OBSDataAutoRelease settings = obs_data_create();
    obs_data_set_string(settings, ndisender::senderName, name.c_str());
    obs_data_set_int(settings, ndisender::port, port);
    obs_data_set_string(settings, ndisender::address, "127.0.0.1");
    OBSSourceAutoRelease filter =
        obs_source_create(ndisender::filterId, name.c_str(), settings, nullptr);
    if (filter)
        obs_source_filter_add(parent, filter);
    // A failed creation is returned as a null holder and nothing is attached to parent.
    return filter;
}

bool NdiSenderTest::isSending(obs_source_t *filter, std::string *state)
{
    // Zeroed so the handler fills an empty calldata, which is freed after reading.
    calldata_t cd = {};
    proc_handler_call(obs_source_get_proc_handler(filter), publishing::isSending, &cd);
    const bool sending = calldata_bool(&cd, publishing::sending);
    if (state)
        *state =
            calldata_string(&cd, publishing::state) ? calldata_string(&cd, publishing::state) : "";
    calldata_free(&cd);
    return sending;
}

bool NdiSenderTest::waitSending(obs_source_t *filter, bool sending)
{
    // Polls until the filter's state matches sending, giving up after kMachineWait.
    return waitUntil([&]() { return isSending(filter) == sending; }, kMachineWait);
}

int freePort()
{
    return freeUdpPort();
}

bool portHeld(int port)
{
    const int probe = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(uint16_t(port));
    where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A bind that fails means something already holds the port; if socket() itself failed, bind
    // fails as well and the port reads as held.
    const bool held = bind(probe, reinterpret_cast<sockaddr *>(&where), sizeof(where)) != 0;
    close(probe);
    return held;
}

std::string srtUrl(int port)
{
    // Caller mode makes the receiver dial out to the module's listener.
    return "srt://127.0.0.1:" + std::to_string(port) + "?mode=caller";
}

std::unique_ptr<ChildProcess> NdiSenderTest::start(const std::string &program,
                                                   const std::vector<std::string> &arguments,
                                                   const std::string &outputName)
{
    // The environment map carries only FRAMESHARE_DIR, and the output goes to a file in this
    // test's folder.
    return std::make_unique<ChildProcess>(
        program, arguments,
        std::map<std::string, std::string>{{"FRAMESHARE_DIR", dir.path().toStdString()}},
        path(outputName));
}

std::vector<std::string> NdiSenderTest::runPeer(const std::vector<std::string> &arguments)
{
    auto peer = start(FRAMESHARE_PEER, arguments, "peer.txt");
    // A peer still running after 20 s yields no lines; otherwise its output is read whatever its
    // exit status.
    if (!peer->waitForExit(20s).has_value())
        return {};
    return readLines(path("peer.txt"));
}

int NdiSenderTest::logLinesWith(const std::string &text) const
{
    int count = 0;
    for (const LogCapture::Line &line : log.lines())
        count += line.text.find(text) != std::string::npos;
    return count;
}

Bgra RgbPicture::at(int x, int y) const
{
    // Rows are packed with no padding, at 3 bytes a pixel; for x = 1, y = 2 in a width of 4 the
    // offset is (2 * 4 + 1) * 3 = 27.
    const uint8_t *p = rgb.data() + (size_t(y) * width + x) * 3;
    // The file's R, G, B bytes are given in reverse order as the first three Bgra members, with
    // alpha set to 255.
    return {p[2], p[1], p[0], 255};
}

RgbPicture lastRgbFrame(const std::string &file, int width, int height)
{
    RgbPicture picture;
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    const size_t frameBytes = size_t(width) * height * 3;
    const auto size = size_t(in.tellg());
    // An unreadable file, or one shorter than a single frame, gives an empty picture of width 0.
    if (!in || size < frameBytes)
        return picture;
    // A trailing partial frame is ignored: with 2.5 frames of data, size / frameBytes is 2, so
    // reading starts at frameBytes.
    in.seekg(std::streamoff((size / frameBytes - 1) * frameBytes));
    picture.rgb.resize(frameBytes);
    in.read(reinterpret_cast<char *>(picture.rgb.data()), std::streamsize(frameBytes));
    picture.width = width;
    picture.height = height;
    return picture;
}

bool near(Bgra pixel, uint32_t argb, int tolerance)
{
    // The alpha byte of argb is ignored, and each channel is checked against tolerance on its own.
    const int r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    return std::abs(pixel.r - r) <= tolerance && std::abs(pixel.g - g) <= tolerance &&
           std::abs(pixel.b - b) <= tolerance;
}
