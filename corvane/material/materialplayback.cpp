#include "materialplayback.h"

#include "filelistview.h"
#include "hx2fileitemwidget.h"
#include "materialtabs.h"

#include "base/logtext.h"
#include "store/configstore.h"

#include <QIcon>
#include <QPushButton>
#include <QRandomGenerator>

#include <util/base.h>

namespace {

const char *const playModeIcons[] = {":/res/img2/circle_one.png", ":/res/img2/circle_list.png",
                                     ":/res/img2/circle_random.png"};

QIcon soundIcon(bool on)
{
    return QIcon(on ? QStringLiteral(":/res/img2/voice_open.png")
                    : QStringLiteral(":/res/img2/voice_close.png"));
}

} // namespace

MaterialPlayback::MaterialPlayback(BackgroundSetter *setter, MaterialTabs *tabs,
                                   ConfigStore *store, const Widgets &widgets, QObject *parent)
    : QObject(parent), setter(setter), tabs(tabs), store(store), widgets(widgets)
{
    // Sound: heard unless the operator turned it off last time.
    QPushButton *sound = widgets.soundToggle;
    const bool soundOn = store->value(QStringLiteral("bgMuted")) != QLatin1String("1");
    sound->setCheckable(true);
    sound->setChecked(soundOn);
    sound->setIcon(soundIcon(soundOn));
    sound->setEnabled(setter->hasBackground());
    setter->setSoundOn(soundOn);
    connect(sound, &QPushButton::toggled, this, [this, sound](bool on) {
        this->setter->setSoundOn(on);
        this->store->setValue(QStringLiteral("bgMuted"), on ? QStringLiteral("0")
                                                            : QStringLiteral("1"));
        sound->setIcon(soundIcon(on));
    });
    connect(setter, &BackgroundSetter::soundControlAvailable, sound, [sound](bool available) {
        QSignalBlocker quiet(sound);
        sound->setEnabled(available);
    });

    loadPlayMode();
    connect(widgets.playModeButton, &QPushButton::clicked, this,
            [this] { setPlayMode(PlayMode((int(mode) + 1) % 3)); });

    connect(tabs, &MaterialTabs::backgroundTypeChanged, this, &MaterialPlayback::setBackgroundMode);
    // Choosing the material background with nothing to show starts the
    // first row of the tab shown.
    connect(tabs, &MaterialTabs::materialBackgroundPressed, this, [this] {
        if (!this->setter->hasBackground())
            startFirstRow();
    });

    restoreRetry.setSingleShot(true);
    restoreRetry.setInterval(3000);
    connect(&restoreRetry, &QTimer::timeout, this, &MaterialPlayback::retryFirstRow);
}

void MaterialPlayback::addList(Tab tab, FileListView *view)
{
    tabs_[tab].views << view;
    connect(view, &FileListView::rebuilt, this, [this, tab] { findRowsAgain(tab); });
    connect(view, &FileListView::rowCreated, this, [this, tab](MaterialRow *row) {
        // A double click plays through the play signal that comes first.
        connect(row, &MaterialRow::playAction, this, [this, tab, row] { play(tab, row); });
        connect(row, &MaterialRow::pauseAction, this, [this, tab, row] { stop(tab, row); });
        connect(row, &MaterialRow::clicked, this, [this, tab, row] { select(tab, row); });
        if (auto *file = qobject_cast<Hx2FileItemWidget *>(row))
            connect(file, &Hx2FileItemWidget::playEndAction, this,
                    [this, tab, row] { advance(tab, row); });
    });
}

void MaterialPlayback::play(Tab tab, MaterialRow *row)
{
    play(tab, row, false);
}

void MaterialPlayback::play(Tab tab, MaterialRow *row, bool listPlay, bool askForDownload)
{
    const BackgroundSetter::AddResult result =
        setter->addBG(row->info().path, row->materialType(), tab == ServerTab);
    if (result == BackgroundSetter::AddResult::Ignored) {
        // A server file that can never be had (not a web address, no usable
        // name) says so; one of no kind the program shows is passed over.
        if (tab == ServerTab) {
            const MaterialType type = row->materialType();
            if (type == MaterialType::Video || type == MaterialType::Picture)
                row->setDownloadFailed(true);
            passOver(tab, row, listPlay);
        }
        return;
    }
    untouched = false;
    ++plays;
    setWaiting(nullptr, ServerTab);
    if (result == BackgroundSetter::AddResult::Deferred) {
        // List play does not wait again for a file whose download failed a
        // moment ago: the service is asked again only now and then.
        const auto failed = recentFailures.constFind(row->info().path);
        if (listPlay && failed != recentFailures.constEnd() &&
            !failed->hasExpired(retryFailedAfterMs)) {
            row->setDownloadFailed(true);
            passOver(tab, row, listPlay);
            return;
        }
        // The background stays as it is until the file has arrived.
        setWaiting(row, tab);
        waitingForListPlay = listPlay;
        if (askForDownload)
            Q_EMIT downloadWanted();
        return;
    }
    failedInARow = 0;
    for (TabState &state : tabs_) {
        if (state.current)
            state.current->setPlaying(false);
        state.current = nullptr;
        state.playingPath.clear();
    }
    markPlaying(tab, row);
    tabs->setBackgroundType(1);
}

