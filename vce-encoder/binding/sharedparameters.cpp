/*
 * Turns stored settings into setter calls on an AMD::Encoder for the steps both codecs share. Each
 * Apply function reads its keys and first brings the values into the range its setter takes:
 * negatives become 0, large counts stop at UINT32_MAX, and table-backed integers are clamped to
 * their parameter row. The method that ApplyRateControlMethod returns feeds ApplyFillerData, and
 * FinishUpdate logs a running encoder's parameters.
 */
#include "binding/sharedparameters.h"

#include "base/pluginlog.h"
#include "binding/commonkeys.h"
#include "binding/settingskeys.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace Plugin {
namespace Interface {

namespace {

// The negated comparison also maps NaN to 0. Capping before the cast avoids an out-of-range
// conversion, and fractions are cut off, so 14.9 gives 14.
uint32_t WholeFrames(double frames)
{
    if (!(frames > 0.0))
        return 0;
    return static_cast<uint32_t>(std::min(frames, double(UINT32_MAX)));
}

// For example, period 10 with interval 0.5 s at 30 fps gives 10 and 15 frames, so 15 is used; a
// negative period counts as 0.
uint32_t Period(obs_data_t *settings, const char *periodKey, const char *intervalKey, double fps)
{
    const long long period = std::max<long long>(obs_data_get_int(settings, periodKey), 0);
    const uint32_t fromInterval = WholeFrames(obs_data_get_double(settings, intervalKey) * fps);
    return std::max<uint32_t>(static_cast<uint32_t>(std::min<long long>(period, UINT32_MAX)),
                              fromInterval);
}

} // namespace

// The same size and rate also go to SetProfileLevel, so the level fits the values just set.
void ApplyPictureParameters(obs_data_t *settings, AMD::Encoder &encoder, const OutputVideo &video)
{
    const AMD::Size resolution{video.width, video.height};
    const AMD::Rate frameRate{video.fpsNumerator, video.fpsDenominator};
    encoder.SetUsage(AMD::Usage::Transcoding);
    encoder.SetQualityPreset(EnumSetting<AMD::QualityPreset>(settings, Keys::QualityPreset));
    encoder.SetResolution(resolution);
    encoder.SetFrameRate(frameRate);
    encoder.SetProfile(EnumSetting<AMD::Profile>(settings, Keys::Profile));
    encoder.SetProfileLevel(EnumSetting<AMD::ProfileLevel>(settings, Keys::ProfileLevel), resolution,
                            frameRate);
}

void ApplyCodingParameters(obs_data_t *settings, AMD::Encoder &encoder)
{
    // Separate try blocks mean that a refused coding type, or a throw from EnumSetting, still lets
    // the reference-frame count be tried.
    try {
        encoder.SetCodingType(EnumSetting<AMD::CodingType>(settings, Keys::CodingType));
    } catch (...) {
    }
    try {
        // Clamping first keeps -1 from becoming 2^64 - 1 in the unsigned cast.
        encoder.SetMaximumReferenceFrames(static_cast<uint64_t>(
            std::max<long long>(obs_data_get_int(settings, Keys::MaximumReferenceFrames), 0)));
    } catch (...) {
    }
}

// A key without a row for the codec throws a logic_error naming both; otherwise the value is
// clamped to the row's minimum and maximum.
long long SettingInRange(obs_data_t *settings, AMD::Codec codec, const char *key)
{
    const AMD::ParameterEntry *row = AMD::FindSetting(codec, key);
    if (!row)
        throw std::logic_error(std::string("No setting ") + key + " for " +
                               AMD::CodecToString(codec));
    return std::clamp<long long>(obs_data_get_int(settings, key), row->minimum, row->maximum);
}

uint8_t QPSetting(obs_data_t *settings, AMD::Codec codec, const char *key)
{
    return static_cast<uint8_t>(SettingInRange(settings, codec, key));
}

// For example, 3500 kbit/s gives 3500000 bit/s.
uint64_t BitsFromKilobits(obs_data_t *settings, const char *key)
{
    return static_cast<uint64_t>(std::max<long long>(obs_data_get_int(settings, key), 0)) * 1000;
}

// The text lookup comes first, so an unknown value throws even on a stopped encoder, which
// otherwise accepts any method.
bool CanTakeRateControlMethod(AMD::Encoder &encoder, AMD::RateControlMethod wanted)
{
    const char *wantedText = AMD::RateControlMethodToString(wanted); // raises for unknown values
    if (!encoder.IsStarted())
        return true;
    const AMD::RateControlMethod current = encoder.GetRateControlMethod();
    if (current == wanted)
        return true;
    PLOG_WARNING("<Id: %llu> The rate control method cannot change while encoding: '%s' is "
                 "refused, '%s' stays in effect.",
                 static_cast<unsigned long long>(encoder.GetUniqueId()), wantedText,
                 AMD::RateControlMethodToString(current));
    return false;
}

AMD::RateControlMethod ApplyRateControlMethod(obs_data_t *settings, AMD::Encoder &encoder)
{
    const auto wanted = EnumSetting<AMD::RateControlMethod>(settings, Keys::RateControlMethod);
    if (CanTakeRateControlMethod(encoder, wanted)) {
        encoder.SetRateControlMethod(wanted);
        return wanted;
    }
    const AMD::RateControlMethod current = encoder.GetRateControlMethod();
    obs_data_set_int(settings, Keys::RateControlMethod, static_cast<long long>(current));
    return current;
}

void ApplyBitrates(obs_data_t *settings, AMD::Encoder &encoder)
{
    encoder.SetTargetBitrate(BitsFromKilobits(settings, Keys::Bitrate));
    encoder.SetPeakBitrate(BitsFromKilobits(settings, Keys::BitratePeak));
}

// For constant bitrate this overwrites the peak that ApplyBitrates set from "Bitrate.Peak", so it
// has to run after that step; any nonzero "FillerData" enables filler.
void ApplyFillerData(obs_data_t *settings, AMD::Encoder &encoder, AMD::RateControlMethod method)
{
    if (method == AMD::RateControlMethod::ConstantBitrate) {
        encoder.SetPeakBitrate(BitsFromKilobits(settings, Keys::Bitrate));
        encoder.SetFillerDataEnabled(obs_data_get_int(settings, Keys::FillerData) != 0);
    } else {
        encoder.SetFillerDataEnabled(false);
    }
}

// Only the value 1 means manual size; otherwise the strictness is a percentage, so 50 becomes 0.5.
void ApplyVBVBufferSize(obs_data_t *settings, AMD::Encoder &encoder)
{
    if (obs_data_get_int(settings, Keys::VBVBuffer) == 1)
        encoder.SetVBVBufferSize(BitsFromKilobits(settings, Keys::VBVBufferSize));
    else
        encoder.SetVBVBufferStrictness(obs_data_get_double(settings, Keys::VBVBufferStrictness) / 100.0);
}

void ApplyForcedPeriods(obs_data_t *settings, AMD::Encoder &encoder, double fps)
{
    encoder.SetIFramePeriod(Period(settings, Keys::PeriodIFrame, Keys::IntervalIFrame, fps));
    encoder.SetPFramePeriod(Period(settings, Keys::PeriodPFrame, Keys::IntervalPFrame, fps));
    encoder.SetBFramePeriod(Period(settings, Keys::PeriodBFrame, Keys::IntervalBFrame, fps));
}

// Behaviour is true only for the value 1.
void ApplyFrameSkippingPeriod(obs_data_t *settings, AMD::Encoder &encoder)
{
    const long long period = obs_data_get_int(settings, Keys::FrameSkippingPeriod);
    encoder.SetFrameSkippingPeriod(static_cast<uint32_t>(std::clamp<long long>(period, 0, UINT32_MAX)));
    encoder.SetFrameSkippingBehaviour(obs_data_get_int(settings, Keys::FrameSkippingBehaviour) == 1);
}

// For example, mode 3 enables both and mode 2 only quarter-pixel.
void ApplyMotionEstimation(obs_data_t *settings, AMD::Encoder &encoder)
{
    const long long mode = obs_data_get_int(settings, Keys::MotionEstimation);
    encoder.SetMotionEstimationHalfPixelEnabled((mode & 1) != 0);
    encoder.SetMotionEstimationQuarterPixelEnabled((mode & 2) != 0);
}

// Debug is applied on every call; the parameter log needs a started encoder.
void FinishUpdate(obs_data_t *settings, AMD::Encoder &encoder)
{
    encoder.SetDebug(obs_data_get_bool(settings, Keys::Debug));
    if (!encoder.IsStarted())
        return;
    encoder.LogParameters();
    if (obs_data_get_int(settings, Keys::View) == static_cast<long long>(ViewLevel::Master))
        PLOG_ERROR("View Mode 'Master' is active, avoid giving anything but basic support. Error "
                   "is most likely caused by user settings themselves.");
}

// This rounds up, unlike Period: 0.5 s at 29.97 fps is 14.985 frames, which gives 15.
uint32_t FramesForInterval(double seconds, double fps)
{
    return WholeFrames(std::ceil(seconds * fps));
}

} // namespace Interface
} // namespace Plugin
