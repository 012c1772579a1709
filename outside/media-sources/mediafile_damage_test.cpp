// A lightly damaged file plays on, says once that it is damaged, and what
// FFmpeg itself says about it reaches the log, not standard error.

#include "ffmpeglog.h"
#include "mediafile.h"

#include "testsupport/logcapture.h"
#include "testsupport/mediafixtures.h"
#include "testsupport/textfiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace
{

// Standard error goes to a file while it exists.
class StandardErrorCapture
{
public:
    explicit StandardErrorCapture(const std::string &path) : path(path), saved(dup(STDERR_FILENO))
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        dup2(fd, STDERR_FILENO);
        close(fd);
    }
    ~StandardErrorCapture() { release(); }
    std::string text()
    {
        release();
        return readTextFile(path);
    }

private:
    void release()
    {
        if (saved < 0)
            return;
        dup2(saved, STDERR_FILENO);
        close(saved);
        saved = -1;
    }
    std::string path;
    int saved;
};

size_t linesWith(const LogCapture &log, const std::string &text)
{
    size_t n = 0;
    for (const auto &line : log.lines())
        n += line.text.find(text) != std::string::npos;
    return n;
}

} // namespace

TEST(MediaFileDamage, LightDamageIsLoggedOnceWithFfmpegsOwnWordsInTheLog)
{
    QTemporaryDir dir;
    const std::string whole = dir.path().toStdString() + "/whole.ts";
    const std::string damaged = dir.path().toStdString() + "/damaged.ts";
    makeMedia({"-f", "lavfi", "-i", "testsrc2=s=320x180:r=25:d=4", "-c:v", "libx264", "-g", "25",
               "-f", "mpegts"},
              whole);
    // A few bytes of a few pictures changed, as a bad copy does; the
    // transport packets' sync bytes stay.
    std::string data = readTextFile(whole);
    for (size_t at = data.size() / 4; at < data.size() * 3 / 4; at += data.size() / 8)
        for (size_t i = 0; i < 24; ++i)
            if ((at + i) % 188 > 8)
                data[at + i] = char(data[at + i] ^ 0x5a);
    writeTextFile(damaged, data);

    FfmpegLog::route();
    LogCapture log;
    size_t pictures = 0;
    std::string standardError;
    {
        StandardErrorCapture capture(dir.path().toStdString() + "/stderr.txt");
        MediaFile::Options options;
        options.path = damaged;
        // With frame threads FFmpeg does not flag every patched picture
        // (its flag lands on a picture at random, now and then on none).
        options.decoderThreads = 1;
        std::string error;
        const auto file = MediaFile::open(options, error);
        ASSERT_TRUE(file) << error;
        DecodedFrame decoded;
        while (file->next(decoded) == MediaFile::Result::Frame)
            pictures += decoded.kind == DecodedFrame::Kind::Video;
        standardError = capture.text();
    }
    FfmpegLog::restore();

    EXPECT_GE(pictures, 75u) << "stopped at the damage";
    EXPECT_EQ(linesWith(log, "is damaged"), 1u);
    EXPECT_GE(linesWith(log, "[ffmpeg]"), 1u);
    EXPECT_LE(linesWith(log, "[ffmpeg]"), size_t(FfmpegLog::linesPerInterval) + 1);
    EXPECT_EQ(standardError, "");
}
