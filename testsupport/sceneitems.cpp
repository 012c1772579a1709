/*
 * Counts a scene's items whose source has a given name, using libobs's item enumeration with a
 * local counter as its parameter.
 */
#include "sceneitems.h"

#include <cstring>

int sceneItemsNamed(obs_scene_t *scene, const char *name)
{
    struct Count {
        const char *name;
        int n = 0;
    } count{name};
    obs_scene_enum_items(
        scene,
        [](obs_scene_t *, obs_sceneitem_t *item, void *param) {
            auto *c = static_cast<Count *>(param);
            c->n += strcmp(obs_source_get_name(obs_sceneitem_get_source(item)), c->name) == 0;
            // Returning true keeps the walk going over every item.
            return true;
        },
        &count);
    return count.n;
}
