#include "materialplayback.h"

#include "filelistview.h"
#include "hx2fileitemwidget.h"
#include "materialtabs.h"

#include "base/logtext.h"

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

MaterialPlayback::MaterialPlayback(Show *show, MaterialTabs *tabs, const Widgets &widgets,
                                   QObject *parent)
    : QObject(parent), show(show), tabs(tabs), widgets(widgets)
{
    // Sound: the toggle shows the show's and changes it.
    QPushButton *sound = widgets.soundToggle;
    sound->setCheckable(true);
    sound->setChecked(show->soundOn());
    sound->setIcon(soundIcon(show->soundOn()));
    sound->setEnabled(show->background().hasBackground());
    connect(sound, &QPushButton::toggled, show, &Show::setSoundOn);
    connect(show, &Show::soundChanged, sound, [sound](bool on) {
        QSignalBlocker quiet(sound);
        sound->setChecked(on);
        sound->setIcon(soundIcon(on));
    });
    connect(show, &Show::soundControlAvailable, sound, [sound](bool available) {
        QSignalBlocker quiet(sound);
        sound->setEnabled(available);
    });

    showPlayMode(show->playMode());
    connect(show, &Show::playModeChanged, this, &MaterialPlayback::showPlayMode);
    connect(widgets.playModeButton, &QPushButton::clicked, this, [this] {
        this->show->setPlayMode(PlayMode((int(this->show->playMode()) + 1) % 3));
    });
    connect(show, &Show::ended, this, [this] { showEnded(true); });
    connect(show, &Show::unplayable, this, [this] { showEnded(false); });

    // Choosing the material background with nothing to show starts the
    // first row of the tab shown.
    connect(tabs, &MaterialTabs::materialBackgroundPressed, this, [this] {
        if (!this->show->background().hasBackground())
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
    });
}

void MaterialPlayback::play(Tab tab, MaterialRow *row)
{
    play(tab, row, false);
}

void MaterialPlayback::play(Tab tab, MaterialRow *row, bool listPlay, bool askForDownload)
{
    const MaterialType type = row->materialType();
    const Show::Outcome outcome =
        show->play({int(tab), row->info().path, type, tab == ServerTab});
    if (outcome == Show::Outcome::Refused) {
        // A server file that can never be had (not a web address, no usable
        // name) says so; list play passes over what cannot be shown.
        if (tab == ServerTab && (type == MaterialType::Video || type == MaterialType::Picture))
            row->setDownloadFailed(true);
        passOver(tab, row, listPlay);
        return;
    }
    ++plays;
    setWaiting(nullptr, ServerTab);
    if (outcome == Show::Outcome::Waiting) {
        // List play does not wait again for a file whose download failed a
        // moment ago: the service is asked again only now and then.
        const auto failed = recentFailures.constFind(row->info().path);
        if (listPlay && failed != recentFailures.constEnd() &&
            !failed->hasExpired(retryFailedAfterMs)) {
            show->forgetWaiting();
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
    // A pick of the operator begins a new round; in list play only a row
    // that played to its end does (its file may not be readable).
    if (!listPlay)
        failedInARow = 0;
    for (TabState &state : tabs_) {
        if (state.current)
            state.current->setPlaying(false);
        state.current = nullptr;
        state.playingPath.clear();
    }
    markPlaying(tab, row);
    // The operator's pick shows the material; the list moving on keeps the
    // mode the operator chose.
    if (!listPlay)
        show->setMode(Show::Mode::Material);
}

void MaterialPlayback::markPlaying(Tab tab, MaterialRow *row)
{
    tabs_[tab].current = row;
    tabs_[tab].playingPath = row->info().path;
    row->setPlaying(true);
    row->follow(show->background().source());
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
    if (!state.current && !state.playingPath.isEmpty() && show->background().hasBackground()) {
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
    if (row == waiting)
        setWaiting(nullptr, tab);
    row->setPlaying(false);
    show->stop();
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

void MaterialPlayback::showEnded(bool played)
{
    // Only the row that shows the background moves the list on, and not
    // while the operator's next pick waits for its download. A list built
    // anew without that row (another category, a search) goes on from its
    // first row.
    const Tab tab = Tab(qBound(0, show->current().list, 2));
    MaterialRow *row = tabs_[tab].current;
    if (waiting || (row ? !row->isPlaying() : tabs_[tab].playingPath.isEmpty()))
        return;
    if (!played) {
        // Like a row that cannot be had: one round of such rows at most.
        passOver(tab, row, true);
        return;
    }
    failedInARow = 0; // a new round of the list
    playNext(tab, row);
}

void MaterialPlayback::playNext(Tab tab, MaterialRow *row)
{
    const QList<MaterialRow *> rows = this->rows(tab);
    if (rows.isEmpty())
        return;
    switch (show->playMode()) {
    case PlayMode::SingleLoop:
        return;
    case PlayMode::ListLoop:
        // After the last row, or a row no longer listed, the first.
        play(tab, rows.value(rows.indexOf(row) + 1, rows.first()), true);
        return;
    case PlayMode::Random: {
        const int index = int(QRandomGenerator::global()->bounded(rows.size()));
        blog(LOG_DEBUG, "randomInt = %d", index);
        play(tab, rows.at(index), true);
        return;
    }
    }
}

void MaterialPlayback::showPlayMode(PlayMode mode)
{
    widgets.playModeButton->setIcon(QIcon(QLatin1String(playModeIcons[int(mode)])));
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
    return show->background().hasBackground() ? tabs_[tab].playingPath : QString();
}

void MaterialPlayback::restore()
{
    restoreRan = true;
    // What the operator started meanwhile stays.
    if (show->background().hasBackground() || waiting)
        return;
    const RunState &last = show->lastRun();
    if (last.bgType != 1) {
        show->setMode(Show::Mode::Transparent);
        return;
    }
    if (last.bgTab >= ServerTab && last.bgTab <= WebTab) {
        tabs->setCurrentTab(last.bgTab);
        restorePath(Tab(last.bgTab), last.bgPath);
    }
    show->setMode(Show::Mode::Material);
    if (!show->background().hasBackground())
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
                if (!show->background().hasBackground() && !waiting)
                    restorePath(tab, path);
            });
        return;
    }
    if (!rows.isEmpty())
        play(tab, rows.first());
}

void MaterialPlayback::retryFirstRow()
{
    if (show->mode() == Show::Mode::Material && !show->background().hasBackground() &&
        !restoreWaits)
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
    show->forgetWaiting();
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
    if (!listPlay || show->playMode() == PlayMode::SingleLoop || ++failedInARow >= this->rows(tab).size())
        return;
    // Not when another row was played meanwhile (the operator's pick).
    QPointer<MaterialRow> from = row;
    const bool listed = row != nullptr;
    const int playsThen = plays;
    QMetaObject::invokeMethod(
        this,
        [this, tab, from, listed, playsThen] {
            if ((from || !listed) && !waiting && plays == playsThen)
                playNext(tab, from);
        },
        Qt::QueuedConnection);
}
