/*
 * Builds and maintains the program scene published on output channel 0, holding a web-page source,
 * and the desktop-audio capture on channel 1. ProgramScene owns the scene and the page through
 * auto-release members. create() must come first: until then most methods do nothing or return
 * null. Items are added inside obs_scene_atomic_update while the graphics context is entered. The
 * page is always rebuilt through createWebPage, which removes any old page first. Free helpers
 * pick unique source names, stretch items over the canvas and press source property buttons.
 */
#include "programscene.h"

#include "platform/webrenderers.h"

#include <media-sources/mediasourcescontract.h>
#include <obs-browser/obsbrowsercontract.h>

#include <graphics/vec2.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>

#include <util/base.h>

namespace {

namespace desktopaudio = mediasources::desktopaudio;

// Callback for obs_enum_sources and obs_enum_scenes. It adds each named source to the set passed
// as param and returns true so the enumeration continues.
bool nameTaken(void *param, obs_source_t *source)
{
    auto *names = static_cast<std::set<std::string> *>(param);
    if (const char *name = obs_source_get_name(source))
        names->insert(name);
    return true;
}

std::set<std::string> allSourceNames()
{
    std::set<std::string> names;
    obs_enum_sources(nameTaken, &names);
    // Scenes are enumerated too, so a new source name cannot clash with a scene's name.
    obs_enum_scenes(nameTaken, &names);
    return names;
}

// The newest registered version of an input type, or nullptr when there is
// none (libobs's own lookup asserts on an unknown type).
const char *latestInputType(const char *unversionedId)
{
    const char *id = nullptr;
    const char *unversioned = nullptr;
    bool found = false;
    // Walks every registered input type and records whether any has this unversioned id. The loop
    // ends when the enumeration returns false.
    for (size_t i = 0; obs_enum_input_types2(i, &id, &unversioned); ++i)
        found = found || (unversioned && strcmp(unversioned, unversionedId) == 0);
    return found ? obs_get_latest_input_type_id(unversionedId) : nullptr;
}

bool filterTypeRegistered(const char *id)
{
    const char *registered = nullptr;
    // Linear scan of the registered filter ids, which stops at the first exact match.
    for (size_t i = 0; obs_enum_filter_types(i, &registered); ++i) {
        if (registered && strcmp(registered, id) == 0)
            return true;
    }
    return false;
}

} // namespace

std::string uniqueSourceName(const std::string &base,
                             const std::set<std::string> &taken)
{
    // Example: with "DesktopOutput", "DesktopOutput (2)" and "DesktopOutput (4)" all taken, the
    // loop returns "DesktopOutput (3)".
    if (!taken.count(base))
        return base;
    // There is no upper bound on n; the loop ends because a finite set cannot hold every
    // candidate.
    for (int n = 2;; ++n) {
        const std::string candidate = base + " (" + std::to_string(n) + ")";
        if (!taken.count(candidate))
            return candidate;
    }
}

namespace {

void coverCanvas(obs_sceneitem_t *item)
{
    obs_video_info ovi{};
    // When libobs reports no video info, the item is left untouched.
    if (!obs_get_video_info(&ovi))
        return;
    vec2 origin, bounds;
    vec2_set(&origin, 0.0f, 0.0f);
    vec2_set(&bounds, float(ovi.base_width), float(ovi.base_height));
    obs_sceneitem_set_pos(item, &origin);
    // Setting bounds rather than a scale keeps the fit when the source's size changes later. A
    // scale computed now would depend on a size that may still be 0.
    obs_sceneitem_set_bounds_type(item, OBS_BOUNDS_STRETCH);
    obs_sceneitem_set_bounds(item, &bounds);
}

} // namespace

void fitToCanvas(obs_scene_t *scene, obs_source_t *source)
{
    if (!scene || !source)
        return;
    // The item returned here carries a reference, hence the release at the end. Only the first
    // item showing this source is fitted.
    obs_sceneitem_t *item = obs_scene_sceneitem_from_source(scene, source);
    if (!item)
        return;
    coverCanvas(item);
    obs_sceneitem_set_visible(item, true);
    obs_sceneitem_release(item);
}

