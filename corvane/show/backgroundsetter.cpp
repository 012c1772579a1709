#include "backgroundsetter.h"

#include "base/logtext.h"
#include "base/outsideaddress.h"
#include "engine/programscene.h"
#include "service/cachefilename.h"

#include <media-sources/mediasourcescontract.h>
#include <obs-browser/obsbrowsercontract.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <cstring>

#include <util/base.h>

namespace {

const char *sourceId(MaterialType type)
{
    switch (type) {
    case MaterialType::Picture:
        return mediasources::slideshow::id;
    case MaterialType::Video:
        return mediasources::video::id;
    case MaterialType::WebPage:
        return obsbrowser::sourceId;
    case MaterialType::Unknown:
        break;
    }
    return nullptr;
}

int switchDelayMs(MaterialType type)
{
    switch (type) {
    case MaterialType::Picture:
        return 100;
    case MaterialType::Video:
        return 500;
    default:
        return 2000;
    }
}

// How long a switch waits at most for the new material to have something
// to show (a photo of many megapixels takes seconds to read), and how often
// it looks.
constexpr qint64 longestSwitchWaitMs = 10000;
constexpr int switchCheckMs = 50;

// Whether a new background has something to show, or never will: a picture
// once it has been read, a video once its first frame is there. A page has
// no such state: its delay is all it gets.
bool hasSomethingToShow(obs_source_t *source)
{
    const uint32_t flags = obs_source_get_output_flags(source);
    if (!(flags & OBS_SOURCE_CONTROLLABLE_MEDIA))
        return true;
    switch (obs_source_media_get_state(source)) {
    case OBS_MEDIA_STATE_NONE:
    case OBS_MEDIA_STATE_OPENING:
    case OBS_MEDIA_STATE_BUFFERING:
        return false;
    case OBS_MEDIA_STATE_PLAYING:
        // A file of sound alone has no frame to wait for: its time runs.
        return !(flags & OBS_SOURCE_ASYNC_VIDEO) || obs_source_get_width(source) > 0 ||
               obs_source_media_get_time(source) > 0;
    default:
        return true; // paused, stopped, ended or failed: waiting brings nothing
    }
}

// The settings key that says whether a source of the type starts again at
// its end.
const char *loopingKey(MaterialType type)
{
    switch (type) {
    case MaterialType::Picture:
        return mediasources::slideshow::loop;
    case MaterialType::Video:
        return mediasources::video::looping;
    default:
        return nullptr;
    }
}

OBSDataAutoRelease settingsFor(MaterialType type, const QString &file,
                               const BackgroundSetter::Canvas &canvas, bool looping)
{
    OBSDataAutoRelease settings = obs_data_create();
    const QByteArray path = file.toUtf8();
    switch (type) {
    case MaterialType::Picture: {
        OBSDataArrayAutoRelease files = obs_data_array_create();
        OBSDataAutoRelease slide = obs_data_create();
        obs_data_set_string(slide, mediasources::slideshow::fileValue, path.constData());
        obs_data_array_push_back(files, slide);
        obs_data_set_array(settings, mediasources::slideshow::files, files);
        const QByteArray size =
            QStringLiteral("%1x%2").arg(canvas.outputWidth).arg(canvas.outputHeight).toUtf8();
        obs_data_set_string(settings, mediasources::useCustomSize, size.constData());
        break;
    }
    case MaterialType::Video:
        obs_data_set_bool(settings, mediasources::video::isLocalFile, true);
        obs_data_set_string(settings, mediasources::video::localFile, path.constData());
        obs_data_set_bool(settings, mediasources::video::clearOnMediaEnd, false);
        obs_data_set_bool(settings, mediasources::video::hwDecode, true);
        break;
    case MaterialType::WebPage:
        obs_data_set_int(settings, obsbrowser::width, canvas.outputWidth);
        obs_data_set_int(settings, obsbrowser::height, canvas.outputHeight);
        if (canvas.fps) {
            obs_data_set_bool(settings, obsbrowser::fpsCustom, true);
            obs_data_set_int(settings, obsbrowser::fps, canvas.fps);
        }
        obs_data_set_string(settings, obsbrowser::url, path.constData());
        break;
    case MaterialType::Unknown:
        break;
    }
    if (const char *key = loopingKey(type))
        obs_data_set_bool(settings, key, looping);
    return settings;
}

} // namespace

