// Every pass through a file after a rewind gives the same pictures and
// sound as the first one, and the same duration: looping plays the rewind
// all day long.

#include "mediafile.h"

#include "testsupport/logcapture.h"
#include "testsupport/mediafixtures.h"
#include "testsupport/textfiles.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libavutil/samplefmt.h>
}

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{

struct Piece {
    DecodedFrame::Kind kind;
    int64_t ptsNs;
    int units; // picture rows or sound samples
    uint64_t hash;
    bool operator==(const Piece &o) const
    {
        return kind == o.kind && ptsNs == o.ptsNs && units == o.units && hash == o.hash;
    }
};

std::ostream &operator<<(std::ostream &os, const Piece &p)
{
    return os << (p.kind == DecodedFrame::Kind::Video ? "video@" : "audio@") << p.ptsNs / 1000000
              << "ms/" << p.units << "/" << std::hex << p.hash << std::dec;
}

uint64_t fnv(uint64_t hash, const uint8_t *data, size_t size)
{
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ data[i]) * 1099511628211ull;
    return hash;
}

Piece describe(const DecodedFrame &decoded)
{
    const AVFrame *f = decoded.frame.get();
    uint64_t hash = 14695981039346656037ull;
    if (decoded.kind == DecodedFrame::Kind::Video) {
        const auto format = AVPixelFormat(f->format);
        const AVPixFmtDescriptor *desc = av_pix_fmt_desc_get(format);
        for (int plane = 0; plane < 4 && f->data[plane]; ++plane) {
            const int rowBytes = av_image_get_linesize(format, f->width, plane);
            const int rows = plane == 1 || plane == 2
                                 ? AV_CEIL_RSHIFT(f->height, desc->log2_chroma_h)
                                 : f->height;
            for (int y = 0; y < rows; ++y)
                hash =
                    fnv(hash, f->data[plane] + ptrdiff_t(y) * f->linesize[plane], size_t(rowBytes));
        }
        return {decoded.kind, decoded.ptsNs, f->height, hash};
    }
    const auto format = AVSampleFormat(f->format);
    const int channels = f->ch_layout.nb_channels;
    const int planes = av_sample_fmt_is_planar(format) ? channels : 1;
    const size_t bytes = size_t(f->nb_samples) * size_t(av_get_bytes_per_sample(format)) *
                         size_t(planes == 1 ? channels : 1);
    for (int plane = 0; plane < planes; ++plane)
        hash = fnv(hash, f->extended_data[plane], bytes);
    return {decoded.kind, decoded.ptsNs, f->nb_samples, hash};
}

std::vector<Piece> playThrough(MediaFile &file)
{
    std::vector<Piece> pieces;
    DecodedFrame decoded;
    while (file.next(decoded) == MediaFile::Result::Frame)
        pieces.push_back(describe(decoded));
    return pieces;
}

// Empty when both passes are alike, else where they part.
std::string difference(const std::vector<Piece> &pass, const std::vector<Piece> &first)
{
    if (pass == first)
        return {};
    size_t i = 0;
    while (i < pass.size() && i < first.size() && pass[i] == first[i])
        ++i;
    std::ostringstream text;
    text << pass.size() << " pieces against " << first.size() << "; piece " << i << " is ";
    if (i < pass.size())
        text << pass[i];
    else
        text << "missing";
    text << ", in the first pass ";
    if (i < first.size())
        text << first[i];
    else
        text << "missing";
    return text.str();
}

size_t count(const std::vector<Piece> &pieces, DecodedFrame::Kind kind)
{
    return size_t(std::count_if(pieces.begin(), pieces.end(),
                                [&](const Piece &p) { return p.kind == kind; }));
}

// A test picture that changes every frame, and a tone.
std::vector<std::string> clipInputs(double seconds, const std::string &pictureOffset = "0")
{
    const std::string d = std::to_string(seconds);
    return {"-f",         "lavfi",
            "-i",         "sine=frequency=300:sample_rate=48000:d=" + d,
            "-itsoffset", pictureOffset,
            "-f",         "lavfi",
            "-i",         "testsrc2=s=160x90:r=25:d=" + d};
}

} // namespace

