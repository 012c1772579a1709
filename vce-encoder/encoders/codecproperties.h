#pragma once

// What tells the codecs' parameters apart: the component's property names,
// the enumeration values of the component for each of ours, and how the
// codec's messages start. The parameters shared by both codecs are
// implemented once on these.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

namespace Plugin {
namespace AMD {

// Our value and the component's value of one enumeration entry.
struct EnumEntry {
    int64_t ours;
    int64_t component;
};

class EnumMapping {
public:
    EnumMapping(std::initializer_list<EnumEntry> entries) : entries(entries) {}
    // Raises std::runtime_error "Invalid Parameter" for a value not listed.
    int64_t ToComponent(int64_t ours) const;
    int64_t FromComponent(int64_t component) const;
    std::optional<int64_t> TryFromComponent(int64_t component) const;

private:
    std::vector<EnumEntry> entries;
};

struct CodecProperties {
    const char *messageTag; // starts exception messages ("[H264]" or nothing)
    const char *logTag;     // starts the parameter log ("[H264]", "[H265]")
    const char *className;  // "Plugin::AMD::EncoderH264"

    const wchar_t *usage;
    const wchar_t *qualityPreset;
    const wchar_t *frameSize;
    const wchar_t *aspectRatio;
    const wchar_t *frameRate;
    const wchar_t *profile;
    const wchar_t *profileLevel;
    const wchar_t *codingType;
    const wchar_t *maximumReferenceFrames;
    const wchar_t *maximumLongTermReferenceFrames;
    const wchar_t *rateControlMethod;
    const wchar_t *prePassMode;
    const wchar_t *varianceBasedAdaptiveQuantization;
    const wchar_t *frameSkipping;
    const wchar_t *enforceHRD;
    const wchar_t *fillerData;
    const wchar_t *targetBitrate;
    const wchar_t *peakBitrate;
    const wchar_t *iFrameQP;
    const wchar_t *pFrameQP;
    const wchar_t *maximumAccessUnitSize;
    const wchar_t *vbvBufferSize;
    const wchar_t *initialVBVBufferFullness;
    const wchar_t *idrPeriod;
    const wchar_t *gopAlignment;
    const wchar_t *deblockingFilter;
    const wchar_t *halfPixel;
    const wchar_t *quarterPixel;
    const wchar_t *highMotionQualityBoost;
    const wchar_t *fullRangeColor;
    const wchar_t *extraData;
    const wchar_t *outputDataType;

    EnumMapping usages;
    EnumMapping qualityPresets;
    EnumMapping rateControlMethods;
    EnumMapping codingTypes;
    EnumMapping profiles;
    EnumMapping prePassModes; // component enumeration; empty for a switch
};

} // namespace AMD
} // namespace Plugin
