#include "show.h"

#include "base/logtext.h"
#include "store/configstore.h"

#include <QFileInfo>

#include <util/base.h>

namespace {

// Changes that come together (a mode change reopening every projector
// window) are written once.
constexpr int saveDelayMs = 100;
// How soon a file that cannot be played ends its turn.
constexpr int playableCheckMs = 500;

} // namespace

Show::Show(ProgramScene *program, ConfigStore *store, const BackgroundSetter::Canvas &canvas,
           QObject *parent)
    : QObject(parent),
      setter(program, canvas),
      store(store),
      previous(RunState::load(*store)),
      record(previous)
{
    currentMode = Mode::Transparent; // until the last run's show is brought back
    setter.setBackgroundVisible(false);
    setter.setSoundOn(!previous.bgMuted);
    currentPlayMode = PlayMode(qBound(0, store->materials().playMode, 2));
    setter.setLooping(currentPlayMode == PlayMode::SingleLoop);
    connect(&setter, &BackgroundSetter::soundControlAvailable, this,
            &Show::soundControlAvailable);

    playableCheck.setInterval(playableCheckMs);
    connect(&playableCheck, &QTimer::timeout, this, &Show::checkPlayable);

    saveSoon.setSingleShot(true);
    saveSoon.setInterval(saveDelayMs);
    connect(&saveSoon, &QTimer::timeout, this, [this] { this->record.save(*this->store); });
}

Show::~Show()
{
    follow(nullptr);
    if (saveSoon.isActive()) {
        saveSoon.stop();
        record.save(*store);
    }
}

Show::Outcome Show::play(const Material &material)
{
    const bool localFile = !material.fromServer && (material.type == MaterialType::Video ||
                                                    material.type == MaterialType::Picture);
    if (localFile && !QFileInfo(material.path).isFile()) {
        blog(LOG_WARNING, "[HX2] The file %s is not there (any more); it is not played",
             logText(material.path).constData());
        return Outcome::Refused;
    }
    const BackgroundSetter::AddResult result =
        setter.addBG(material.path, material.type, material.fromServer);
    if (result == BackgroundSetter::AddResult::Ignored)
        return Outcome::Refused;

    choice = material;
    if (result == BackgroundSetter::AddResult::Deferred) {
        // The next start brings back what is on the walls, not a file that
        // may never come; with nothing on them, the wait.
        if (shown.isEmpty()) {
            record.bgTab = material.list;
            record.bgPath = material.path;
        }
        touch();
        return Outcome::Waiting;
    }
    record.bgTab = material.list;
    record.bgPath = material.path;
    shown = material;
    follow(setter.source());
    touch();
    return Outcome::Shown;
}

void Show::stop()
{
    follow(nullptr);
    setter.stop();
    shown = choice = Material();
    record.bgPath.clear();
    touch();
}

void Show::forgetWaiting()
{
    if (choice == shown)
        return;
    choice = shown;
    record.bgTab = shown.isEmpty() ? record.bgTab : shown.list;
    record.bgPath = shown.path;
    touch();
}

void Show::setMode(Mode mode)
{
    // The first choice (the last run's mode coming back) is recorded even
    // when it is the mode the show began in.
    if (mode == currentMode && modeChosen)
        return;
    const bool changes = mode != currentMode;
    currentMode = mode;
    modeChosen = true;
    setter.setBackgroundVisible(mode == Mode::Material);
    record.bgType = int(mode);
    if (changes)
        Q_EMIT modeChanged(mode);
    touch();
}

void Show::setPlayMode(PlayMode mode)
{
    if (mode == currentPlayMode)
        return;
    currentPlayMode = mode;
    setter.setLooping(mode == PlayMode::SingleLoop);
    store->materials().playMode = int(mode);
    store->saveMaterials();
    Q_EMIT playModeChanged(mode);
    Q_EMIT changed();
}

void Show::setSoundOn(bool on)
{
    if (on == setter.soundOn())
        return;
    setter.setSoundOn(on);
    record.bgMuted = !on;
    Q_EMIT soundChanged(on);
    touch();
}

void Show::setProjectorOpen(const QString &screen, bool open)
{
    if (!recording || screen.isEmpty() || record.openScreens.contains(screen) == open)
        return;
    if (open)
        record.openScreens << screen;
    else
        record.openScreens.removeAll(screen);
    touch();
}

void Show::setOutputRunning(Output output, bool running)
{
    if (!recording)
        return;
    bool &status = output == Output::Ndi ? record.ndiStatus : record.spoutStatus;
    if (status == running)
        return;
    status = running;
    touch();
}

bool Show::outputRunning(Output output) const
{
    return output == Output::Ndi ? record.ndiStatus : record.spoutStatus;
}

void Show::begin()
{
    begun = true;
}

void Show::endRun()
{
    // A run that ended before its show began (still signing in) leaves the
    // last run's state as it is.
    if (saveSoon.isActive() || begun) {
        saveSoon.stop();
        record.save(*store);
    }
    recording = false;
}

void Show::touch()
{
    if (recording)
        saveSoon.start();
    Q_EMIT changed();
}

void Show::endedCallback(void *data, calldata_t *cd)
{
    // On a libobs thread: the show hears it on its own.
    const auto source = quintptr(calldata_ptr(cd, "source"));
    auto *show = static_cast<Show *>(data);
    QMetaObject::invokeMethod(
        show, [show, source] { show->sourceEnded(source); }, Qt::QueuedConnection);
}

void Show::follow(obs_source_t *source)
{
    // libobs waits for a running callback while disconnecting, and the show
    // lets a source go only after this, so no call reaches a show that is
    // gone; a queued one is dropped with it.
    if (OBSSourceAutoRelease old = obs_weak_source_get_source(followed))
        signal_handler_disconnect(obs_source_get_signal_handler(old), "media_ended",
                                  &Show::endedCallback, this);
    followed = nullptr;
    playableCheck.stop();
    if (!source)
        return;
    followed = OBSGetWeakRef(source);
    signal_handler_connect(obs_source_get_signal_handler(source), "media_ended",
                           &Show::endedCallback, this);
    if (obs_source_get_output_flags(source) & OBS_SOURCE_CONTROLLABLE_MEDIA)
        playableCheck.start();
}

void Show::checkPlayable()
{
    obs_source_t *source = setter.source();
    if (!source || obs_source_media_get_state(source) != OBS_MEDIA_STATE_ERROR)
        return;
    playableCheck.stop();
    blog(LOG_WARNING, "[HX2] The background %s cannot be played; its turn ends",
         logText(shown.path).constData());
    Q_EMIT unplayable();
}

void Show::sourceEnded(quintptr source)
{
    // An end of a source that was replaced meanwhile is not this show's.
    obs_source_t *shownSource = setter.source();
    if (!shownSource || quintptr(shownSource) != source)
        return;
    // Single loop chosen while the end was on its way: the material plays
    // again (one that played nothing is not started over and over).
    if (currentPlayMode == PlayMode::SingleLoop) {
        if (obs_source_media_get_time(shownSource) > 0)
            obs_source_media_restart(shownSource);
        return;
    }
    blog(LOG_INFO, "[HX2] The background came to its end");
    Q_EMIT ended();
}
