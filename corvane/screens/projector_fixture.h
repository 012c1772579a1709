#pragma once

// What the projector tests show: a program scene on a 320x180 canvas with an
// opaque red third on the left, nothing in the middle third and a
// half-transparent blue third on the right (full blue at alpha 128, which
// the scene's blending turns into blue 128 at alpha 128), on output
// channel 0.

#include "hx2alphascreendialog.h"

#include <QRect>

#include <obs.hpp>

#include <vector>

class ProjectorScene {
public:
    static constexpr int width = 320;
    static constexpr int height = 180;

    ProjectorScene();
    ~ProjectorScene();

    obs_source_t *source() const { return obs_scene_get_source(scene); }

private:
    OBSSceneAutoRelease scene;
};

// A projector window of the scene over geometry, shown.
Hx2AlphaScreenDialog *openProjector(obs_source_t *scene, bool transparent, const QRect &geometry,
                                    int brightness = 100);