TEST(MediaFileRewind, EveryPassGivesTheFirstPassesPicturesSoundAndDuration)
{
    QTemporaryDir dir;
    const auto path = [&](const std::string &name) {
        return dir.path().toStdString() + "/" + name;
    };
    const std::vector<std::string> h264 = {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac"};
    const auto join = [](std::vector<std::string> a, const std::vector<std::string> &b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };

    // One keyframe for the whole clip (the encoder's default interval is
    // longer than the clip): a rewind that lands past it shows nothing.
    makeMedia(join(join(clipInputs(4), h264), {"-f", "mpegts"}), path("long-gop.ts"));
    writeTextFile(path("long-gop-named.mp4"), readTextFile(path("long-gop.ts")));
    // The picture starts a second after the sound.
    makeMedia(join(clipInputs(3, "1"), h264), path("sound-lead.mp4"));
    makeMedia(join(clipInputs(3, "1"), h264), path("sound-lead.mkv"));
    makeMedia(
        join(clipInputs(3, "1"), {"-c:v", "libvpx", "-deadline", "realtime", "-c:a", "libopus"}),
        path("sound-lead.webm"));
    // Tags read from any byte, which looped cleanly before.
    makeMedia(join(join(clipInputs(3, "1"), h264), {"-f", "flv"}), path("sound-lead.flv"));
    // Two recordings spliced together, the second one's clock behind the
    // first one's, or ahead of it.
    for (const auto &[name, first, second] :
         {std::tuple{"backward", "700", "103"}, std::tuple{"forward", "0", "20"}}) {
        std::string spliced;
        for (const char *offset : {first, second}) {
            const std::string part = path(std::string(name) + "-" + offset + ".ts");
            makeMedia(
                join(join(clipInputs(2), h264), {"-output_ts_offset", offset, "-f", "mpegts"}),
                part);
            spliced += readTextFile(part);
        }
        writeTextFile(path(std::string(name) + "-jump.ts"), spliced);
    }

    const struct {
        const char *file;
        double seconds;
    } cases[] = {
        {"long-gop.ts", 4},     {"long-gop-named.mp4", 4}, {"sound-lead.mp4", 4},
        {"sound-lead.mkv", 4},  {"sound-lead.webm", 4},
        {"sound-lead.flv", 4},    {"backward-jump.ts", 4},
        {"forward-jump.ts", 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        LogCapture log;
        MediaFile::Options options;
        options.path = path(c.file);
        std::string error;
        const auto file = MediaFile::open(options, error);
        ASSERT_TRUE(file) << error;
        const int64_t openedWith = file->durationNs();
        EXPECT_NEAR(double(openedWith) / 1e9, c.seconds, 0.25);

        const std::vector<Piece> first = playThrough(*file);
        // Each clip has two seconds of picture and of sound at least.
        EXPECT_GE(count(first, DecodedFrame::Kind::Video), 50u);
        EXPECT_GE(count(first, DecodedFrame::Kind::Audio), 80u);
        EXPECT_EQ(file->durationNs(), openedWith);
        for (int pass = 2; pass <= 3; ++pass) {
            SCOPED_TRACE("pass " + std::to_string(pass));
            ASSERT_TRUE(file->seek(0));
            EXPECT_EQ(difference(playThrough(*file), first), "");
            EXPECT_EQ(file->durationNs(), openedWith);
        }
        // A file looped all day says once that its timestamps jump.
        const auto lines = log.lines();
        EXPECT_LE(std::count_if(lines.begin(), lines.end(),
                                [](const LogCapture::Line &line) {
                                    return line.text.find("timestamps jump") != std::string::npos;
                                }),
                  1);
        // Back to the start before anything was read is the start too.
        const auto fresh = MediaFile::open(options, error);
        ASSERT_TRUE(fresh) << error;
        ASSERT_TRUE(fresh->seek(0));
        EXPECT_EQ(difference(playThrough(*fresh), first), "") << "rewound before reading";
        EXPECT_FALSE(log.contains("cut short"));
    }
}

// The player asks which streams a file has while its decoder thread goes
// back to the start (and makes fresh decoders): the answer never wavers.
TEST(MediaFileRewind, StreamsStayKnownWhileTheDecodersAreRemade)
{
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/clip.mp4";
    std::vector<std::string> arguments = clipInputs(0.2);
    arguments.insert(arguments.end(), {"-c:v", "libx264", "-c:a", "aac"});
    makeMedia(arguments, path);
    MediaFile::Options options;
    options.path = path;
    std::string error;
    const auto file = MediaFile::open(options, error);
    ASSERT_TRUE(file) << error;

    std::atomic<bool> rewinding{true};
    std::thread decoder([&]() {
        for (int pass = 0; pass < 100; ++pass) {
            file->seek(0);
            DecodedFrame decoded;
            file->next(decoded);
        }
        rewinding = false;
    });
    uint64_t missing = 0;
    while (rewinding)
        missing += !file->hasVideo() + !file->hasAudio();
    decoder.join();
    EXPECT_EQ(missing, 0u);
}