OBSSceneItem ProgramScene::findItem(const char *name) const
{
    if (!programScene)
        return nullptr;
    // Wrapping the raw item in OBSSceneItem gives the caller its own reference.
    return OBSSceneItem(obs_scene_find_source(programScene, name));
}

void ProgramScene::removeItem(const char *name)
{
    if (OBSSceneItem item = findItem(name))
        obs_sceneitem_remove(item);
}

void ProgramScene::removeItem(obs_sceneitem_t *item)
{
    // Only items belonging to this scene are removed; an item of another scene is ignored.
    if (item && programScene && obs_sceneitem_get_scene(item) == programScene)
        obs_sceneitem_remove(item);
}

OBSSceneItem ProgramScene::addAtBottom(obs_source_t *source, bool cover)
{
    if (!programScene || !source)
        return nullptr;
    struct Add {
        obs_source_t *source;
        bool cover;
        OBSSceneItem item;
    } add{source, cover, nullptr};
    // The add, cover, show and reorder all run in one atomic update of the scene, with the
    // graphics context entered around it.
    obs_enter_graphics();
    obs_scene_atomic_update(
        programScene,
        [](void *data, obs_scene_t *scene) {
            auto *a = static_cast<Add *>(data);
            obs_sceneitem_t *item = obs_scene_add(scene, a->source);
            // On failure add.item stays empty, and the caller receives a null item.
            if (!item)
                return;
            if (a->cover)
                coverCanvas(item);
            obs_sceneitem_set_visible(item, true);
            // Moving the item to the bottom puts it under the web page and under any item added
            // earlier.
            obs_sceneitem_set_order(item, OBS_ORDER_MOVE_BOTTOM);
            a->item = item;
        },
        &add);
    obs_leave_graphics();
    // The OBSSceneItem member took its own reference when the callback assigned the item to it.
    return add.item;
}

void ProgramScene::setItemVisible(const char *name, bool visible)
{
    if (OBSSceneItem item = findItem(name))
        obs_sceneitem_set_visible(item, visible);
}

ProgramScene::~ProgramScene()
{
    removeWebPage();
    // Channel 0 is cleared only while it still shows this scene, so a source put there by other
    // code stays.
    OBSSourceAutoRelease current = obs_get_output_source(0);
    if (programScene && current.Get() == obs_scene_get_source(programScene))
        obs_set_output_source(0, nullptr);
}

void ProgramScene::create(const WebPageSettings &settings)
{
    // A second create() reuses the scene but republishes it and rebuilds the page. removeWebPage
    // inside createWebPage keeps the page to one.
    if (!programScene)
        programScene = obs_scene_create(sceneName);
    obs_set_output_source(0, obs_scene_get_source(programScene));
    createWebPage(settings);
    setUpDesktopAudio();
}

void ProgramScene::removeWebPage()
{
    if (!page || !programScene)
        return;
    // Removing the item drops the scene's hold on the page. Setting page to null then releases
    // this object's own reference.
    obs_sceneitem_t *item = obs_scene_sceneitem_from_source(programScene, page);
    if (item) {
        obs_sceneitem_remove(item);
        obs_sceneitem_release(item);
    }
    page = nullptr;
}

void ProgramScene::createWebPage(const WebPageSettings &settings)
{
    removeWebPage();
    // latestInputType returns null instead of letting libobs assert on an unregistered type.
    const char *type = latestInputType(obsbrowser::sourceId);
    if (!type)
        return; // no web-page module: the scene goes without the page
    page = obs_source_create(type, webPageName, nullptr, nullptr);
    if (!page)
        return;

    // The callback is a captureless lambda that takes void*, so its input travels in a struct.
    struct Add {
        obs_source_t *source;
    } add{page};
    obs_enter_graphics();
    obs_scene_atomic_update(
        programScene,
        [](void *data, obs_scene_t *scene) {
            obs_sceneitem_t *item =
                obs_scene_add(scene, static_cast<Add *>(data)->source);
            obs_sceneitem_set_visible(item, true);
        },
        &add);
    obs_leave_graphics();

    // The page's own settings object is edited in place and then applied with obs_source_update.
    OBSDataAutoRelease data = obs_source_get_settings(page);
    obs_data_set_int(data, obsbrowser::width, settings.width);
    obs_data_set_int(data, obsbrowser::height, settings.height);
    obs_data_set_string(data, obsbrowser::url, settings.url.c_str());
    obs_data_set_bool(data, obsbrowser::fpsCustom, true);
    obs_data_set_int(data, obsbrowser::fps, settings.fps);
    obs_source_update(page, data);
}

