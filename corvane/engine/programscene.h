#pragma once

// The program scene "HX-SENCE": the account's web page "HX-BROWSER" over the
// whole canvas, the background below it (added by the background setter),
// published on output channel 0; the desktop-audio capture on channel 1.

#include <obs.hpp>

#include <functional>
#include <set>
#include <string>

struct WebPageSettings {
    std::string url;
    uint32_t width = 1920;  // Video/OutputCX
    uint32_t height = 1080; // Video/OutputCY
    uint32_t fps = 30;      // Video/FPSInt
};

class ProgramScene {
public:
    static constexpr const char *sceneName = "HX-SENCE";
    static constexpr const char *webPageName = "HX-BROWSER";
    static constexpr const char *desktopAudioName = "DesktopOutput";
    // The background's item, and the one that replaces it while a switch
    // completes.
    static constexpr const char *backgroundName = "bg_source_name";
    static constexpr const char *pendingBackgroundName = "bg_source_name_pending";

    ProgramScene() = default;
    ~ProgramScene();

    ProgramScene(const ProgramScene &) = delete;
    ProgramScene &operator=(const ProgramScene &) = delete;

    // Creates the scene with its web page (when the web-page module is
    // there) and the desktop audio. Calling it again keeps one scene and
    // one web page.
    void create(const WebPageSettings &page);

    // Shows another address in the page (a new sign-in may bring another
    // account's page). Does nothing without a page.
    void setWebPageUrl(const std::string &url);

    // Reloads the page, bypassing the cache.
    void refreshWebPage();

    // Starts the page afresh without its stored data, once confirm() says
    // yes: has the web-page module start later pages without the data its
    // page engine keeps in memory, ends this program's page renderers
    // (twice, 500 ms apart),
    // deletes the page's local storage below moduleConfigDir and creates
    // the page again at its previous size and address, or at accountUrl
    // when it had none. Returns whether the reset was done.
    bool resetWebPage(const std::function<bool()> &confirm,
                      const std::string &accountUrl, uint32_t fps,
                      const std::string &moduleConfigDir);

    // Tear-down: the page goes and its renderers are ended.
    void removeWebPageForShutdown();

    // The scene's item showing a source of this name; empty when there is
    // none (or no scene yet).
    OBSSceneItem findItem(const char *name) const;
    // Removes the item showing a source of this name, if there is one.
    void removeItem(const char *name);
    // Removes this item of the scene.
    void removeItem(obs_sceneitem_t *item);
    // Adds source as a visible item below every other item (the web page
    // included). With coverCanvas the item is stretched over the whole
    // canvas whatever size the source reports, now or later.
    OBSSceneItem addAtBottom(obs_source_t *source, bool coverCanvas);
    // Shows or hides the item showing a source of this name.
    void setItemVisible(const char *name, bool visible);

    // Filters on the scene's source: the program outputs publish the
    // picture through them. addFilter creates a filter of type id named
    // name with settings and attaches it; it gives nothing (and creates
    // nothing) without a scene or when no filter of that type is
    // registered.
    OBSSourceAutoRelease addFilter(const char *id, const char *name, obs_data_t *settings);
    // The first filter of that name on the scene's source, if any.
    OBSSourceAutoRelease findFilter(const char *name) const;
    // Takes filter off the scene's source; false when it was not on it.
    bool removeFilter(obs_source_t *filter);

    // After a video reset: the web page takes the output size (and fps,
    // when not 0), the background (a page or a video of the program's own
    // sources) the output size (a page the fps too), and is fitted to the
    // canvas again.
    void followNewCanvas(obs_source_t *background, uint32_t width, uint32_t height,
                         uint32_t fps);

    obs_scene_t *scene() const { return programScene; }
    // The scene as a source (what projectors and outputs render); null
    // before create().
    obs_source_t *sceneSource() const
    {
        return programScene ? obs_scene_get_source(programScene) : nullptr;
    }
    obs_source_t *webPage() const { return page; }

private:
    void createWebPage(const WebPageSettings &settings);
    // Where the web-page module keeps a page's local storage.
    static std::string localStoragePath(const std::string &moduleConfigDir);
    void removeWebPage();
    void setUpDesktopAudio();

    OBSSceneAutoRelease programScene;
    OBSSourceAutoRelease page;
};

// Stretches the item of source in scene over the canvas (proportions not
// kept) and shows it; the item keeps covering the canvas when the source
// reports its size later or changes it.
void fitToCanvas(obs_scene_t *scene, obs_source_t *source);

// Presses the property button name of source, as its properties' button
// would; false when the source has no such button.
bool pressSourceButton(obs_source_t *source, const char *name);

// base itself when no taken name equals it, else "base (n)" with the smallest
// n >= 2 that is free.
std::string uniqueSourceName(const std::string &base,
                             const std::set<std::string> &taken);