void MaterialPlayback::markPlaying(Tab tab, MaterialRow *row)
{
    tabs_[tab].current = row;
    tabs_[tab].playingPath = row->info().path;
    row->setPlaying(true);
    row->follow(setter->source());
}

void MaterialPlayback::findRowsAgain(Tab tab)
{
    TabState &state = tabs_[tab];
    const QList<MaterialRow *> rows = this->rows(tab);
    auto rowOf = [&rows](const QString &path) -> MaterialRow * {
        for (MaterialRow *row : rows)
            if (row->info().path == path)
                return row;
        return nullptr;
    };
    if (!state.current && !state.playingPath.isEmpty() && setter->hasBackground()) {
        if (MaterialRow *row = rowOf(state.playingPath))
            markPlaying(tab, row);
    }
    if (!waiting && waitingTab == tab && !waitingPath.isEmpty()) {
        if (MaterialRow *row = rowOf(waitingPath))
            setWaiting(row, tab);
    }
}

void MaterialPlayback::setWaiting(MaterialRow *row, Tab tab)
{
    if (waiting && waiting != row)
        waiting->setWaiting(false);
    waiting = row;
    waitingTab = tab;
    waitingPath = row ? row->info().path : QString();
    if (row)
        row->setWaiting(true);
}

void MaterialPlayback::stop(Tab tab, MaterialRow *row)
{
    untouched = false;
    if (row == waiting)
        setWaiting(nullptr, tab);
    row->setPlaying(false);
    setter->stop();
    tabs_[tab].current = nullptr;
    tabs_[tab].playingPath.clear();
}

void MaterialPlayback::select(Tab tab, MaterialRow *row)
{
    if (tabs_[tab].selected && tabs_[tab].selected != row)
        tabs_[tab].selected->setSelected(false);
    row->setSelected(true);
    tabs_[tab].selected = row;
}

void MaterialPlayback::clearSelection(Tab tab)
{
    if (tabs_[tab].selected)
        tabs_[tab].selected->setSelected(false);
    tabs_[tab].selected = nullptr;
}

QList<MaterialRow *> MaterialPlayback::rows(Tab tab) const
{
    QList<MaterialRow *> all;
    for (const QPointer<FileListView> &view : tabs_[tab].views)
        if (view)
            all << view->rows();
    return all;
}

QList<FileListView *> MaterialPlayback::listsToCome(Tab tab) const
{
    QList<FileListView *> lists;
    for (const QPointer<FileListView> &view : tabs_[tab].views)
        if (view && !view->isBuilt())
            lists << view;
    return lists;
}

void MaterialPlayback::advance(Tab tab, MaterialRow *row)
{
    // Only the row that shows the background moves the list on, and not
    // while the operator's next pick waits for its download.
    if (row != tabs_[tab].current || !row->isPlaying() || waiting)
        return;
    failedInARow = 0; // a new round of the list
    playNext(tab, row);
}

void MaterialPlayback::playNext(Tab tab, MaterialRow *row)
{
    const QList<MaterialRow *> rows = this->rows(tab);
    if (rows.isEmpty())
        return;
    switch (mode) {
    case PlayMode::SingleLoop:
        return;
    case PlayMode::ListLoop: {
        const int index = qMax(0, rows.indexOf(row));
        play(tab, rows.value(index + 1, rows.first()), true);
        return;
    }
    case PlayMode::Random: {
        const int index = int(QRandomGenerator::global()->bounded(rows.size()));
        blog(LOG_DEBUG, "randomInt = %d", index);
        play(tab, rows.at(index), true);
        return;
    }
    }
}

void MaterialPlayback::loadPlayMode()
{
    mode = PlayMode(qBound(0, store->materials().playMode, 2));
    widgets.playModeButton->setIcon(QIcon(QLatin1String(playModeIcons[int(mode)])));
}

void MaterialPlayback::setPlayMode(PlayMode newMode)
{
    mode = newMode;
    widgets.playModeButton->setIcon(QIcon(QLatin1String(playModeIcons[int(mode)])));
    store->materials().playMode = int(mode);
    store->saveMaterials();
}