void ProgramScene::refreshWebPage()
{
    if (page)
        pressSourceButton(page, obsbrowser::refreshButton);
}

bool pressSourceButton(obs_source_t *source, const char *name)
{
    // Each lookup is skipped when the one before it gave null. pressed is true only for a property
    // of button type.
    obs_properties_t *props = source ? obs_source_properties(source) : nullptr;
    obs_property_t *button = props ? obs_properties_get(props, name) : nullptr;
    const bool pressed = button && obs_property_get_type(button) == OBS_PROPERTY_BUTTON;
    if (pressed)
        obs_property_button_clicked(button, source);
    // The properties are built just for this call, so they are destroyed whether or not a button
    // was pressed.
    obs_properties_destroy(props);
    return pressed;
}

void ProgramScene::setWebPageUrl(const std::string &url)
{
    if (!page)
        return;
    // A fresh data object holding only the address: obs_source_update merges it into the page's
    // settings, so size and fps stay as they were.
    OBSDataAutoRelease settings = obs_data_create();
    obs_data_set_string(settings, obsbrowser::url, url.c_str());
    obs_source_update(page, settings);
}

void ProgramScene::setUpDesktopAudio()
{
    // If channel 1 is empty, a desktop-audio capture with a free name is created and published
    // there. If channel 1 is taken, only its device setting is put back to the default when it
    // differs.
    OBSSourceAutoRelease current = obs_get_output_source(1);
    if (!current) {
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_string(settings, desktopaudio::deviceId, desktopaudio::defaultDevice);
        // Example: if a source named DesktopOutput already exists, the new capture is named
        // "DesktopOutput (2)".
        const std::string name = uniqueSourceName(desktopAudioName, allSourceNames());
        OBSSourceAutoRelease capture =
            obs_source_create(desktopaudio::id, name.c_str(), settings, nullptr);
        // The local reference is dropped at scope end, and channel 1 keeps the capture alive.
        if (capture)
            obs_set_output_source(1, capture);
        return;
    }
    OBSDataAutoRelease settings = obs_source_get_settings(current);
    if (strcmp(obs_data_get_string(settings, desktopaudio::deviceId),
               desktopaudio::defaultDevice) != 0) {
        obs_data_set_string(settings, desktopaudio::deviceId, desktopaudio::defaultDevice);
        obs_source_update(current, settings);
    }
}

std::string ProgramScene::localStoragePath(const std::string &moduleConfigDir)
{
    // Example: "/cfg" gives "/cfg/" followed by the module's folder name. An empty moduleConfigDir
    // would give a path from the root, which resetWebPage avoids by checking for empty first.
    return moduleConfigDir + "/" + obsbrowser::localStorageFolder;
}

