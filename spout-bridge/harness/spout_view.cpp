// Two libobs programs sharing a picture through the module, for looking at
// (not a test): one sends a scene of colour bars through the sender filter,
// another shows a sender through the capture source.
//
//   tools/with-xvfb.sh build/spout-bridge/spout_view send [name]
//   tools/with-xvfb.sh build/spout-bridge/spout_view show [name]
//
// The name defaults to "VQ-SPOUT"; "show" with the name "" shows the first
// sender there is.

#include "preview/obsqtdisplay.h"
#include "preview/programpreview.h"

#include "testsupport/obsengine.h"

#include <spout-bridge/spoutbridgecontract.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstring>

namespace {

const uint32_t canvasWidth = 1280;
const uint32_t canvasHeight = 720;

// Six bars across the canvas and a square that moves, so a still picture on
// the receiving side shows.
struct BarsScene {
    OBSSceneAutoRelease scene{obs_scene_create_private("spout view bars")};
    obs_sceneitem_t *square = nullptr;

    BarsScene()
    {
        const uint32_t colours[] = {0xffe53935, 0xff43a047, 0xfffdd835,
                                    0xff1e88e5, 0xff8e24aa, 0xff00acc1};
        const uint32_t barWidth = canvasWidth / 6;
        for (int i = 0; i < 6; ++i) {
            OBSSourceAutoRelease bar = createColourSource(colours[i], barWidth, canvasHeight);
            obs_sceneitem_t *item = obs_scene_add(scene, bar);
            const vec2 pos{float(i * barWidth), 0.0f};
            obs_sceneitem_set_pos(item, &pos);
        }
        OBSSourceAutoRelease white = createColourSource(0xffffffff, 120, 120);
        square = obs_scene_add(scene, white);
    }

    void step(int frame)
    {
        const vec2 pos{float((frame * 8) % (canvasWidth - 120)), 300.0f};
        obs_sceneitem_set_pos(square, &pos);
    }
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    const bool send = argc > 1 && strcmp(argv[1], "send") == 0;
    const bool show = argc > 1 && strcmp(argv[1], "show") == 0;
    const char *name = argc > 2 ? argv[2] : "VQ-SPOUT";
    if (!send && !show) {
        fprintf(stderr, "usage: spout_view send|show [name]\n");
        return 2;
    }

    ObsTestEngine engine(canvasWidth, canvasHeight);
    if (!engine.started() || !engine.loadModule("spout-bridge")) {
        fprintf(stderr, "spout_view: libobs or the spout-bridge module did not start\n");
        return 1;
    }
    registerColourSource();

    BarsScene bars;
    OBSSourceAutoRelease filter;
    OBSSceneAutoRelease shown{obs_scene_create_private("spout view shown")};
    OBSSourceAutoRelease capture;
    QTimer animation;
    int frame = 0;
    if (send) {
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_string(settings, spoutbridge::filter::senderName, name);
        filter = obs_source_create_private(spoutbridge::filter::id, name, settings);
        obs_source_filter_add(obs_scene_get_source(bars.scene), filter);
        obs_set_output_source(0, obs_scene_get_source(bars.scene));
        QObject::connect(&animation, &QTimer::timeout, [&] { bars.step(++frame); });
        animation.start(33);
    } else {
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_string(settings, spoutbridge::capture::senders,
                            *name ? name : spoutbridge::capture::firstAvailable);
        capture =
            obs_source_create_private(spoutbridge::capture::id, "spout view capture", settings);
        // Whatever the sender's size, fitted to the canvas.
        obs_sceneitem_t *item = obs_scene_add(shown, capture);
        const vec2 bounds{float(canvasWidth), float(canvasHeight)};
        obs_sceneitem_set_bounds_type(item, OBS_BOUNDS_SCALE_INNER);
        obs_sceneitem_set_bounds(item, &bounds);
        obs_set_output_source(0, obs_scene_get_source(shown));
    }

    QWidget window;
    window.setWindowTitle(QString::fromUtf8(send ? "spout_view: sending " : "spout_view: showing ") +
                          QString::fromUtf8(name));
    auto *display = new OBSQTDisplay(&window);
    new ProgramPreview(display);
    display->setGeometry(0, 0, 640, 360);
    window.resize(640, 360);
    window.show();
    const int result = app.exec();
    delete display;
    obs_set_output_source(0, nullptr);
    if (filter)
        obs_source_filter_remove(obs_scene_get_source(bars.scene), filter);
    return result;
}
