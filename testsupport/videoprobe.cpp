/*
 * Runs ffprobe and ffmpeg as child processes and turns their output into a ProbedVideo or an error
 * text. probeVideo makes two passes over the first video stream: one reads codec, size and time
 * base from key=value lines, and one reads the packets from CSV lines. The ProbedVideo methods
 * then derive duration, bitrate and keyframe positions from those packets.
 */
#include "videoprobe.h"

#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <sstream>
#include <stdexcept>

namespace {

struct ToolResult {
    int status = -1;
    std::string out, err;
};

ToolResult runTool(const char *program, const QStringList &arguments)
{
    QProcess process;
    process.start(QString::fromLatin1(program), arguments);
    ToolResult result;
    // Each tool gets two minutes; one that hangs is killed and reported with status -1.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        result.err = std::string(program) + " did not finish";
        return result;
    }
    // A crash also counts as status -1, so callers treat it as a failure.
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput().toStdString();
    result.err = process.readAllStandardError().toStdString();
    return result;
}

std::vector<std::string> fields(const std::string &line)
{
    std::vector<std::string> parts;
    std::istringstream in(line);
    for (std::string part; std::getline(in, part, ',');)
        parts.push_back(part);
    return parts;
}

int64_t number(const std::string &text)
{
    // Empty fields and N/A become INT64_MIN rather than 0, which keeps a missing timestamp apart
    // from a real zero.
    return text.empty() || text == "N/A" ? INT64_MIN : std::stoll(text);
}

} // namespace

double ProbedVideo::seconds(double frameRate) const
{
    if (packets.empty())
        return 0;
    const auto [first, last] = std::minmax_element(
        packets.begin(), packets.end(),
        [](const ProbedPacket &a, const ProbedPacket &b) { return a.pts < b.pts; });
    // The pts span from smallest to largest, scaled by the time base, plus one frame. For example,
    // pts 0 and 3003 with time base 1/90000 at 30 fps give 0.03337 + 0.03333 ≈ 0.0667 s.
    return double(last->pts - first->pts) * timeBaseNum / timeBaseDen + 1.0 / frameRate;
}

double ProbedVideo::bitrate(double frameRate) const
{
    int64_t bytes = 0;
    for (const ProbedPacket &packet : packets)
        bytes += packet.size;
    // Average bytes per packet times eight times the rate: 100 packets of 15000 bytes at 30 fps
    // give 3.6 Mbit/s.
    return packets.empty() ? 0 : bytes * 8.0 * frameRate / double(packets.size());
}

std::vector<int> ProbedVideo::keyframes() const
{
    std::vector<int> indices;
    for (size_t i = 0; i < packets.size(); ++i)
        if (packets[i].keyframe)
            indices.push_back(int(i));
    return indices;
}

ProbedVideo probeVideo(const std::string &path)
{
    const QString file = QString::fromStdString(path);
    const ToolResult stream = runTool(
        "ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries",
                    "stream=codec_name,profile,width,height,time_base", "-of",
                    "default=noprint_wrappers=1", file});
    if (stream.status != 0 || stream.out.empty())
        throw std::runtime_error("ffprobe cannot read " + path + ": " + stream.err);
    ProbedVideo video;
    std::istringstream info(stream.out);
    for (std::string line; std::getline(info, line);) {
        const size_t eq = line.find('=');
        // The text before the first = is the key and the rest is the value.
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "codec_name")
            video.codec = value;
        else if (key == "profile")
            video.profile = value;
        else if (key == "width")
            video.width = std::stoi(value);
        else if (key == "height")
            video.height = std::stoi(value);
        else if (key == "time_base") {
            const size_t slash = value.find('/');
            // A time base such as 1/90000 is split at the slash.
            video.timeBaseNum = std::stoi(value.substr(0, slash));
            video.timeBaseDen = std::stoi(value.substr(slash + 1));
        }
    }
    const ToolResult packets =
        runTool("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries",
                            "packet=pts,dts,flags,size", "-of", "csv=p=0", file});
    if (packets.status != 0)
        throw std::runtime_error("ffprobe cannot list the packets of " + path + ": " +
                                 packets.err);
    std::istringstream lines(packets.out);
    for (std::string line; std::getline(lines, line);) {
        // pts,dts,size,flags (ffprobe's own order)
        const std::vector<std::string> parts = fields(line);
        if (parts.size() < 4)
            continue;
        ProbedPacket packet;
        packet.pts = number(parts[0]);
        packet.dts = number(parts[1]);
        packet.size = number(parts[2]);
        // The flags field marks keyframes with K.
        packet.keyframe = parts[3].find('K') != std::string::npos;
        video.packets.push_back(packet);
    }
    return video;
}

std::string videoDecodeErrors(const std::string &path)
{
    const ToolResult result =
        runTool("ffmpeg", {"-nostdin", "-v", "error", "-i", QString::fromStdString(path),
                           "-f", "null", "-"});
    // A non-zero exit with no stderr text still yields a message, so an empty result means a clean
    // decode.
    if (result.status != 0 && result.err.empty())
        return "ffmpeg failed without a message";
    return result.err;
}