bool ProgramScene::resetWebPage(const std::function<bool()> &confirm,
                                const std::string &accountUrl, uint32_t fps,
                                const std::string &moduleConfigDir)
{
    // An empty confirm function counts as declined, so nothing is touched and false is returned.
    if (!confirm || !confirm())
        return false;

    // Size and address are read from the live page, but fps comes from the caller. Without a page,
    // the size stays at the WebPageSettings defaults of 1920x1080.
    WebPageSettings previous;
    previous.fps = fps;
    if (page) {
        OBSDataAutoRelease data = obs_source_get_settings(page);
        previous.url = obs_data_get_string(data, obsbrowser::url);
        previous.width = uint32_t(obs_data_get_int(data, obsbrowser::width));
        previous.height = uint32_t(obs_data_get_int(data, obsbrowser::height));
        // The page engine keeps what pages stored in memory as well: the
        // module lets later pages start without it.
        calldata_t cd = {};
        // The call's result is not read; calldata_free releases whatever the handler stored in cd.
        proc_handler_call(obs_source_get_proc_handler(page), obsbrowser::dropStoredData, &cd);
        calldata_free(&cd);
    }
    // The page is removed before its renderers are ended and its storage deleted, so no source of
    // this scene still uses them.
    removeWebPage();

    // Two calls with a 500 ms pause in between; the calling thread is blocked for that half
    // second.
    webrenderers::endOwnRenderers();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    webrenderers::endOwnRenderers();

    if (!moduleConfigDir.empty()) {
        std::error_code error;
        const std::string storage = localStoragePath(moduleConfigDir);
        // The error_code overloads do not throw. A missing folder is skipped, and a failed removal
        // is only logged while the reset continues.
        if (std::filesystem::exists(storage, error)) {
            std::filesystem::remove_all(storage, error);
            if (error)
                blog(LOG_WARNING, "[HX2] could not delete '%s': %s",
                     storage.c_str(), error.message().c_str());
        }
    }

    // With no previous page, or an empty address, the page comes back at the account's address.
    if (previous.url.empty())
        previous.url = accountUrl;
    // Without a scene no page is created, yet the reset still returns true.
    if (programScene)
        createWebPage(previous);
    return true;
}

void ProgramScene::removeWebPageForShutdown()
{
    removeWebPage();
    // Unlike resetWebPage, this ends the renderers once with no pause and leaves the storage in
    // place.
    webrenderers::endOwnRenderers();
}

OBSSourceAutoRelease ProgramScene::addFilter(const char *id, const char *name,
                                             obs_data_t *settings)
{
    // libobs makes a placeholder for a type it does not know, which would
    // look like a filter that was made.
    obs_source_t *parent = sceneSource();
    if (!parent || !filterTypeRegistered(id))
        return nullptr;
    // The returned filter stays referenced, so the caller holds it alongside the reference the
    // parent keeps.
    OBSSourceAutoRelease filter = obs_source_create(id, name, settings, nullptr);
    if (filter)
        obs_source_filter_add(parent, filter);
    return filter;
}

OBSSourceAutoRelease ProgramScene::findFilter(const char *name) const
{
    obs_source_t *parent = sceneSource();
    // The filter comes back referenced and is owned by the auto-release result.
    return parent ? obs_source_get_filter_by_name(parent, name) : nullptr;
}

bool ProgramScene::removeFilter(obs_source_t *filter)
{
    obs_source_t *parent = sceneSource();
    if (!parent || !filter)
        return false;
    if (obs_filter_get_parent(filter) != parent) // not a reference
        return false;
    obs_source_filter_remove(parent, filter);
    return true;
}

void ProgramScene::followNewCanvas(obs_source_t *background, uint32_t width, uint32_t height,
                                   uint32_t fps)
{
    // One settings builder serves the page and a page-type background. With fps 0 the fps keys are
    // left out, so the page keeps its current rate.
    auto pageSettings = [width, height, fps] {
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_int(settings, obsbrowser::width, int64_t(width));
        obs_data_set_int(settings, obsbrowser::height, int64_t(height));
        if (fps) {
            obs_data_set_bool(settings, obsbrowser::fpsCustom, true);
            obs_data_set_int(settings, obsbrowser::fps, int64_t(fps));
        }
        return settings;
    };
    if (page)
        obs_source_update(page, pageSettings());
    if (!background)
        return;
    const char *id = obs_source_get_id(background);
    const bool isPage = strcmp(id, obsbrowser::sourceId) == 0;
    // Backgrounds that are not pages start from an empty data object. Only a video source gets a
    // size string: 1280 and 720 give "1280x720".
    OBSDataAutoRelease settings = isPage ? pageSettings() : OBSDataAutoRelease(obs_data_create());
    if (strcmp(id, mediasources::video::id) == 0) {
        const std::string size = std::to_string(width) + "x" + std::to_string(height);
        obs_data_set_string(settings, mediasources::useCustomSize, size.c_str());
    }
    obs_source_update(background, settings);
    // The item is fitted again because the canvas size may have changed.
    if (programScene)
        fitToCanvas(programScene, background);
}
