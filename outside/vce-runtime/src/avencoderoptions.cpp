/*
 * Turns encoder settings into what libavcodec needs for libx264 or libx265: a preset, an optional
 * tune and profile, and one "x264-params" / "x265-params" text that three helpers fill through a
 * ParamList. The helpers run in a fixed order (rate control, picture structure, coding tools), and
 * the joined text keeps that order. newEncoderContext separately fills the codec context fields
 * both backends share.
 */
#include "avencoderoptions.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace {

// Balanced leaves the switch and takes the names after it, as does any value the switch does not
// list.
const char *presetName(const EncoderSettings &s)
{
    bool h264 = s.codec == VideoCodec::H264;
    switch (s.preset) {
    case SpeedPreset::Speed: return h264 ? "veryfast" : "ultrafast";
    case SpeedPreset::Quality: return h264 ? "fast" : "veryfast";
    case SpeedPreset::Balanced: break;
    }
    return h264 ? "faster" : "superfast";
}

// Four significant digits: 1.414214 becomes "1.414".
std::string number(double value)
{
    std::ostringstream text;
    text.precision(4);
    text << value;
    return text.str();
}

// Rounds to the nearest kbit/s, never below 1: 1499 gives "1", 1500 gives "2", 0 gives "1".
std::string kbit(int64_t bits)
{
    return std::to_string(std::max<int64_t>(1, (bits + 500) / 1000));
}

// The QP step between two picture kinds as the libraries' ratio.
std::string qpRatio(int delta)
{
    // A delta of 6 doubles the ratio: delta 3 gives 2^0.5, written "1.414".
    return number(std::pow(2.0, delta / 6.0));
}

class ParamList {
public:
    void add(const std::string &key, const std::string &value) { items.emplace_back(key, value); }
    void add(const std::string &key, int64_t value) { add(key, std::to_string(value)); }
    // Pairs come out in the order added, and duplicate keys are not merged: add("qp", 20) then
    // add("bframes", 0) gives "qp=20:bframes=0".
    std::string joined() const
    {
        std::string text;
        for (const auto &[key, value] : items)
            text += (text.empty() ? "" : ":") + key + "=" + value;
        return text;
    }

private:
    OptionList items;
};

void addRateControl(const EncoderSettings &s, ParamList &p)
{
    bool h264 = s.codec == VideoCodec::H264;
    // Constant QP writes no bitrate or VBV keys: qpP 24 and qpI 18 give qp=24 and ipratio "2".
    if (s.rateControl == RateControl::ConstantQP) {
        p.add("qp", s.qpP);
        p.add("ipratio", qpRatio(s.qpP - s.qpI));
        if (h264)
            p.add("pbratio", qpRatio(s.qpB - s.qpP));
        return;
    }
    bool constant = s.rateControl == RateControl::ConstantBitrate;
    // With VBR, a peak below the target never lowers maxrate beneath the target.
    int64_t maxRate = constant ? s.targetBitrate : std::max(s.targetBitrate, s.peakBitrate);
    // A size of 0 or less means one second of maxrate: 5000000 bit/s gives vbv-bufsize "5000".
    int64_t buffer = s.vbvBufferSize > 0 ? s.vbvBufferSize : maxRate;
    p.add("bitrate", kbit(s.targetBitrate));
    p.add("vbv-maxrate", kbit(maxRate));
    p.add("vbv-bufsize", kbit(buffer));
    p.add("vbv-init", number(std::clamp(s.vbvInitialFullness, 0.01, 1.0)));
    p.add("qpmin", s.qpMin);
    // qpmax is raised to qpmin when the two are set the wrong way round.
    p.add("qpmax", std::max(s.qpMin, s.qpMax));
    if (h264 && s.bFrames > 0)
        p.add("pbratio", qpRatio(s.bDeltaQP));
    // Filler under constant bitrate also turns HRD signalling on.
    if (s.enforceHrd || (constant && s.fillerData)) {
        if (h264)
            p.add("nal-hrd", constant ? "cbr" : "vbr");
        else
            p.add("hrd", 1);
    }
    if (constant && s.fillerData)
        p.add(h264 ? "filler" : "strict-cbr", 1); // libx265 pads in strict CBR
}