BackgroundSetter::BackgroundSetter(ProgramScene *program, const Canvas &canvas, QObject *parent)
    : QObject(parent), program(program), canvas(canvas)
{
}

BackgroundSetter::~BackgroundSetter()
{
    delete swapTimer.data();
    for (const OBSSource &source : heldActive)
        obs_source_dec_active(source);
}

void BackgroundSetter::keepPlaying()
{
    std::vector<obs_source_t *> inScene;
    for (const char *name : {ProgramScene::backgroundName, ProgramScene::pendingBackgroundName})
        if (program)
            if (const OBSSceneItem item = program->findItem(name))
                inScene.push_back(obs_sceneitem_get_source(item));
    auto contains = [](const auto &list, obs_source_t *source) {
        return std::find(list.begin(), list.end(), source) != list.end();
    };
    for (auto held = heldActive.begin(); held != heldActive.end();) {
        if (contains(inScene, held->Get())) {
            ++held;
            continue;
        }
        obs_source_dec_active(*held);
        held = heldActive.erase(held);
    }
    for (obs_source_t *source : inScene) {
        if (contains(heldActive, source))
            continue;
        obs_source_inc_active(source);
        heldActive.emplace_back(source);
    }
}

QString BackgroundSetter::cachePath(const QString &address) const
{
    const QString name = cacheFileName(address);
    if (mediaPath.isEmpty() || name.isEmpty())
        return QString();
    return mediaPath + QLatin1Char('/') + name;
}

BackgroundSetter::AddResult BackgroundSetter::addBG(const QString &name, MaterialType type,
                                                    bool fromServer)
{
    blog(LOG_INFO, "addBG:fileName: %s", logText(name).constData());

    QString file = name;
    if (type == MaterialType::WebPage) {
        // Only web addresses become pages: never a local file or a script.
        file = outsideaddress::webAddress(name, "addBG");
        if (file.isEmpty())
            return AddResult::Ignored;
    } else if (fromServer && (type == MaterialType::Video || type == MaterialType::Picture)) {
        if (outsideaddress::webAddress(name, "addBG").isEmpty())
            return AddResult::Ignored;
        file = cachePath(name);
        // An address that names no file is never downloaded: nothing to
        // wait for (once the media folder is known).
        if (file.isEmpty() && !mediaPath.isEmpty())
            return AddResult::Ignored;
        if (file.isEmpty() || !QFileInfo(file).isFile()) {
            blog(LOG_INFO,
                 type == MaterialType::Video
                     ? "addBG: server file not yet downloaded, deferring: %s"
                     : "addBG: slideshow file not yet downloaded, deferring: %s",
                 logText(file.isEmpty() ? name : file).constData());
            return AddResult::Deferred;
        }
    }

    const char *id = sourceId(type);
    if (!id || !program || !program->scene())
        return AddResult::Ignored; // the background and its sound stay as they are
    // libobs makes a placeholder for a type no module registered: that
    // would swap the picture for nothing.
    if (!obs_source_get_display_name(id)) {
        blog(LOG_WARNING, "[HX2] addBG: no module provides %s sources; the background stays",
             id);
        return AddResult::Ignored;
    }

    const OBSSceneItem oldItem = program->findItem(ProgramScene::backgroundName);
    // A switch still under way is replaced by this one.
    program->removeItem(ProgramScene::pendingBackgroundName);

    OBSSourceAutoRelease created =
        obs_source_create(id, ProgramScene::pendingBackgroundName, nullptr, nullptr);
    if (!created) {
        blog(LOG_WARNING, "[HX2] addBG: could not create a %s source", id);
        Q_EMIT soundControlAvailable(hasBackground());
        return AddResult::Ignored;
    }
    background = std::move(created);

    OBSDataAutoRelease settings = settingsFor(type, file, canvas, looping);
    if (type == MaterialType::Video)
        blog(LOG_INFO, "[HX2] addBG: hw_decode set true for ffmpeg_source");
    obs_source_update(background, settings);
    OBSDataAutoRelease applied = obs_source_get_settings(background);
    blog(LOG_INFO, "[HX2] addBG: source=%s type=%d hw_decode_actual=%s", id, int(type),
         obs_data_get_bool(applied, mediasources::video::hwDecode) ? "yes" : "no");
    obs_source_set_monitoring_type(background, sound ? OBS_MONITORING_TYPE_MONITOR_AND_OUTPUT
                                                     : OBS_MONITORING_TYPE_NONE);
    Q_EMIT soundControlAvailable(true);

    // A video covers the canvas whatever size it reports, and whenever.
    const OBSSceneItem added = program->addAtBottom(background, type == MaterialType::Video);
    obs_sceneitem_set_visible(added, visible);

    keepPlaying();
    if (!oldItem) {
        obs_source_set_name(background, ProgramScene::backgroundName);
        return AddResult::Started;
    }

    delete swapTimer.data();
    const int generation = ++switchGeneration;
    swapTimer = new QTimer(this);
    swapTimer->setSingleShot(true);
    QElapsedTimer since;
    since.start();
    // The old material holds past the delay while the new one has nothing
    // to show yet (unseen in the transparent mode, it need not).
    connect(swapTimer, &QTimer::timeout, this, [this, generation, oldItem, since] {
        if (generation != switchGeneration)
            return;
        const OBSSceneItem pending = program->findItem(ProgramScene::pendingBackgroundName);
        if (visible && pending && since.elapsed() < longestSwitchWaitMs &&
            !hasSomethingToShow(obs_sceneitem_get_source(pending))) {
            swapTimer->start(switchCheckMs);
            return;
        }
        completeSwitch(oldItem);
    });
    swapTimer->start(switchDelayMs(type));
    return AddResult::Started;
}

