#pragma once

// What an encoder component asks of its libavcodec session, in the
// session's own terms. The components fill it from their properties
// (h264properties.cpp, h265properties.cpp); avencodersession.cpp turns it
// into the encoder library's options.

#include <cstdint>
#include <string>

enum class VideoCodec { H264, H265 };

enum class RateControl { ConstantQP, ConstantBitrate, PeakConstrainedVBR, LatencyConstrainedVBR };

enum class SpeedPreset { Speed, Balanced, Quality };

// How one submitted picture is to be coded.
enum class ForcedPicture { Automatic, Skip, IDR, I, P, B };

struct EncoderSettings {
    VideoCodec codec = VideoCodec::H264;
    int width = 0, height = 0;
    int frameRateNum = 30, frameRateDen = 1;
    int aspectNum = 1, aspectDen = 1; // sample aspect ratio
    bool fullRange = false;

    SpeedPreset preset = SpeedPreset::Balanced;
    bool lowLatency = false; // tune for zero latency

    RateControl rateControl = RateControl::ConstantBitrate;
    int qpI = 22, qpP = 22, qpB = 22; // constant QP
    int qpMin = 0, qpMax = 51;
    int64_t targetBitrate = 0; // bit/s
    int64_t peakBitrate = 0;   // bit/s
    int64_t vbvBufferSize = 0; // bits
    double vbvInitialFullness = 1.0; // 0..1

    int keyframeInterval = 0; // frames from one IDR to the next, 0 = only the first
    bool repeatHeaders = false; // parameter sets with every IDR, else only the first

    int bFrames = 0;         // fixed number of B-pictures between references
    bool bReference = false; // B-pictures used as references (pyramid)
    int bDeltaQP = 0;        // B-picture QP above the P-pictures' (rate-controlled modes)

    std::string profile; // library profile name ("baseline", "main", "high")
    int level = 0;       // 10 x major + minor, 0 = the library's choice
    bool highTier = false;
    int referenceFrames = 0; // 0 = the preset's
    int cabac = -1;          // -1 the profile decides, 0 CAVLC, 1 CABAC
    bool deblocking = true;
    bool subPixelMotion = true;
    bool adaptiveQuantisation = false;
    bool enforceHrd = false;
    bool fillerData = false;
    bool lookahead = false; // rate-control look-ahead (pre-analysis)
    bool intraRefresh = false;
};