void addPictureStructure(const EncoderSettings &s, ParamList &p)
{
    bool h264 = s.codec == VideoCodec::H264;
    // Zero or less means only the first picture is an IDR.
    if (s.keyframeInterval > 0) {
        p.add("keyint", s.keyframeInterval);
        p.add("min-keyint", 1);
    } else {
        p.add("keyint", h264 ? "infinite" : "-1");
    }
    p.add("scenecut", 0);
    p.add("open-gop", 0);
    if (s.repeatHeaders)
        p.add("repeat-headers", 1);
    if (h264) {
        p.add("bframes", s.bFrames);
        p.add("b-adapt", 0);
        // A pyramid is chosen only with at least two B-pictures.
        p.add("b-pyramid", s.bReference && s.bFrames >= 2 ? "normal" : "none");
        if (s.intraRefresh)
            p.add("intra-refresh", 1);
    } else {
        p.add("bframes", 0);
    }
    if (s.referenceFrames > 0)
        p.add("ref", s.referenceFrames);
}

void addCodingTools(const EncoderSettings &s, ParamList &p)
{
    bool h264 = s.codec == VideoCodec::H264;
    // A negative cabac leaves the choice to the profile.
    if (h264 && s.cabac >= 0)
        p.add("cabac", s.cabac);
    if (!s.deblocking)
        p.add("no-deblock", 1);
    if (!s.subPixelMotion)
        p.add("subme", 0);
    p.add("aq-mode", s.adaptiveQuantisation ? 1 : 0);
    // Latency-constrained VBR always runs without look-ahead, whatever s.lookahead says.
    bool lookahead = s.lookahead && s.rateControl != RateControl::LatencyConstrainedVBR;
    if (!lookahead) {
        p.add("rc-lookahead", 0);
        if (h264)
            p.add("sync-lookahead", 0);
    }
    // libx265 takes a level as a promise of bitrate, which constant QP
    // cannot keep: its streams carry the level the library picks.
    bool levelPossible = h264 || s.rateControl != RateControl::ConstantQP;
    if (s.level > 0 && levelPossible) {
        // The level is 10 x major + minor: 41 gives "4.1".
        std::string level = std::to_string(s.level / 10) + "." + std::to_string(s.level % 10);
        p.add(h264 ? "level" : "level-idc", level);
        if (!h264 && s.highTier)
            p.add("high-tier", 1);
    }
}

} // namespace

OptionList softwareEncoderOptions(const EncoderSettings &s)
{
    bool h264 = s.codec == VideoCodec::H264;
    OptionList options;
    options.emplace_back("preset", presetName(s));
    if (s.lowLatency)
        options.emplace_back("tune", "zerolatency");
    if (!s.profile.empty())
        options.emplace_back("profile", s.profile);

    ParamList p;
    // libx264 takes a numeric log level, libx265 a named one.
    p.add(h264 ? "log" : "log-level", h264 ? "0" : "error");
    addRateControl(s, p);
    addPictureStructure(s, p);
    addCodingTools(s, p);
    options.emplace_back(h264 ? "x264-params" : "x265-params", p.joined());
    return options;
}

AVCodecContext *newEncoderContext(const AVCodec *encoder, const EncoderSettings &s,
                                  AVPixelFormat format)
{
    AVCodecContext *c = avcodec_alloc_context3(encoder);
    if (!c)
        return nullptr;
    c->width = s.width;
    c->height = s.height;
    c->pix_fmt = format;
    c->framerate = AVRational{s.frameRateNum, s.frameRateDen};
    // The time base is the inverse of the frame rate, so one tick is one frame: 30000/1001 fps
    // gives 1001/30000.
    c->time_base = AVRational{s.frameRateDen, s.frameRateNum};
    c->sample_aspect_ratio = AVRational{s.aspectNum, s.aspectDen};
    c->color_range = s.fullRange ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
    // Asks for the parameter sets in the context's extradata rather than only in the stream.
    c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // The libraries' information lines (options, statistics) would go to
    // the host program's standard error: one level down, they stay quiet
    // at FFmpeg's default level, while their warnings still show.
    c->log_level_offset = AV_LOG_VERBOSE - AV_LOG_INFO;
    return c;
}
