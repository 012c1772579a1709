// The server library tab with many files: building its list, switching the
// category and searching must grow no faster than the number of files, and
// the program output must keep its frame rate while the list is built again
// and again.
//
// For 1,000 and then 2,000 server files (ten categories, the files dealt
// round them) the bench times, on a shown form like the main window's tab
// (chooser, search field, scroll area of rows): the list built as the
// files arrive (all files shown), a category switch there and back (to a
// category of a tenth of the files, then to all), and a search ("[02468]$",
// half of the names) and its clearing. Each time is the best of some
// rounds, until every row exists and events are processed (the rows laid
// out and polished), as
// wall time and as the program thread's processor time; the ratio
// 2000/1000 of the latter (which other work on the machine changes least)
// should stay at most 2.2.
//
// Then with a red video playing as the background on a 1280x720, 30 fps
// canvas: a quiet stretch, then as long a stretch in which the 2,000-file
// list is built again and again (the next build starts as soon as every
// row of the last one exists). Both stretches run the program's event loop
// alike. Frames per second are the frames libobs rendered (counted by a main
// render callback) over each stretch's wall time.
//
//   server_list_bench [stretch-seconds=10] [rounds=3]
//
// Needs an X server (tools/with-xvfb.sh) and ffmpeg on the PATH. Exit code
// 0 when every ratio is at most 2.2 and the rebuilding frame rate is at
// least 90 % of the quiet one; 1 otherwise (2 when libobs or a module did
// not start).

#include "programbench.h"

#include "material/filelistview.h"
#include "material/serverfilespanel.h"

#include "service/servicecontroller.h"
#include "store/configstore.h"
#include "store/profile.h"

#include "testsupport/mediafixtures.h"
#include "testsupport/qtwait.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <obs.hpp>
#include <util/config-file.h>
#include <util/platform.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

#include <time.h>

using namespace std::chrono_literals;

namespace {

constexpr uint32_t canvasWidth = 1280;
constexpr uint32_t canvasHeight = 720;
constexpr int categoryCount = 10;

// Category ids that share their low 8 bits, as a service may send them.
int categoryId(int i)
{
    return 65 + 256 * i;
}

QList<ServerCategory> categories()
{
    QList<ServerCategory> list{{-1, QStringLiteral("全部")}};
    for (int i = 0; i < categoryCount; ++i)
        list.append({categoryId(i), QStringLiteral("分类 %1").arg(i + 1)});
    return list;
}

// n files, already in the media folder (nothing to download).
QList<Hx2FileItemInfo> serverFiles(int n, const QString &media)
{
    QList<Hx2FileItemInfo> files;
    for (int i = 0; i < n; ++i) {
        Hx2FileItemInfo file;
        const QString name = QStringLiteral("clip%1.mp4").arg(i, 5, 10, QLatin1Char('0'));
        file.name = QStringLiteral("素材 %1").arg(i, 5, 10, QLatin1Char('0'));
        file.path = QStringLiteral("http://127.0.0.1:9/media/") + name;
        file.categoryId = QString::number(categoryId(i % categoryCount));
        file.sec = 5;
        file.position = i + 1;
        QFile(media + QLatin1Char('/') + name).open(QIODevice::WriteOnly);
        files << file;
    }
    return files;
}

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The best of rounds runs of what, events processed included: wall time,
// and the program thread's processor time (what other processes on a busy
// machine change least).
struct Cost {
    double wallMs = 1e18, cpuMs = 1e18;
};

// Runs the event loop until every row of the list exists.
void settle(FileListView *list)
{
    QEventLoop loop;
    QObject::connect(list, &FileListView::rebuilt, &loop, &QEventLoop::quit);
    if (!list->isBuilt())
        loop.exec();
    QCoreApplication::processEvents();
}

Cost best(int rounds, FileListView *list, const std::function<void()> &what)
{
    Cost c;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer timer;
        timer.start();
        const double cpu = threadCpuMs();
        what();
        settle(list);
        c.wallMs = std::min(c.wallMs, double(timer.nsecsElapsed()) / 1e6);
        c.cpuMs = std::min(c.cpuMs, threadCpuMs() - cpu);
    }
    return c;
}

struct Times {
    Cost build, switchCategory, search;
};

// The server tab's widgets as the main window has them.
class ServerTab {
public:
    ServerTab(const PanelContext &context)
    {
        auto *layout = new QVBoxLayout(&form);
        layout->addWidget(&chooser);
        layout->addWidget(&search);
        layout->addWidget(&searchButton);
        layout->addWidget(&area);
        area.setWidgetResizable(true);
        auto *rows = new QWidget;
        auto *rowsLayout = new QVBoxLayout(rows);
        rowsLayout->setSpacing(6);
        rowsLayout->addStretch();
        area.setWidget(rows);
        list = new FileListView(rows, FileListView::fileRows(false), &form);
        panel = new ServerFilesPanel({&chooser, list, &search, &searchButton, nullptr}, context);
        form.resize(360, 700);
        form.show();
    }
    ~ServerTab() { delete panel; }

    void choose(int id) { chooser.setCurrentIndex(chooser.findData(id)); }

    QWidget form;
    QComboBox chooser;
    QLineEdit search;
    QPushButton searchButton;
    QScrollArea area;
    FileListView *list = nullptr;
    ServerFilesPanel *panel = nullptr;
};

