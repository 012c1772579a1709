#include "hx2fileitemwidget.h"

#include "ui_hx2fileitemwidget.h"

#include "base/outsideaddress.h"
#include "service/cachefilename.h"
#include "uikit/themestore.h"

#include <media-sources/mediasourcescontract.h>

#include <QHash>
#include <QIcon>
#include <QPointer>

#include <cstring>

namespace {

const QString timeStyle = QStringLiteral("color:%1;");

// The media signals arrive on libobs threads; they only queue a state
// change on the row's thread. The row disconnects them before it goes (while
// its source is there), and libobs waits for a running callback while
// disconnecting, so no call can reach a destroyed row; a queued call to a
// row that went meanwhile is dropped by Qt.
template <const char *slot>
void forward(void *row, calldata_t *)
{
    QMetaObject::invokeMethod(static_cast<Hx2FileItemWidget *>(row), slot, Qt::AutoConnection);
}

constexpr char playingSlot[] = "SetPlayingState";
constexpr char pausedSlot[] = "SetPausedState";
constexpr char restartSlot[] = "SetRestartState";

struct MediaSignal {
    const char *signal;
    signal_callback_t callback;
};

const MediaSignal mediaSignalTable[] = {
    {"media_play", forward<playingSlot>},    {"media_pause", forward<pausedSlot>},
    {"media_restart", forward<playingSlot>}, {"media_stopped", forward<restartSlot>},
    {"media_started", forward<playingSlot>}, {"media_ended", forward<restartSlot>},
};

// Reading an icon decodes its image: rows share the few they show.
QIcon sharedIcon(const QString &path)
{
    static QHash<QString, QIcon> icons;
    auto found = icons.constFind(path);
    if (found == icons.constEnd())
        found = icons.insert(path, QIcon(path));
    return *found;
}

// A server file is of the kind of the file name its address ends with (the
// name it is kept under, when that is safe): the query and fragment tell
// nothing. A local file goes by its path.
MaterialType kindOf(const QString &path)
{
    return materialTypeOf(outsideaddress::isWebAddress(path) ? linkFileName(path) : path);
}

void setSheet(QWidget *widget, const QString &sheet)
{
    if (widget->styleSheet() != sheet)
        widget->setStyleSheet(sheet);
}

} // namespace

Hx2FileItemWidget::Hx2FileItemWidget(const Hx2FileItemInfo &item, QWidget *parent)
    : MaterialRow(parent),
      ui(std::make_unique<Ui::Hx2FileItemWidgetClass>()),
      record(item),
      kind(kindOf(item.path))
{
    ui->setupUi(this);

    ui->numButton->setText(QString::number(record.position));
    ui->nameLabel->setText(record.name);
    ui->removeButton->setIcon(sharedIcon(QStringLiteral(":/res/img2/del.png")));
    applyLook(false);

    // The ticks follow the source's seconds (FileItemRules::nextTickMs);
    // a coarse timer could come early enough to read the same second twice.
    tickTimer.setTimerType(Qt::PreciseTimer);
    tickTimer.setInterval(1000);
    connect(&tickTimer, &QTimer::timeout, this, &Hx2FileItemWidget::tick);

    connect(ui->actButton, &QPushButton::clicked, this, [this]() { pressAct(false); });
    connect(ui->removeButton, &QPushButton::clicked, this,
            [this]() { emit removeAction(record.id); });
}

Hx2FileItemWidget::~Hx2FileItemWidget()
{
    disconnectMedia();
}

void Hx2FileItemWidget::disconnectMedia()
{
    // The signal handler goes with its source: once the source is gone
    // there is nothing left to disconnect from.
    OBSSourceAutoRelease current = connected ? attachedSource() : nullptr;
    if (current) {
        signal_handler_t *handler = obs_source_get_signal_handler(current);
        for (const MediaSignal &s : mediaSignalTable)
            signal_handler_disconnect(handler, s.signal, s.callback, this);
    }
    connected = false;
}

OBSSourceAutoRelease Hx2FileItemWidget::attachedSource() const
{
    return source ? obs_weak_source_get_source(source) : nullptr;
}

void Hx2FileItemWidget::attach(obs_source_t *newSource)
{
    disconnectMedia();
    if (!newSource) {
        source = nullptr;
        tickTimer.stop();
        return;
    }
    source = obs_source_get_weak_source(newSource);
    signal_handler_t *handler = obs_source_get_signal_handler(newSource);
    for (const MediaSignal &s : mediaSignalTable)
        signal_handler_connect(handler, s.signal, s.callback, this);
    connected = true;

    if (!(obs_source_get_output_flags(newSource) & OBS_SOURCE_CONTROLLABLE_MEDIA)) {
        tickTimer.stop();
        return;
    }
    elapsed = 0;
    tick();
    // A start signalled before this attach is not heard again.
    const obs_media_state state = obs_source_media_get_state(newSource);
    if ((state == OBS_MEDIA_STATE_PLAYING || state == OBS_MEDIA_STATE_BUFFERING) &&
        !tickTimer.isActive())
        tickTimer.start();
}

void Hx2FileItemWidget::tick()
{
    OBSSourceAutoRelease current = attachedSource();
    if (!current)
        return;

    TickInput in;
    const char *id = obs_source_get_unversioned_id(current);
    in.slideshow = id && std::strcmp(id, mediasources::slideshow::id) == 0;
    if (in.slideshow) {
        ui->timeLabel->hide();
        OBSDataAutoRelease settings = obs_source_get_settings(current);
        in.durationMs = double(obs_data_get_int(settings, mediasources::slideshow::slideTime));
        in.elapsedMs = elapsed + 1000;
    } else {
        in.elapsedMs = double(obs_source_media_get_time(current));
        in.durationMs = double(obs_source_media_get_duration(current));
        ui->timeLabel->show();
    }

    const TickOutcome out = FileItemRules::tick(in);
    ui->timeLabel->setText(out.timeText);
    elapsed = out.elapsedMs;
    tickTimer.setInterval(in.slideshow ? 1000 : FileItemRules::nextTickMs(in.elapsedMs));
}

