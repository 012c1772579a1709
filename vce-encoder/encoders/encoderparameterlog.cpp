#include "encoders/encoder.h"

#include "encoders/codecproperties.h"

#include <cmath>

namespace Plugin {
namespace AMD {

namespace {

const char *EnabledText(bool value)
{
    return value ? "Enabled" : "Disabled";
}

} // namespace

void Encoder::LogParametersUpToProfile()
{
    LogParameter("Encoder Parameters:");
    LogParameter("  Backend:");
    LogParameter("    Video API: %s", api->GetName().c_str());
    LogParameter("    Video Adapter: %s", adapter.Name.c_str());
    LogParameter("    OpenCL: %s", openclAvailable ? "Supported" : "Not Supported");
    LogParameter("      Transfer: %s", EnabledText(openclSubmission));
    LogParameter("      Conversion: %s", EnabledText(openclConversion));
    LogParameter("    Multi-Threading: %s", EnabledText(multiThreading));
    LogParameter("    Queue Size: %u", unsigned(queueSize));
    LogParameter("  Frame:");
    LogParameter("    Format: %s %s %s", ColorFormatToString(colorFormat),
                 ColorSpaceToString(colorSpace), fullRange ? "Full" : "Partial");
    const Size resolution = GetResolution();
    LogParameter("    Resolution: %ux%u", resolution.first, resolution.second);
    const Rate rate = GetFrameRate();
    LogParameter("    Frame Rate: %u/%u", rate.first, rate.second);
    const Ratio aspect = GetAspectRatio();
    LogParameter("    Aspect Ratio: %u:%u", aspect.first, aspect.second);
    LogParameter("  Static:");
    LogParameter("    Usage: %s", UsageToString(GetUsage()));
    LogParameter("    Quality Preset: %s", QualityPresetToString(GetQualityPreset()));
    const unsigned short level = static_cast<unsigned short>(GetProfileLevel());
    LogParameter("    Profile: %s %hu.%hu", ProfileToString(GetProfile()),
                 static_cast<unsigned short>(level / 10), static_cast<unsigned short>(level % 10));
}

void Encoder::LogParametersUpToQP()
{
    LogParameter("    Coding Type: %s", CodingTypeToString(GetCodingType()));
    LogParameter("    Max. Reference Frames: %hu",
                 static_cast<unsigned short>(GetMaximumReferenceFrames()));
    LogParameter("    Max. Long-Term Reference Frames: %hu",
                 static_cast<unsigned short>(GetMaximumLongTermReferenceFrames()));
    LogParameter("  Rate Control:");
    LogParameter("    Method: %s", RateControlMethodToString(GetRateControlMethod()));
    LogParameter("    Pre-Pass Mode: %s", PrePassModeToString(GetPrePassMode()));
    LogParameter("    QP:");
}

void Encoder::LogParametersUpToPeriods()
{
    LogParameter("    Bitrate:");
    LogParameter("      Target: %llu bit/s", static_cast<unsigned long long>(GetTargetBitrate()));
    LogParameter("      Peak: %llu bit/s", static_cast<unsigned long long>(GetPeakBitrate()));
    LogParameter("    Flags:");
    LogParameter("      Filler Data: %s", EnabledText(IsFillerDataEnabled()));
    LogParameter("      Frame Skipping: %s", EnabledText(IsFrameSkippingEnabled()));
    LogParameter("        Period: %u Frames", GetFrameSkippingPeriod());
    LogParameter("        Behaviour: %s",
                 GetFrameSkippingBehaviour() ? "Keep every Nth frame" : "Skip every Nth frame");
    LogParameter("      Variance Based Adaptive Quantization: %s",
                 EnabledText(IsVarianceBasedAdaptiveQuantizationEnabled()));
    LogParameter("      Enforce Hypothetical Reference Decoder: %s",
                 EnabledText(IsEnforceHRDEnabled()));
    LogParameter("    Video Buffering Verfier:");
    LogParameter("      Buffer Size: %llu bits", static_cast<unsigned long long>(GetVBVBufferSize()));
    LogParameter("      Initial Fullness: %llu %%",
                 static_cast<unsigned long long>(std::llround(GetInitialVBVBufferFullness() * 100.0)));
    LogParameter("    Max. Access Unit Size: %u", GetMaximumAccessUnitSize());
    LogParameter("  Picture Control:");
    LogParameter("    Period:");
}

void Encoder::LogParametersPeriods()
{
    LogParameter("      I: %u Frames", GetIFramePeriod());
    LogParameter("      P: %u Frames", GetPFramePeriod());
    LogParameter("      B: %u Frames", GetBFramePeriod());
}

void Encoder::LogParametersFilters()
{
    LogParameter("    Deblocking Filter: %s", EnabledText(IsDeblockingFilterEnabled()));
    const bool quarter = IsMotionEstimationQuarterPixelEnabled();
    const bool half = IsMotionEstimationHalfPixelEnabled();
    LogParameter("    Motion Estimation: %s%s", quarter ? (half ? "Quarter, " : "Quarter") : "",
                 half ? "Half" : "");
}

} // namespace AMD
} // namespace Plugin