Times measure(ServerTab &tab, const QList<Hx2FileItemInfo> &files, int rounds)
{
    Times t;
    tab.search.clear();
    tab.panel->showCategories(categories());
    tab.choose(-1);
    t.build = best(rounds, tab.list, [&] { tab.panel->takeFiles(files, false); });
    t.switchCategory = best(rounds, tab.list, [&] {
        tab.choose(categoryId(3));
        settle(tab.list);
        tab.choose(-1);
    });
    t.search = best(rounds, tab.list, [&] {
        tab.search.setText(QStringLiteral("[02468]$"));
        tab.searchButton.click();
        settle(tab.list);
        tab.search.clear();
        tab.searchButton.click();
    });
    if (tab.list->rows().size() != files.size())
        fprintf(stderr, "the list shows %d rows, not %d\n", int(tab.list->rows().size()),
                int(files.size()));
    return t;
}

} // namespace

int main(int argc, char **argv)
{
    const int stretchSeconds = std::max(2, argc > 1 ? atoi(argv[1]) : 10);
    const int rounds = std::max(1, argc > 2 ? atoi(argv[2]) : 3);
    qputenv("QT_QPA_PLATFORM", "xcb");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);

    logObsWarningsOnly();

    QTemporaryDir dir;
    const QString media = dir.filePath(QStringLiteral("media"));
    QDir().mkpath(media);
    const std::string clip = dir.filePath(QStringLiteral("red.mp4")).toStdString();
    const std::string size = std::to_string(canvasWidth) + "x" + std::to_string(canvasHeight);
    makeColourClip(clip, "red", 10, true, size, 30);

    ProgramBench bench(canvasWidth, canvasHeight);
    if (!bench.started())
        return 2;

    // The panel's service and profile (no request is made).
    ConfigStore config(dir.filePath(QStringLiteral("config")), dir.path());
    ServiceController service(config, [](const MessageRequest &) { return true; });
    config_t *basic = nullptr;
    const QByteArray basicPath = dir.filePath(QStringLiteral("basic.ini")).toUtf8();
    config_open(&basic, basicPath.constData(), CONFIG_OPEN_ALWAYS);
    Profile profile(basic);
    profile.setMediaPath(media);
    PanelContext context;
    context.service = &service;
    context.store = &config;
    context.profile = &profile;

    const QList<Hx2FileItemInfo> small = serverFiles(1000, media);
    const QList<Hx2FileItemInfo> large = serverFiles(2000, media);

    Times times[2];
    {
        ServerTab tab(context);
        processFor(500ms);
        times[0] = measure(tab, small, rounds);
        times[1] = measure(tab, large, rounds);
    }
    printf("server list, best of %d: 1000 files | 2000 files | ratio (goal <= 2.2, judged on "
           "processor time)\n",
           rounds);
    bool linear = true;
    auto line = [&](const char *what, const Cost &a, const Cost &b) {
        const double ratio = a.cpuMs > 0 ? b.cpuMs / a.cpuMs : 0;
        linear = linear && ratio <= 2.2;
        printf("%-31s cpu %7.1f ms | %7.1f ms | %.2f   (wall %7.1f | %7.1f | %.2f)\n", what,
               a.cpuMs, b.cpuMs, ratio, a.wallMs, b.wallMs,
               a.wallMs > 0 ? b.wallMs / a.wallMs : 0);
    };
    line("build (all files shown)", times[0].build, times[1].build);
    line("switch category there and back", times[0].switchCategory, times[1].switchCategory);
    line("search and clear", times[0].search, times[1].search);

    // The output while the list is rebuilt.
    bench.setter->addBG(QString::fromStdString(clip), MaterialType::Video, false);
    FrameReader &reader = *bench.reader;
    if (!waitProcessing([&] { return reader.waitFrames(1, 1s) && isRed(reader.centre()); },
                        30s)) {
        fprintf(stderr, "the red video did not show\n");
        return 2;
    }
    ServerTab tab(context);
    tab.panel->showCategories(categories());
    tab.panel->takeFiles(large, false);
    settle(tab.list);
    processFor(2s);

    // Frames per second over a stretch of the event loop; start, when given,
    // runs first thing in it.
    auto fpsOver = [&](const std::function<void()> &start) {
        const uint64_t begin = os_gettime_ns();
        const uint64_t before = bench.renderedFrames();
        if (start)
            QTimer::singleShot(0, start);
        processFor(std::chrono::seconds(stretchSeconds));
        return double(bench.renderedFrames() - before) / (double(os_gettime_ns() - begin) / 1e9);
    };
    const double quietFps = fpsOver(nullptr);

    int rebuilds = 0;
    auto rebuild = [&] { tab.panel->takeFiles(large, false); };
    const QMetaObject::Connection again =
        QObject::connect(tab.list, &FileListView::rebuilt, tab.list, [&] {
            ++rebuilds;
            QTimer::singleShot(0, rebuild);
        });
    const double busyFps = fpsOver(rebuild);
    QObject::disconnect(again);
    const double ratio = quietFps > 0 ? busyFps / quietFps : 0;
    printf("output, red video playing, %d s each: quiet %.2f fps, %d rebuilds of 2000 rows "
           "%.2f fps, ratio %.3f (goal >= 0.9)\n",
           stretchSeconds, quietFps, rebuilds, busyFps, ratio);

    const bool ok = linear && ratio >= 0.9;
    printf("goals: %s\n", ok ? "met" : "NOT met");
    config_close(basic);
    return ok ? 0 : 1;
}