void MaterialPlayback::setBackgroundMode(int type)
{
    Q_EMIT projectorsNeedRefresh();
    if (type == 0) {
        setter->setBackgroundVisible(false); // it keeps playing
        return;
    }
    setter->setBackgroundVisible(true);
}

void MaterialPlayback::startFirstRow()
{
    const Tab tab = Tab(tabs->currentTab());
    if (tab < 0 || tab > WebTab || waiting)
        return;
    const QList<MaterialRow *> rows = this->rows(tab);
    if (!rows.isEmpty())
        play(tab, rows.first());
}

MaterialRow *MaterialPlayback::currentRow(Tab tab) const
{
    return tabs_[tab].current;
}

MaterialRow *MaterialPlayback::selectedRow(Tab tab) const
{
    return tabs_[tab].selected;
}

MaterialRow *MaterialPlayback::waitingRow() const
{
    return waiting;
}

QString MaterialPlayback::waitingFor(Tab *tab) const
{
    if (tab)
        *tab = waitingTab;
    return waitingPath;
}

QString MaterialPlayback::currentPath(Tab tab) const
{
    return setter->hasBackground() ? tabs_[tab].playingPath : QString();
}

void MaterialPlayback::restore()
{
    restoreRan = true;
    // What the operator started meanwhile stays.
    if (setter->hasBackground() || waiting)
        return;
    const QString type = store->value(QStringLiteral("bgType"));
    if (!type.isEmpty() && type != QLatin1String("1")) {
        tabs->setBackgroundType(0);
        return;
    }
    bool known = false;
    const int tab = store->value(QStringLiteral("bgTab")).toInt(&known);
    if (known && tab >= ServerTab && tab <= WebTab) {
        tabs->setCurrentTab(tab);
        restorePath(Tab(tab), store->value(QStringLiteral("bgPath")));
    }
    tabs->setBackgroundType(1);
    if (!setter->hasBackground())
        restoreRetry.start();
}

void MaterialPlayback::restorePath(Tab tab, const QString &path)
{
    restoreWaits = false;
    if (tabs_[tab].views.isEmpty())
        return;
    const QList<MaterialRow *> rows = this->rows(tab);
    for (MaterialRow *row : rows) {
        if (!path.isEmpty() && row->info().path == path) {
            play(tab, row);
            return;
        }
    }
    const QList<FileListView *> toCome = listsToCome(tab);
    if (!toCome.isEmpty()) {
        // A list comes from the service: match it when it arrives.
        restoreWaits = true;
        auto once = std::make_shared<QList<QMetaObject::Connection>>();
        for (FileListView *view : toCome)
            *once << connect(view, &FileListView::rebuilt, this, [this, tab, path, once] {
                for (const QMetaObject::Connection &c : *once)
                    disconnect(c);
                restoreWaits = false;
                if (!setter->hasBackground() && !waiting)
                    restorePath(tab, path);
            });
        return;
    }
    if (!rows.isEmpty())
        play(tab, rows.first());
}

void MaterialPlayback::retryFirstRow()
{
    if (tabs->backgroundType() == 1 && !setter->hasBackground() && !restoreWaits)
        startFirstRow();
}

void MaterialPlayback::downloadsFinished()
{
    if (waiting)
        play(waitingTab, waiting, waitingForListPlay, false);
}

void MaterialPlayback::downloadFailed(const QString &link)
{
    recentFailures[link].start();
    if (waitingPath.isEmpty() || link != waitingPath)
        return;
    QPointer<MaterialRow> row = waiting;
    const Tab tab = waitingTab;
    const bool listPlay = waitingForListPlay;
    setWaiting(nullptr, tab);
    blog(LOG_WARNING, "[HX2] The file of %s could not be downloaded; it is not played",
         logText(link).constData());
    if (!row)
        return;
    row->setDownloadFailed(true);
    passOver(tab, row, listPlay);
}

void MaterialPlayback::passOver(Tab tab, MaterialRow *row, bool listPlay)
{
    // The list moves on from the event loop (a list of such rows is not
    // walked in one call), and stops after one round of them.
    if (!listPlay || mode == PlayMode::SingleLoop || ++failedInARow >= this->rows(tab).size())
        return;
    // Not when another row was played meanwhile (the operator's pick).
    QPointer<MaterialRow> from = row;
    const int playsThen = plays;
    QMetaObject::invokeMethod(
        this,
        [this, tab, from, playsThen] {
            if (from && !waiting && plays == playsThen)
                playNext(tab, from);
        },
        Qt::QueuedConnection);
}
