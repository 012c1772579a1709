// Download throughput and memory of the download worker, against curl on
// the same machine and the same development service.
//
//   download_bench [megabytes]     (default 500)
//
// Goals: at least 90 % of curl's throughput, and less than 64 MB of peak
// memory growth while downloading. Exits 1 when a goal is missed.

#include "service/downloadrun.h"

#include "testsupport/devservice.h"
#include "testsupport/processmemory.h"
#include "testsupport/qtwait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 megabytes = argc > 1 ? atoll(argv[1]) : 500;
    const qint64 size = megabytes * 1024 * 1024;

    DevService service;
    if (!service.started()) {
        fprintf(stderr, "download_bench: the development service did not start\n");
        return 2;
    }
    const QString link = service.url(QStringLiteral("/bench/blob?size=%1").arg(size));
    QTemporaryDir dir;

    // The worker, on its own thread as the program runs it; returns seconds.
    long growthKb = 0;
    auto viaWorker = [&]() -> double {
        const QString folder = dir.filePath(QStringLiteral("worker"));
        const long before = residentKb();
        long peak = before;
        QTimer sampler;
        QObject::connect(&sampler, &QTimer::timeout, [&] { peak = qMax(peak, residentKb()); });
        sampler.start(10);
        bool done = false;
        DownloadRun run({link}, folder, nullptr);
        QObject::connect(&run, &DownloadRun::finished, [&] { done = true; });
        QElapsedTimer clock;
        clock.start();
        run.start();
        waitProcessing([&] { return done; }, std::chrono::minutes(10));
        const double seconds = clock.elapsed() / 1000.0;
        growthKb = qMax(growthKb, peak - before);
        const bool whole = QFile(folder + QStringLiteral("/blob")).size() == size;
        QFile::remove(folder + QStringLiteral("/blob"));
        return whole ? seconds : -1;
    };
    auto viaCurl = [&]() -> double {
        const QString out = dir.filePath(QStringLiteral("curl-blob"));
        QElapsedTimer clock;
        clock.start();
        const int status = QProcess::execute(
            QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-o"), out, link});
        const double seconds = clock.elapsed() / 1000.0;
        const bool whole = status == 0 && QFile(out).size() == size;
        QFile::remove(out);
        return whole ? seconds : -1;
    };

    // Rounds in turn, so that both meet the same machine. Each side's best
    // round counts (the machine's noise only ever slows a round down); the
    // medians are shown as well.
    QList<double> worker, curl;
    for (int round = 0; round < 5; ++round) {
        worker << viaWorker();
        curl << viaCurl();
    }
    if (worker.contains(-1) || curl.contains(-1)) {
        fprintf(stderr, "download_bench: a download was incomplete\n");
        return 2;
    }
    std::sort(worker.begin(), worker.end());
    std::sort(curl.begin(), curl.end());
    const double workerSeconds = worker.first();
    const double curlSeconds = curl.first();
    const double workerRate = size / workerSeconds / 1e6;
    const double curlRate = size / curlSeconds / 1e6;
    const double growthMb = growthKb / 1024.0;
    printf("download of %lld MB, best of %d rounds (medians: worker %.2f s, curl %.2f s)\n",
           megabytes, int(worker.size()), worker[worker.size() / 2], curl[curl.size() / 2]);
    printf("  worker: %.2f s, %.0f MB/s, peak memory growth %.1f MB\n", workerSeconds,
           workerRate, growthMb);
    printf("  curl:   %.2f s, %.0f MB/s\n", curlSeconds, curlRate);
    printf("  worker / curl: %.0f %%\n", 100 * workerRate / curlRate);
    const bool ok = workerRate >= 0.9 * curlRate && growthMb < 64;
    printf("  %s\n", ok ? "goals met" : "GOALS MISSED");
    return ok ? 0 : 1;
}
