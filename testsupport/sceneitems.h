#pragma once

#include <obs.h>

// How many items of scene show a source of this name.
int sceneItemsNamed(obs_scene_t *scene, const char *name);
