#pragma once

// Every parameter of the encoders in one table: the setting it is stored
// in (key, label, kind, range, defaults, list items, view level, presets,
// older names), the runtime property that carries it for each codec, and
// its line in the parameter log.
//
// The encoders' accessors find their runtime property here; the libobs
// binding builds its defaults, settings view, presets and migration from
// the same rows. Rows are in the settings view's order. A row without a key
// is a runtime property (or log line) with no setting; a row without
// properties is a setting the binding applies by rules of its own.

#include "encoders/encodertypes.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace Plugin
{
namespace AMD
{

class Encoder;

// The accessors' names for the runtime properties. One id may have rows of
// different keys per codec (the IDR period counts frames for H.264, GOPs
// for H.265).
enum class Parameter : uint8_t {
    None,
    Usage,
    QualityPreset,
    FrameSize,
    AspectRatio,
    FrameRate,
    Profile,
    ProfileLevel,
    Tier,
    CodingType,
    MaximumReferenceFrames,
    MaximumLongTermReferenceFrames,
    RateControlMethod,
    PrePassMode,
    VarianceBasedAdaptiveQuantization,
    FrameSkipping,
    EnforceHRD,
    FillerData,
    TargetBitrate,
    PeakBitrate,
    QPMinimum,
    QPMaximum,
    IFrameQPMinimum,
    IFrameQPMaximum,
    PFrameQPMinimum,
    PFrameQPMaximum,
    IFrameQP,
    PFrameQP,
    BFrameQP,
    MaximumAccessUnitSize,
    VBVBufferSize,
    InitialVBVBufferFullness,
    IDRPeriod,
    HeaderInsertionSpacing,
    HeaderInsertionMode,
    BFramePattern,
    BFrameDeltaQP,
    BFrameReference,
    BFrameReferenceDeltaQP,
    GOPType,
    GOPSize,
    GOPSizeMinimum,
    GOPSizeMaximum,
    GOPAlignment,
    DeblockingFilter,
    HalfPixel,
    QuarterPixel,
    HighMotionQualityBoost,
    FullRangeColor,
    IntraRefreshMacroblocksPerSlot,
    IntraRefreshStripes,
    InputQueueSize,
    ExtraData,
};

// The settings view's "View" levels.
enum class ViewLevel : int64_t {
    Basic = 0,
    Advanced = 1,
    Expert = 2,
    Master = 3,
};

// The presets of the H.264 settings ("Preset").
enum class H264Preset : int64_t {
    None = -1,
    ResetToDefaults = 0,
    Recording = 1,
    HighQuality = 2,
    Indistinguishable = 3,
    Lossless = 4,
    Twitch = 5,
    YouTube = 6,
};
constexpr int PresetCount = 6; // Recording ... YouTube

// A version of the module packed like the runtime's, 16 bits per part:
// 1.4.3.5 is 0x0001000400030005.
constexpr uint64_t PackedVersion(uint16_t major, uint16_t minor, uint16_t patch, uint16_t build)
{
    return (uint64_t(major) << 48) | (uint64_t(minor) << 32) | (uint64_t(patch) << 16) | build;
}

// Which codecs a column holds for.
enum class Codecs : uint8_t { H264 = 1, H265 = 2, Both = 3 };

// How a value is stored in the settings, set on the runtime property and
// shown in the settings view.
enum class Kind : uint8_t {
    Switch,      // integer 0/1 (a list); a boolean property
    Integer,     // integer (a number field); a number property
    Float,       // double (a number field); no property of its own
    Enumeration, // integer (a list); the property's value mapped per codec
    Boolean,     // boolean (a check box)
    Text,        // string (a list of texts)
    Structure,   // no setting; a size, rate, ratio or data property
};

// One item of a list: a module text (its key) or a literal label.
struct ListItem {
    const char *label;
    int64_t value;
    bool literal = false;
    Codecs codecs = Codecs::Both;
};

// What a preset does to a setting: nothing, set and lock it, raise it to
// at least the value (unlocked), or return it to its default and lock it.
enum class PresetAction : uint8_t { Keep, Fix, Raise, Reset };
struct PresetValue {
    PresetAction action = PresetAction::Keep;
    double value = 0.0;
};

// Our value and the component's value of one enumeration entry.
struct EnumEntry {
    int64_t ours;
    int64_t component;
};

class EnumMapping
{
public:
    EnumMapping() = default;
    EnumMapping(std::initializer_list<EnumEntry> entries) : entries(entries) {}
    // Raises std::runtime_error "Invalid Parameter" for a value not listed.
    // Several of ours may share a component value; reading it back gives
    // the first.
    int64_t ToComponent(int64_t ours) const;
    const std::vector<EnumEntry> &Entries() const { return entries; }
    int64_t FromComponent(int64_t component) const;
    std::optional<int64_t> TryFromComponent(int64_t component) const;

private:
    std::vector<EnumEntry> entries;
};

// The parameter log's groups, in the log's order. Each row's line goes
// into its group, in table order, under the group's headings.
enum class LogGroup : uint8_t {
    Backend,
    Frame,
    Static,
    RateControl,
    QPRanges,
    QPFixed,
    Bitrate,
    Flags,
    VideoBufferingVerifier,
    AccessUnit,
    Periods,
    GroupOfPictures,
    Filters,
    BFrames,
    BFrameReference,
    IntraRefresh,
    Experimental,
};

// The text of a log line's value; may raise (the line then reads "N/A").
using LogValue = std::string (*)(Encoder &encoder);

struct ParameterEntry {
    const char *key = nullptr;    // settings key; null: no setting
    const char *label = nullptr;  // module text of the label (and, + ".Description", of the
                                  // description); null: the key
    bool described = true;        // the field has a description
    Codecs codecs = Codecs::Both; // the codecs whose settings have the key

    Parameter id = Parameter::None;
    const wchar_t *property[2] = {}; // H.264, H.265; null where the codec lacks it
    EnumMapping values[2];           // Enumeration: our values to the component's
    bool modeWording = false;        // failures say "Failed to set mode to"

    Kind kind = Kind::Integer;
    bool field = true;   // shown in the settings view
    bool slider = false; // a slider instead of a number field
    double minimum = 0.0, maximum = 0.0, step = 1.0;
    double defaults[2] = {}; // H.264, H.265 (a Text default is empty)
    std::vector<ListItem> items;

    std::optional<ViewLevel> level; // the lowest view showing it; none: shown by other rules
    bool refreshesView = false;     // a change rebuilds the view
    Codecs lockedWhileEncoding{};   // disabled while an encoder of these codecs runs
    PresetValue presets[PresetCount];

    const char *legacyKey = nullptr;   // the name in the 1.4.3 versions
    const char *renamedFrom = nullptr; // the name up to version renamedUntil
    uint64_t renamedUntil = 0;

    LogGroup logGroup = LogGroup::Backend;
    const char *logLine[2] = {}; // per codec, "%s" the value; null: not logged
    LogValue logValue = nullptr; // null: the property's value by kind
};

constexpr int CodecIndex(Codec codec) { return codec == Codec::HEVC ? 1 : 0; }
bool HoldsFor(Codecs codecs, Codec codec);

const std::vector<ParameterEntry> &ParameterTable();

// The row of the setting with this key for the codec; null when the codec
// has no such setting.
const ParameterEntry *FindSetting(Codec codec, const char *key);
// The row carrying the runtime property of the id for the codec; null when
// the codec has none.
const ParameterEntry *FindProperty(Codec codec, Parameter id);

// The log's headings of a group for the codec, outermost first.
std::vector<const char *> LogHeadings(LogGroup group, Codec codec);

// A value as the log shows it: "Enabled"/"Disabled", decimal numbers.
std::string SwitchText(bool value);

} // namespace AMD
} // namespace Plugin
