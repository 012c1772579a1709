/*
 * Builds the projector tests' scene: two colour sources 180 high, opaque red and half-transparent
 * blue, placed on a new scene that becomes output channel 0 until the destructor clears it.
 * openProjector copies a rectangle and brightness into a screen record named 屏1 and shows a
 * projector window there.
 */
#include "projector_fixture.h"

#include "testsupport/obsengine.h"

ProjectorScene::ProjectorScene() : scene(obs_scene_create("HX-SENCE"))
{
    registerColourSource();
    struct Part {
        uint32_t argb;
        float x;
    };
    // Each part is 100 wide, so x 0 covers 0 to 100 and x 220 covers 220 to 320 of the 320 canvas,
    // leaving the middle empty.
    for (const Part &part : {Part{0xffff0000, 0.0f}, Part{0x800000ff, 220.0f}}) {
        OBSSourceAutoRelease colour = createColourSource(part.argb, 100, height);
        obs_sceneitem_t *item = obs_scene_add(scene, colour);
        vec2 pos;
        vec2_set(&pos, part.x, 0.0f);
        obs_sceneitem_set_pos(item, &pos);
    }
    obs_set_output_source(0, source());
}

ProjectorScene::~ProjectorScene()
{
    obs_set_output_source(0, nullptr);
}

Hx2AlphaScreenDialog *openProjector(obs_source_t *scene, bool transparent, const QRect &geometry,
                                    int brightness)
{
    ScreenRecord record;
    record.name = QStringLiteral("屏1");
    record.x = geometry.x();
    record.y = geometry.y();
    record.width = geometry.width();
    record.height = geometry.height();
    record.brightness = brightness;
    auto *window = new Hx2AlphaScreenDialog(record, transparent, scene);
    window->setGeometry(geometry);
    window->show();
    return window;
}