void BackgroundSetter::completeSwitch(const OBSSceneItem &oldItem)
{
    swapTimer->deleteLater();
    swapTimer = nullptr;
    const OBSSceneItem pending = program->findItem(ProgramScene::pendingBackgroundName);
    if (!pending)
        return;
    if (program->findItem(ProgramScene::backgroundName).Get() == oldItem.Get())
        program->removeItem(oldItem.Get());
    obs_source_set_name(obs_sceneitem_get_source(pending), ProgramScene::backgroundName);
    keepPlaying();
}

void BackgroundSetter::cancelSwitch()
{
    ++switchGeneration;
    delete swapTimer.data();
    program->removeItem(ProgramScene::pendingBackgroundName);
    keepPlaying();
}

void BackgroundSetter::stop()
{
    if (program) {
        cancelSwitch();
        program->removeItem(ProgramScene::backgroundName);
        keepPlaying();
    }
    background = nullptr;
    Q_EMIT soundControlAvailable(false);
}

void BackgroundSetter::setSoundOn(bool on)
{
    sound = on;
    // The old background of a switch under way too: it still plays.
    const obs_monitoring_type type =
        on ? OBS_MONITORING_TYPE_MONITOR_AND_OUTPUT : OBS_MONITORING_TYPE_NONE;
    for (const OBSSource &source : heldActive)
        obs_source_set_monitoring_type(source, type);
    if (background)
        obs_source_set_monitoring_type(background, type);
}

void BackgroundSetter::setBackgroundVisible(bool visible)
{
    this->visible = visible;
    if (!program)
        return;
    program->setItemVisible(ProgramScene::backgroundName, visible);
    program->setItemVisible(ProgramScene::pendingBackgroundName, visible);
}

void BackgroundSetter::setLooping(bool on)
{
    looping = on;
    if (!background)
        return;
    // The source's kind, not the material's: the background may be any.
    const char *id = obs_source_get_unversioned_id(background);
    const MaterialType type = id && strcmp(id, mediasources::slideshow::id) == 0 ? MaterialType::Picture
                              : id && strcmp(id, mediasources::video::id) == 0 ? MaterialType::Video
                                                                       : MaterialType::Unknown;
    if (const char *key = loopingKey(type)) {
        OBSDataAutoRelease change = obs_data_create();
        obs_data_set_bool(change, key, on);
        obs_source_update(background, change);
    }
}
