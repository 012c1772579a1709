#pragma once

// The encoder libraries' options for a set of encoder settings.
//
// How the settings reach libx264 / libx265 (through libavcodec):
//
// | setting                | libx264                                   | libx265                                  |
// |------------------------|-------------------------------------------|------------------------------------------|
// | speed preset           | preset veryfast / faster / fast           | preset ultrafast / superfast / veryfast   |
// |   (Speed/Balanced/Quality)                                          |                                          |
// | low latency usage      | tune zerolatency                          | tune zerolatency                         |
// | constant QP            | qp=P, ipratio=2^((P-I)/6), pbratio=2^((B-P)/6) | qp=P, ipratio=2^((P-I)/6)           |
// | constant bitrate       | bitrate=vbv-maxrate=target, nal-hrd=cbr with HRD or filler | bitrate=vbv-maxrate=target             |
// | peak-constrained VBR   | bitrate=target, vbv-maxrate=peak          | the same                                 |
// | latency-constrained VBR| as peak VBR, without look-ahead           | the same                                 |
// | VBV size / fullness    | vbv-bufsize (1 s of maxrate when 0), vbv-init | the same                             |
// | QP range               | qpmin, qpmax                              | qpmin, qpmax                             |
// | IDR period             | keyint (infinite for 0), scenecut=0, closed GOP | keyint (-1 for 0), scenecut=0, open-gop=0 |
// | headers with every IDR | repeat-headers=1 (else prepended once)    | repeat-headers=1 (else prepended once)   |
// | B-pictures             | bframes=N, b-adapt=0 (fixed pattern)      | bframes=0                                |
// | B reference            | b-pyramid normal / none                   | -                                        |
// | B delta QP             | pbratio=2^(delta/6)                       | -                                        |
// | profile / level / tier | profile, level                            | profile, level-idc, high-tier (not with  |
// |                        |                                           | constant QP; a level too small for the   |
// |                        |                                           | frame: the library's own)                |
// | reference frames       | ref                                       | ref                                      |
// | CABAC / CAVLC          | cabac=1 / 0                               | -                                        |
// | deblocking off         | no-deblock=1                              | no-deblock=1                             |
// | no sub-pixel motion    | subme=0                                   | subme=0                                  |
// | adaptive quantisation  | aq-mode=1 / 0                             | aq-mode=1 / 0                            |
// | HRD                    | nal-hrd=vbr (cbr with constant bitrate)   | hrd=1                                    |
// | filler data            | filler=1 (constant bitrate only)          | strict-cbr=1, which pads (CBR only)      |
// | look-ahead off         | rc-lookahead=0, sync-lookahead=0          | rc-lookahead=0                           |
// | intra refresh          | intra-refresh=1                           | -                                        |
// | size, rate, aspect, range | the codec context's fields (VUI)       | the same                                 |

#include "encodersettings.h"

#include <string>
#include <utility>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

using OptionList = std::vector<std::pair<std::string, std::string>>;

// A codec context for the encoder with the fields every backend shares
// (size, pixel format, rate, aspect, range, global headers, quiet
// information lines); null when it cannot be made.
AVCodecContext *newEncoderContext(const AVCodec *encoder, const EncoderSettings &settings,
                                  AVPixelFormat format);

// The encoder's private options (preset, tune, profile) and, last, its
// "x264-params" / "x265-params" entry.
OptionList softwareEncoderOptions(const EncoderSettings &settings);
