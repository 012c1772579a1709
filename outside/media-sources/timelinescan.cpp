/*
 * Measures how long a file plays by reading its packets without decoding them, stopping when a
 * deadline passes or abandon is set. Each chosen stream's decoding time goes through one shared
 * TimestampBridge, whose shift is then added to the packet's presentation time. The span from the
 * earliest shifted start to the latest shifted end is the result.
 */
#include "timelinescan.h"

#include "timestampbridge.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <util/platform.h>

#include <algorithm>

namespace
{

struct Limits {
    uint64_t deadline;
    const std::atomic<bool> *abandon;
};

// FFmpeg polls this during blocking reads; a nonzero result makes the read fail, which ends the
// loop below with a code other than end of file.
int interrupted(void *opaque)
{
    const auto *limits = static_cast<const Limits *>(opaque);
    return (limits->abandon && limits->abandon->load()) || os_gettime_ns() >= limits->deadline;
}

} // namespace

int64_t TimelineScan::playingTime(const std::string &path, const std::vector<int> &streams,
                                  int64_t budgetNs, const std::atomic<bool> *abandon)
{
    // A negative budget counts as zero, so the deadline is already past and the first poll
    // interrupts.
    Limits limits{os_gettime_ns() + uint64_t(std::max<int64_t>(0, budgetNs)), abandon};
    AVFormatContext *format = avformat_alloc_context();
    if (!format)
        return 0;
    format->interrupt_callback = {&interrupted, &limits};
    // Timestamps are all it needs: no parsing into frames.
    format->flags |= AVFMT_FLAG_NOPARSE | AVFMT_FLAG_NOFILLIN;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
        return 0;

    AVPacket *packet = av_packet_alloc();
    TimestampBridge bridge;
    int64_t first = INT64_MAX;
    int64_t end = INT64_MIN;
    int rc = 0;
    // A failed packet allocation leaves rc at 0, which also makes the result 0 below.
    while (packet && (rc = av_read_frame(format, packet)) >= 0) {
        // Jumps are found in the decoding order (dts); the timeline, as
        // played, is that of the presentation times (pts), which come
        // later than the dts in streams with reordered pictures.
        const int64_t dts = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
        const int64_t pts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        if (dts != AV_NOPTS_VALUE &&
            std::find(streams.begin(), streams.end(), packet->stream_index) != streams.end()) {
            const AVRational base = format->streams[packet->stream_index]->time_base;
            const AVRational ns{1, 1000000000};
            // One bridge serves all chosen streams: with the last time at 10 s and the next dts at
            // 100 s, the shift becomes -89.96 s and this packet lands at 10.04 s, one step after.
            bridge.bridge(av_rescale_q(dts, base, ns));
            const int64_t shown = av_rescale_q(pts, base, ns) + bridge.shift();
            const int64_t length = av_rescale_q(std::max<int64_t>(0, packet->duration), base, ns);
            first = std::min(first, shown);
            end = std::max(end, shown + length);
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&format);
    // Interrupted or failed reads end with a code other than end of file, and no matching packet
    // leaves first unset; both give 0.
    if (rc != AVERROR_EOF || first == INT64_MAX)
        return 0;
    return std::max<int64_t>(0, end - first);
}
