/*
 * Builds test media by running the ffmpeg command line: makeMedia adds fixed leading options and
 * the output path, waits for the process and turns failure into an exception carrying ffmpeg's
 * log, while the colour helpers only assemble lavfi input arguments for it.
 */
#include "mediafixtures.h"

#include "childprocess.h"
#include "textfiles.h"

#include <chrono>
#include <stdexcept>

void makeMedia(const std::vector<std::string> &arguments, const std::string &output)
{
    std::vector<std::string> args{"-y", "-nostdin", "-loglevel", "error"};
    args.insert(args.end(), arguments.begin(), arguments.end());
    args.push_back(output);
    // The log sits next to the output, e.g. "clip.mp4.ffmpeg.log", and is read back only to build
    // the error message.
    const std::string log = output + ".ffmpeg.log";
    ChildProcess ffmpeg("/usr/bin/ffmpeg", args, {}, log);
    const std::optional<int> rc = ffmpeg.waitForExit(std::chrono::minutes(2));
    // rc is an optional: an empty one (no exit within two minutes) also compares unequal to 0 and
    // throws, as does any non-zero exit code.
    if (rc != 0)
        throw std::runtime_error("ffmpeg could not make " + output + ": " +
                                 readTextFile(log));
}

void makeColourClip(const std::string &output, const std::string &colour,
                    double seconds, bool withSound, const std::string &size, int fps)
{
    // std::to_string prints six decimals, so 2.0 seconds becomes "2.000000", giving e.g.
    // "color=c=red:s=320x180:r=30:d=2.000000".
    const std::string duration = std::to_string(seconds);
    std::vector<std::string> args{
        "-f", "lavfi", "-i",
        "color=c=" + colour + ":s=" + size + ":r=" + std::to_string(fps) +
            ":d=" + duration};
    if (withSound) {
        args.insert(args.end(), {"-f", "lavfi", "-i",
                                 "sine=frequency=440:sample_rate=48000:duration=" +
                                     duration,
                                 "-c:a", "aac", "-shortest"});
    }
    // -g 15 allows at most 15 frames between keyframes, half a second at 30 fps.
    args.insert(args.end(), {"-c:v", "libx264", "-preset", "ultrafast",
                             "-pix_fmt", "yuv420p", "-g", "15"});
    makeMedia(args, output);
}

void makeColourPicture(const std::string &output, const std::string &colour,
                       const std::string &size)
{
    makeMedia({"-f", "lavfi", "-i", "color=c=" + colour + ":s=" + size, "-frames:v",
               "1"},
              output);
}
