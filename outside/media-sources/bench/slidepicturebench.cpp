// Time and peak memory of reading the slideshow's largest pictures.
//
// Writes a 17000x17000 PNG and JPEG (or of the size given) once, then reads
// each the way the slideshow does: decoded row by row and scaled to what the
// graphics hold, 16384 on the longer side. Prints for each the wall time,
// the processor time, and the peak resident memory above what the process
// held before (the scaled picture alone is cx x cy x 4 bytes). The texture
// the graphics thread makes afterwards is not part of it.
//
//   slide_picture_bench [side=17000]

#include "picturefile.h"
#include "slidescaler.h"
#include "testpictures.h"

#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/resource.h>

namespace
{

// A field of /proc/self/status, kB.
long statusKb(const std::string &field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0)
            return std::atol(line.c_str() + field.size() + 1);
    }
    return 0;
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

bool measure(const char *name, const std::string &path)
{
    // The peak starts again from what the process holds now.
    std::ofstream("/proc/self/clear_refs") << "5";
    const long baseKb = statusKb("VmRSS");
    const double cpuBefore = cpuSeconds();
    const auto start = std::chrono::steady_clock::now();

    const std::atomic<bool> abandon{false};
    SlideScaler scaler(16384, abandon);
    const bool read = readPictureFile(path, scaler) && scaler.complete();

    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = cpuSeconds() - cpuBefore;
    const long peakKb = statusKb("VmHWM") - baseKb;
    const PictureSize size = scaler.size();
    std::printf("%-5s %ux%u -> %ux%u: %s, %.2f s (%.2f s processor), peak %.0f MB above the "
                "start (the scaled picture: %.0f MB)\n",
                name, scaler.original().cx, scaler.original().cy, size.cx, size.cy,
                read ? "read" : "NOT READ", wall, cpu, peakKb / 1024.0,
                double(size.cx) * size.cy * 4 / 1048576.0);
    return read;
}

} // namespace

int main(int argc, char **argv)
{
    const uint32_t side = argc > 1 ? uint32_t(std::atol(argv[1])) : 17000;
    QTemporaryDir dir;
    const std::string png = dir.path().toStdString() + "/picture.png";
    const std::string jpeg = dir.path().toStdString() + "/picture.jpg";
    writeHalvesPicture(png, PictureFormat::Png, side, side);
    writeHalvesPicture(jpeg, PictureFormat::Jpeg, side, side);
    const bool ok = measure("PNG", png) & measure("JPEG", jpeg);
    return ok ? 0 : 2;
}