void Hx2FileItemWidget::pressAct(bool fromDoubleClick)
{
    // Taken before the signals go out: their handlers may attach this row to
    // a new source, and this press is about the one it followed until now.
    OBSSourceAutoRelease pressed = attachedSource();
    const obs_media_state state =
        pressed ? obs_source_media_get_state(pressed) : OBS_MEDIA_STATE_NONE;

    QPointer<Hx2FileItemWidget> alive(this);
    if (ui->actButton->property("act").toString() == QLatin1String("pause")) {
        emit pauseAction();
        if (alive)
            ui->nameLabel->setMaximumWidth(100);
    } else {
        emit playAction();
        if (alive)
            ui->nameLabel->setMaximumWidth(
                !fromDoubleClick && kind == MaterialType::Video ? 30 : 100);
    }
    if (fromDoubleClick && alive)
        emit doubleClicked();

    if (!pressed)
        return;
    switch (state) {
    case OBS_MEDIA_STATE_PLAYING:
    case OBS_MEDIA_STATE_BUFFERING: // waiting for its input: it still plays
        obs_source_media_play_pause(pressed, true);
        break;
    case OBS_MEDIA_STATE_PAUSED:
        obs_source_media_play_pause(pressed, false);
        break;
    case OBS_MEDIA_STATE_STOPPED:
    case OBS_MEDIA_STATE_ENDED:
        obs_source_media_restart(pressed);
        break;
    default:
        break;
    }
}

void Hx2FileItemWidget::follow(obs_source_t *newSource)
{
    attach(newSource);
    SetPlayingState();
}

void Hx2FileItemWidget::setWaiting(bool on)
{
    waiting = on;
    if (on)
        downloadFailed = false;
    applyLook();
}

void Hx2FileItemWidget::setDownloadFailed(bool failed)
{
    downloadFailed = failed;
    if (failed)
        waiting = false;
    applyLook();
}

void Hx2FileItemWidget::setPlaying(bool on)
{
    if (on)
        waiting = downloadFailed = false;
    else
        attach(nullptr); // an old source's signals must no longer move this row
    MaterialRow::setPlaying(on);
}

void Hx2FileItemWidget::setPosition(int position)
{
    record.position = position;
    ui->numButton->setText(QString::number(position));
}

void Hx2FileItemWidget::applyLook(bool colourTime)
{
    const ThemeStore &theme = ThemeStore::instance();
    const ItemLook look = FileItemRules::look(
        {kind, record.sec, isPlaying(), isSelected(), isHovered(), isRemovable(),
         theme.themeId()});
    const Palette &palette = theme.palette();

    ui->iconButton->setIcon(sharedIcon(look.kindIcon));
    ui->actButton->setIcon(sharedIcon(look.actIcon));
    ui->actButton->setProperty("act", look.act);
    ui->numButton->setVisible(look.numberVisible);
    ui->actButton->setVisible(look.actVisible);
    ui->removeButton->setVisible(look.removeVisible);
    if (look.timeVisible)
        ui->timeLabel->setVisible(*look.timeVisible);
    if (look.timeText)
        ui->timeLabel->setText(*look.timeText);
    if (waiting && !isPlaying()) {
        ui->timeLabel->setText(QStringLiteral("等待下载"));
        ui->timeLabel->show();
    } else if (downloadFailed && !isPlaying()) {
        ui->timeLabel->setText(QStringLiteral("下载失败"));
        ui->timeLabel->show();
    }
    // A style sheet is applied again (the row and its children polished
    // anew) whenever it is set: set only what changes, lists hold thousands
    // of rows.
    if (colourTime)
        setSheet(ui->timeLabel, timeStyle.arg(palette.color(look.timeRole).name()));
    setSheet(this, FileItemRules::rowStyle(palette.color(look.textRole)));
    if (look.nameMaxWidth)
        ui->nameLabel->setMaximumWidth(*look.nameMaxWidth);
    setBackgroundColour(look.background ? palette.color(*look.background)
                                        : QColor(Qt::transparent));
}

void Hx2FileItemWidget::PlayMedia()
{
    if (OBSSourceAutoRelease current = attachedSource())
        obs_source_media_play_pause(current, false);
}

void Hx2FileItemWidget::PauseMedia()
{
    if (OBSSourceAutoRelease current = attachedSource())
        obs_source_media_play_pause(current, true);
}

void Hx2FileItemWidget::SetPlayingState()
{
    // Signals reach the row queued: one sent just before the row let its
    // source go may arrive after, and must not start the clock again.
    if (!connected)
        return;
    if (!tickTimer.isActive())
        tickTimer.start();
}

void Hx2FileItemWidget::SetPausedState()
{
    if (tickTimer.isActive())
        tickTimer.stop();
}

void Hx2FileItemWidget::SetRestartState()
{
    if (tickTimer.isActive())
        tickTimer.stop();
}

void Hx2FileItemWidget::RestartMedia()
{
    if (OBSSourceAutoRelease current = attachedSource())
        obs_source_media_restart(current);
}

void Hx2FileItemWidget::StopMedia()
{
    if (OBSSourceAutoRelease current = attachedSource())
        obs_source_media_stop(current);
}
