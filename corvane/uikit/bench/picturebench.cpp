// What pictures from the service cost the window's thread: the longest time
// the event loop stood still, and the memory taken, while labels load the
// largest picture taken (4096 x 4096) and a picture whose header announces
// 20000 x 20000 (refused before decoding), against the same picture decoded
// on the window's thread as a plain label would.
//
//   picture_bench [rounds]     (default 5; under tools/with-xvfb.sh)
//
// Goals: no stall of the event loop above 50 ms (a few frames of a busy
// machine) while labels load pictures, and less than 256 MB of peak memory
// growth for the refused one. Exits 1 when a goal is missed.

#include "uikit/imagelabel.h"
#include "uikit/resources.h"

#include "testsupport/processmemory.h"
#include "testsupport/qtwait.h"
#include "testsupport/testhttpserver.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <zlib.h>

using namespace std::chrono_literals;

namespace {

std::string encoded(const QImage &image)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data.toStdString();
}

// A PNG of w x h black pixels, made row by row (the whole picture would not
// fit in memory as pixels).
std::string hugePng(quint32 w, quint32 h)
{
    auto be32 = [](QByteArray &out, quint32 v) {
        for (int s = 24; s >= 0; s -= 8)
            out += char((v >> s) & 0xff);
    };
    auto chunk = [&](QByteArray &out, const char *type, const QByteArray &data) {
        be32(out, quint32(data.size()));
        const QByteArray body = QByteArray(type) + data;
        out += body;
        be32(out, quint32(crc32(0, reinterpret_cast<const Bytef *>(body.constData()),
                                uInt(body.size()))));
    };
    QByteArray header;
    be32(header, w);
    be32(header, h);
    header += QByteArray("\x08\x02\x00\x00\x00", 5); // 8-bit RGB
    z_stream z{};
    deflateInit(&z, 9);
    const std::string row(1 + size_t(w) * 3, '\0');
    QByteArray compressed;
    std::vector<Bytef> out(1 << 16);
    for (quint32 y = 0; y <= h; ++y) {
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(row.data()));
        z.avail_in = y < h ? uInt(row.size()) : 0;
        const int flush = y < h ? Z_NO_FLUSH : Z_FINISH;
        do {
            z.next_out = out.data();
            z.avail_out = uInt(out.size());
            deflate(&z, flush);
            compressed.append(reinterpret_cast<const char *>(out.data()),
                              int(out.size() - z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    QByteArray file("\x89PNG\r\n\x1a\n", 8);
    chunk(file, "IHDR", header);
    chunk(file, "IDAT", compressed);
    chunk(file, "IEND", QByteArray());
    return file.toStdString();
}

// Runs work while a zero timer notes the longest gap between its turns.
qint64 longestStallMs(const std::function<void()> &start, const std::function<bool()> &done)
{
    QElapsedTimer clock;
    qint64 last = 0, longest = 0;
    QTimer tick;
    tick.setInterval(0);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    clock.start();
    tick.start();
    start();
    waitProcessing(done, 60s);
    return longest;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    uikit::initResources();
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;

    TestHttpServer server;
    QImage largest(4096, 4096, QImage::Format_RGB32);
    largest.fill(Qt::darkCyan);
    for (int y = 0; y < largest.height(); y += 7)
        for (int x = 0; x < largest.width(); x += 5)
            largest.setPixel(x, y, qRgb(x & 0xff, y & 0xff, (x ^ y) & 0xff));
    const std::string largestPng = encoded(largest);
    const std::string bomb = hugePng(20000, 20000);
    server.route("/largest.png", {200, "image/png", largestPng});
    server.route("/bomb.png", {200, "image/png", bomb});
    printf("pictures: 4096x4096 (%.1f MB), 20000x20000 announced (%.1f MB on the wire)\n",
           largestPng.size() / 1e6, bomb.size() / 1e6);

    ImageLabel label;
    label.resize(120, 120);
    label.setVisible(true);
    std::vector<qint64> viaLabel, onThread, refused;
    long refusedGrowthKb = 0;
    for (int round = 0; round < rounds; ++round) {
        int doneCount = 0;
        QObject::connect(&label, &ImageLabel::done, [&] { ++doneCount; });
        viaLabel.push_back(longestStallMs(
            [&] {
                label.loadImage(QString::fromStdString(server.url("/largest.png")), QString(),
                                true);
            },
            [&] { return doneCount > 0; }));
        label.disconnect(&label, &ImageLabel::done, nullptr, nullptr);

        // The same bytes decoded and scaled where the window lives.
        bool decoded = false;
        onThread.push_back(longestStallMs(
            [&] {
                QTimer::singleShot(0, [&] {
                    QPixmap picture;
                    picture.loadFromData(QByteArray::fromStdString(largestPng));
                    label.setPixmap(picture.scaled(120, 120, Qt::IgnoreAspectRatio,
                                                   Qt::SmoothTransformation));
                    decoded = true;
                });
            },
            [&] { return decoded; }));

        const long before = residentKb();
        long peak = before;
        QTimer sampler;
        QObject::connect(&sampler, &QTimer::timeout, [&] { peak = std::max(peak, residentKb()); });
        sampler.start(5);
        const int asked = server.requestCount("/bomb.png");
        refused.push_back(longestStallMs(
            [&] {
                label.loadImage(QString::fromStdString(server.url("/bomb.png")),
                                QStringLiteral(":/res/img/user-icon.png"), true);
            },
            [&] { return server.requestCount("/bomb.png") > asked && !label.pixmap(Qt::ReturnByValue).isNull(); }));
        processFor(300ms); // a decode, had it started, would show in the memory
        refusedGrowthKb = std::max(refusedGrowthKb, peak - before);
    }
    auto worst = [](const std::vector<qint64> &v) { return *std::max_element(v.begin(), v.end()); };
    printf("longest stall of the window's thread, worst of %d rounds:\n", rounds);
    printf("  label loading 4096x4096:         %lld ms\n", static_cast<long long>(worst(viaLabel)));
    printf("  decoding it on the window's thread: %lld ms (for comparison)\n",
           static_cast<long long>(worst(onThread)));
    printf("  label refusing 20000x20000:      %lld ms, peak memory growth %.1f MB\n",
           static_cast<long long>(worst(refused)), refusedGrowthKb / 1024.0);
    const bool met = worst(viaLabel) <= 50 && worst(refused) <= 50 && refusedGrowthKb < 256 * 1024;
    printf("  %s\n", met ? "goals met" : "GOALS MISSED");
    return met ? 0 : 1;
}
