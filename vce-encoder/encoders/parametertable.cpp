/*
 * Builds one static table describing every encoder setting and runtime property, with one row per
 * entry, and answers lookups on it. Rows are written with a chained builder in which each call
 * fills a column of a ParameterEntry; in the per-codec columns, slot 0 is H.264 and slot 1 is
 * H.265. The table is built on the first call to ParameterTable and kept for the process.
 * FindSetting searches it by settings key, and FindProperty goes through an index by Parameter id
 * built once. EnumMapping translates between the plugin's enumeration values and the runtime's,
 * and LogHeadings gives the heading lines printed above each log group.
 */
#include "encoders/parametertable.h"

#include "encoders/encoder.h"

#include <vceruntime/amfvideoencoder.h>

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace Plugin
{
namespace AMD
{

namespace
{

// Wide enough for any hardware until the settings view reads the adapter's
// capabilities (kbit/s).
constexpr double BitrateLimit = 1000000;

// These are the "until" versions that Renamed records for keys with an older name.
constexpr uint64_t Version2_0 = PackedVersion(2, 0, 0, 0);
constexpr uint64_t Version2_3 = PackedVersion(2, 3, 0, 0);

// Short names for the codec masks passed to Only, Locked and LogFor below.
constexpr Codecs H264 = Codecs::H264;
constexpr Codecs H265 = Codecs::H265;
constexpr Codecs Both = Codecs::Both;

using L = ViewLevel;
using P = Parameter;

// A row under construction; each call fills a column.
struct Row : ParameterEntry {
    // A row starts with its settings key, which is null for runtime-only and structure rows, and
    // its value kind.
    Row(const char *settingKey, Kind valueKind)
    {
        key = settingKey;
        kind = valueKind;
        // A Switch starts with items 0 and 1. A later Items call replaces them as a whole list.
        if (kind == Kind::Switch)
            items = {{"Utility.Switch.Disabled", 0}, {"Utility.Switch.Enabled", 1}};
    }

    // Each setter assigns its column and returns the row through the comma operator, so calls
    // chain. Calling the same setter again overwrites the earlier value.
    Row &Label(const char *text) { return label = text, *this; }
    Row &NoDescription() { return described = false, *this; }
    Row &Only(Codecs which) { return codecs = which, *this; }
    // A null name means the codec has no runtime property. FindProperty leaves that column out of
    // its index.
    Row &Property(Parameter parameter, const wchar_t *h264, const wchar_t *h265)
    {
        id = parameter;
        property[0] = h264;
        property[1] = h265;
        return *this;
    }
    // Value mappings use the same slots. An empty mapping has no entries, so its ToComponent
    // throws for every value and its TryFromComponent always comes back empty.
    Row &Values(EnumMapping h264, EnumMapping h265)
    {
        values[0] = std::move(h264);
        values[1] = std::move(h265);
        return *this;
    }
    Row &ModeWording() { return modeWording = true, *this; }
    // Hidden clears field; every Runtime and Unshown row gets it.
    Row &Hidden() { return field = false, *this; }
    // Without a step, the step is 1.
    Row &Range(double low, double high, double by = 1.0)
    {
        minimum = low;
        maximum = high;
        step = by;
        return *this;
    }
    Row &Slider(double low, double high, double by = 1.0)
    {
        // Slider fills the same three columns as Range and also marks the row as a slider.
        return slider = true, Range(low, high, by);
    }
    // One default serves both codecs. Profile's Default(100, 77) gives H.264 100 and H.265 77.
    Row &Default(double both) { return Default(both, both); }
    Row &Default(double h264, double h265)
    {
        defaults[0] = h264;
        defaults[1] = h265;
        return *this;
    }
    // Items replaces the whole list, including a Switch's two items. HighMotionQualityBoost adds a
    // -1 item ahead of them this way.
    Row &Items(std::vector<ListItem> list) { return items = std::move(list), *this; }
    Row &Level(ViewLevel lowest) { return level = lowest, *this; }
    Row &Refreshes() { return refreshesView = true, *this; }
    Row &Locked(Codecs which) { return lockedWhileEncoding = which, *this; }
    // Values are written in list order from index 0, one slot each. Slots past the end of the list
    // keep what they had.
    Row &Presets(std::initializer_list<PresetValue> list)
    {
        int index = 0;
        for (const PresetValue &value : list)
            presets[index++] = value;
        return *this;
    }
    Row &Legacy(const char *name) { return legacyKey = name, *this; }
    // Stores the old key name and the version up to which it applies: Version2_0 or Version2_3 in
    // the rows below.
    Row &Renamed(const char *name, uint64_t until)
    {
        renamedFrom = name;
        renamedUntil = until;
        return *this;
    }
    // The one-line form logs the same line for both codecs.
    Row &Log(LogGroup group, const char *line, LogValue value = nullptr)
    {
        return Log(group, line, line, value);
    }
    Row &LogFor(Codecs which, LogGroup group, const char *line, LogValue value = nullptr)
    {
        // LogFor clears the other codec's line: H265 keeps only slot 1, H264 only slot 0, and Both
        // keeps both.
        return Log(group, which == H265 ? nullptr : line, which == H264 ? nullptr : line, value);
    }
    Row &Log(LogGroup group, const char *h264, const char *h265, LogValue value = nullptr)
    {
        logGroup = group;
        logLine[0] = h264;
        logLine[1] = h265;
        // When no value function is given, logValue stays null, as in the "Max. Reference Frames"
        // row.
        logValue = value;
        return *this;
    }
};

// A runtime property without a setting.
Row Runtime(Parameter parameter, Kind valueKind, const wchar_t *h264, const wchar_t *h265)
{
    // Runtime rows have no key, so FindSetting never returns them; FindProperty reaches them
    // through their property names.
    return Row(nullptr, valueKind).Property(parameter, h264, h265).Hidden();
}

// A setting of the view's bookkeeping or of libobs's common keys.
Row Unshown(const char *key, Kind valueKind, double value)
{
    // Unshown rows have a key and a single default for both codecs, but are hidden like Runtime
    // rows.
    return Row(key, valueKind).Hidden().Default(value);
}

// Text and Literal build the same item and differ only in the third field, false for Text and true
// for Literal. The codec mask defaults to both codecs; ProfileLevel's items 6.0–6.2, for example,
// carry H265 only.
ListItem Text(const char *key, int64_t value, Codecs codecs = Both)
{
    return {key, value, false, codecs};
}

// Literal takes a label where Text takes a key. The Preset row's default item -1 is a Literal with
// an empty label.
ListItem Literal(const char *label, int64_t value, Codecs codecs = Both)
{
    return {label, value, true, codecs};
}

// Fix and Raise carry a value. Keep and Reset are constants holding the action alone.
PresetValue Fix(double value) { return {PresetAction::Fix, value}; }

PresetValue Raise(double value) { return {PresetAction::Raise, value}; }

constexpr PresetValue Keep{PresetAction::Keep};
constexpr PresetValue Reset{PresetAction::Reset};

// ---- Log values -------------------------------------------------------

const char *Member = "LogParameters";

std::string Number(int64_t value) { return std::to_string(value); }

// Reads both ends under the same log member name. A minimum of 18 and a maximum of 51 give "18 -
// 51".
std::string NumberRange(Encoder &e, Parameter low, Parameter high)
{
    return Number(e.GetNumber(low, Member)) + " - " + Number(e.GetNumber(high, Member));
}

std::string Periods(uint32_t frames) { return Number(frames); }

// The level is read as tens and units: 41 gives "4.1" after the profile's name, and an automatic
// level of 0 gives "0.0".
std::string ProfileAndLevel(Encoder &e)
{
    const auto level = static_cast<unsigned>(e.GetProfileLevel());
    return std::string(ProfileToString(e.GetProfile())) + " " + Number(level / 10) + "." +
           Number(level % 10);
}

// Both flags give "Quarter, Half", quarter alone "Quarter", half alone "Half", and neither an
// empty string.
std::string MotionEstimation(Encoder &e)
{
    const bool quarter = e.IsMotionEstimationQuarterPixelEnabled();
    const bool half = e.IsMotionEstimationHalfPixelEnabled();
    return std::string(quarter ? (half ? "Quarter, " : "Quarter") : "") + (half ? "Half" : "");
}

// ---- Component values -------------------------------------------------

EnumMapping Usages(int64_t transcoding, int64_t ultraLowLatency, int64_t lowLatency, int64_t webcam)
{
    // Each plugin value is paired with the runtime value passed at the same position. Both codecs'
    // rows pass their constants in the same order, so argument order matters.
    return {{int64_t(Usage::Transcoding), transcoding},
            {int64_t(Usage::UltraLowLatency), ultraLowLatency},
            {int64_t(Usage::LowLatency), lowLatency},
            {int64_t(Usage::Webcam), webcam}};
}

EnumMapping QualityPresets(int64_t speed, int64_t balanced, int64_t quality)
{
    // Pairs Speed, Balanced and Quality, in that order, with the runtime values given.
    return {{int64_t(QualityPreset::Speed), speed},
            {int64_t(QualityPreset::Balanced), balanced},
            {int64_t(QualityPreset::Quality), quality}};
}

EnumMapping RateControlMethods(int64_t cqp, int64_t latencyVBR, int64_t peakVBR, int64_t cbr)
{
    // The order is fixed as constant QP, latency-constrained VBR, peak-constrained VBR and CBR.
    // The Items list for this setting uses the same numbers, 0 to 3.
    return {{int64_t(RateControlMethod::ConstantQP), cqp},
            {int64_t(RateControlMethod::LatencyConstrainedVariableBitrate), latencyVBR},
            {int64_t(RateControlMethod::PeakConstrainedVariableBitrate), peakVBR},
            {int64_t(RateControlMethod::ConstantBitrate), cbr}};
}

std::vector<ParameterEntry> BuildTable()
{
    using K = Kind;
    using G = LogGroup;
    // The order written here is the table's order. FindSetting returns the first row whose key
    // matches for the codec, and FindProperty keeps the last row naming a property for a given id
    // and codec. The two IDR rows share P::IDRPeriod but each names a property for one codec only,
    // so neither shadows the other.
    const std::vector<Row> rows = {
        Row("Preset", K::Enumeration)
            .NoDescription()
            .Only(H264)
            .Default(-1)
            .Level(L::Basic)
            .Refreshes()
            .Legacy("AMF.H264.Preset")
            .Items({Literal("", -1), Text("Preset.ResetToDefaults", 0), Text("Preset.Recording", 1),
                    Text("Preset.HighQuality", 2), Text("Preset.Indistinguishable", 3),
                    Text("Preset.Lossless", 4), Text("Preset.Twitch", 5),
                    Text("Preset.YouTube", 6)}),
        Runtime(P::Usage, K::Enumeration, AMF_H264_USAGE, AMF_H265_USAGE)
            .Values(Usages(AMF_H264_USAGE_TRANSCODING, AMF_H264_USAGE_ULTRA_LOW_LATENCY,
                           AMF_H264_USAGE_LOW_LATENCY, AMF_H264_USAGE_WEBCAM),
                    Usages(AMF_H265_USAGE_TRANSCODING, AMF_H265_USAGE_ULTRA_LOW_LATENCY,
                           AMF_H265_USAGE_LOW_LATENCY, AMF_H265_USAGE_WEBCAM))
            .Log(G::Static, "    Usage: %s",
                 [](Encoder &e) -> std::string { return UsageToString(e.GetUsage()); }),
        Row("QualityPreset", K::Enumeration)
            .Property(P::QualityPreset, AMF_H264_QUALITY_PRESET, AMF_H265_QUALITY_PRESET)
            .Values(QualityPresets(AMF_H264_QUALITY_PRESET_SPEED, AMF_H264_QUALITY_PRESET_BALANCED,
                                   AMF_H264_QUALITY_PRESET_QUALITY),
                    QualityPresets(AMF_H265_QUALITY_PRESET_SPEED, AMF_H265_QUALITY_PRESET_BALANCED,
                                   AMF_H265_QUALITY_PRESET_QUALITY))
            .Default(1)
            .Level(L::Basic)
            .Locked(Both)
            .Legacy("AMF.H264.QualityPreset")
            .Items({Text("QualityPreset.Speed", 0), Text("QualityPreset.Balanced", 1),
                    Text("QualityPreset.Quality", 2)})
            .Log(G::Static, "    Quality Preset: %s",
                 [](Encoder &e) -> std::string {
                     // The log shows the preset's text, not the stored number.
                     return QualityPresetToString(e.GetQualityPreset());
                 }),
        Row("Profile", K::Enumeration)
            .Property(P::Profile, AMF_H264_PROFILE, AMF_H265_PROFILE)
            .Values({{int64_t(Profile::Baseline), AMF_H264_PROFILE_BASELINE},
                     {int64_t(Profile::Main), AMF_H264_PROFILE_MAIN},
                     {int64_t(Profile::High), AMF_H264_PROFILE_HIGH},
                     {int64_t(Profile::ConstrainedBaseline), AMF_H264_PROFILE_CONSTRAINED_BASELINE},
                     {int64_t(Profile::ConstrainedHigh), AMF_H264_PROFILE_CONSTRAINED_HIGH}},
                    {{int64_t(Profile::Main), AMF_H265_PROFILE_MAIN}})
            .Default(100, 77)
            .Level(L::Advanced)
            .Locked(Both)
            .Legacy("AMF.H264.Profile")
            .Items({Literal("Constrained Baseline", 256, H264), Literal("Baseline", 66, H264),
                    Literal("Main", 77), Literal("Constrained High", 257, H264),
                    Literal("High", 100, H264)})
            .Presets({Fix(100), Fix(100), Fix(100), Fix(100), Fix(77), Fix(77)})
            .Log(G::Static, "    Profile: %s", ProfileAndLevel),
        Row("ProfileLevel", K::Integer)
            .Property(P::ProfileLevel, AMF_H264_PROFILE_LEVEL, AMF_H265_PROFILE_LEVEL)
            .Default(0)
            .Level(L::Advanced)
            .Locked(Both)
            .Legacy("AMF.H264.ProfileLevel")
            .Items(
                {Text("Utility.Automatic", 0), Literal("1.0", 10),       Literal("1.1", 11, H264),
                 Literal("1.2", 12, H264),     Literal("1.3", 13, H264), Literal("2.0", 20),
                 Literal("2.1", 21),           Literal("2.2", 22, H264), Literal("3.0", 30),
                 Literal("3.1", 31),           Literal("3.2", 32, H264), Literal("4.0", 40),
                 Literal("4.1", 41),           Literal("4.2", 42, H264), Literal("5.0", 50),
                 Literal("5.1", 51),           Literal("5.2", 52),       Literal("6.0", 60, H265),
                 Literal("6.1", 61, H265),     Literal("6.2", 62, H265)})
            .Presets({Fix(0), Fix(0), Fix(0), Fix(0), Fix(0), Fix(0)}),
        Row("Tier", K::Enumeration)
            .Only(H265)
            .Property(P::Tier, nullptr, AMF_H265_TIER)
            .Values({}, {{int64_t(H265Tier::Main), AMF_H265_TIER_MAIN},
                         {int64_t(H265Tier::High), AMF_H265_TIER_HIGH}})
            .Default(0)
            .Level(L::Advanced)
            .Locked(H265)
            .Items({Literal("Main", 0), Literal("High", 1)})
            .LogFor(H265, G::Static, "    Tier: %s",
                    [](Encoder &e) -> std::string {
                        // The tier is read back as a plain enumeration and cast to H265Tier for
                        // its text.
                        return TierToString(H265Tier(e.GetEnumeration(P::Tier, Member)));
                    }),
        Row("CodingType", K::Enumeration)
            .Property(P::CodingType, AMF_H264_CABAC_ENABLE, AMF_H265_CABAC_ENABLE)
            .Values({{int64_t(CodingType::Automatic), AMF_CODING_AUTOMATIC},
                     {int64_t(CodingType::CALVC), AMF_CODING_CAVLC},
                     {int64_t(CodingType::CABAC), AMF_CODING_CABAC}},
                    {{int64_t(CodingType::Automatic), AMF_CODING_AUTOMATIC},
                     {int64_t(CodingType::CABAC), AMF_CODING_CABAC}})
            .Default(0)
            .Level(L::Expert)
            .Locked(Both)
            .Legacy("AMF.H264.CodingType")
            .Items({Text("Utility.Automatic", 0), Literal("CABAC", 2), Literal("CALVC", 1, H264)})
            .Log(G::Static, "    Coding Type: %s",
                 [](Encoder &e) -> std::string { return CodingTypeToString(e.GetCodingType()); }),
        Row("MaximumReferenceFrames", K::Integer)
            .Property(P::MaximumReferenceFrames, AMF_H264_MAX_REFERENCE_FRAMES,
                      AMF_H265_MAX_REFERENCE_FRAMES)
            .Slider(1, 16)
            .Default(4, 1)
            .Level(L::Expert)
            .Locked(Both)
            .Legacy("AMF.H264.MaximumReferenceFrames")
            .Log(G::Static, "    Max. Reference Frames: %s"),
        Runtime(P::MaximumLongTermReferenceFrames, K::Integer, AMF_H264_MAX_LTR_FRAMES,
                AMF_H265_MAX_LTR_FRAMES)
            .Log(G::Static, "    Max. Long-Term Reference Frames: %s"),
        Row("RateControlMethod", K::Enumeration)
            .Property(P::RateControlMethod, AMF_H264_RATE_CONTROL_METHOD,
                      AMF_H265_RATE_CONTROL_METHOD)
            .Values(RateControlMethods(AMF_H264_RATE_CONTROL_METHOD_CONSTANT_QP,
                                       AMF_H264_RATE_CONTROL_METHOD_LATENCY_CONSTRAINED_VBR,
                                       AMF_H264_RATE_CONTROL_METHOD_PEAK_CONSTRAINED_VBR,
                                       AMF_H264_RATE_CONTROL_METHOD_CBR),
                    RateControlMethods(AMF_H265_RATE_CONTROL_METHOD_CONSTANT_QP,
                                       AMF_H265_RATE_CONTROL_METHOD_LATENCY_CONSTRAINED_VBR,
                                       AMF_H265_RATE_CONTROL_METHOD_PEAK_CONSTRAINED_VBR,
                                       AMF_H265_RATE_CONTROL_METHOD_CBR))
            .Default(3)
            .Level(L::Basic)
            .Refreshes()
            .Locked(H265)
            .Legacy("AMF.H264.RateControlMethod")
            .Items({Text("RateControlMethod.CQP", 0), Text("RateControlMethod.CBR", 3),
                    Text("RateControlMethod.VBR", 2), Text("RateControlMethod.VBRLAT", 1)})
            .Presets({Fix(1), Fix(0), Fix(0), Fix(0), Fix(3), Fix(3)})
            .Log(G::RateControl, "    Method: %s",
                 [](Encoder &e) -> std::string {
                     // Logs the method's name rather than its value, 0 to 3.
                     return RateControlMethodToString(e.GetRateControlMethod());
                 }),
        // H.265 has a switch: every mode but Disabled turns it on.
        Row("PrePassMode", K::Enumeration)
            .Property(P::PrePassMode, AMF_H264_RATE_CONTROL_PREANALYSIS_ENABLE,
                      AMF_H265_RATE_CONTROL_PREANALYSIS_ENABLE)
            .Values(
                {{int64_t(PrePassMode::Disabled), AMF_H264_PREANALYSIS_DISABLED},
                 {int64_t(PrePassMode::Enabled), AMF_H264_PREANALYSIS_ENABLED},
                 {int64_t(PrePassMode::EnabledAtHalfScale), AMF_H264_PREANALYSIS_HALF_SCALE},
                 {int64_t(PrePassMode::EnabledAtQuarterScale), AMF_H264_PREANALYSIS_QUARTER_SCALE}},
                {})
            .Default(0)
            .Locked(H265)
            .Legacy("AMF.H264.PreAnalysisPass")
            .Items({Text("Utility.Switch.Disabled", 0), Text("Utility.Switch.Enabled", 1)})
            .Log(G::RateControl, "    Pre-Pass Mode: %s",
                 [](Encoder &e) -> std::string { return PrePassModeToString(e.GetPrePassMode()); }),
        Row("bitrate", K::Integer)
            .Label("Bitrate.Target")
            .Property(P::TargetBitrate, AMF_H264_TARGET_BITRATE, AMF_H265_TARGET_BITRATE)
            .Range(0, BitrateLimit)
            .Default(3500)
            .Legacy("AMF.H264.Bitrate.Target")
            .Renamed("Bitrate.Target", Version2_3)
            .Presets({Raise(10000), Keep, Keep, Keep, Raise(500), Raise(500)})
            .Log(G::Bitrate, "      Target: %s bit/s"),
        Row("Bitrate.Peak", K::Integer)
            .Property(P::PeakBitrate, AMF_H264_PEAK_BITRATE, AMF_H265_PEAK_BITRATE)
            .Range(0, BitrateLimit)
            .Default(9000)
            .Legacy("AMF.H264.Bitrate.Peak")
            .Log(G::Bitrate, "      Peak: %s bit/s"),
        Row("QP.Minimum", K::Integer)
            .Only(H264)
            .Property(P::QPMinimum, AMF_H264_MIN_QP, nullptr)
            .Slider(0, 51)
            .Default(18)
            .Legacy("AMF.H264.QP.Minimum")
            .Presets({Reset, Keep, Keep, Keep, Reset, Reset})
            .LogFor(H264, G::QPRanges, "      Range: %s",
                    [](Encoder &e) { return NumberRange(e, P::QPMinimum, P::QPMaximum); }),
        Row("QP.Maximum", K::Integer)
            .Only(H264)
            .Property(P::QPMaximum, AMF_H264_MAX_QP, nullptr)
            .Slider(0, 51)
            .Default(51)
            .Legacy("AMF.H264.QP.Maximum")
            .Presets({Reset, Keep, Keep, Keep, Reset, Reset}),
        Row("QP.IFrame", K::Integer)
            .Property(P::IFrameQP, AMF_H264_QP_I, AMF_H265_QP_I)
            .Slider(0, 51)
            .Default(22)
            .Legacy("AMF.H264.QP.IFrame")
            .Presets({Keep, Fix(18), Fix(15), Fix(0), Keep, Keep})
            .Log(G::QPFixed, "      I-Frame: %s", "        I-Frame: %s"),
        Row("QP.PFrame", K::Integer)
            .Property(P::PFrameQP, AMF_H264_QP_P, AMF_H265_QP_P)
            .Slider(0, 51)
            .Default(22)
            .Legacy("AMF.H264.QP.PFrame")
            .Presets({Keep, Fix(18), Fix(15), Fix(0), Keep, Keep})
            .Log(G::QPFixed, "      P-Frame: %s", "        P-Frame: %s"),
        Row("QP.BFrame", K::Integer)
            .Only(H264)
            .Property(P::BFrameQP, AMF_H264_QP_B, nullptr)
            .Slider(0, 51)
            .Default(22)
            .Legacy("AMF.H264.QP.BFrame")
            .Presets({Keep, Fix(18), Fix(15), Keep, Keep, Keep})
            .LogFor(H264, G::QPFixed, "      B-Frame: %s"),
        Row("QP.IFrame.Minimum", K::Integer)
            .Only(H265)
            .Property(P::IFrameQPMinimum, nullptr, AMF_H265_MIN_QP_I)
            .Slider(0, 51)
            .Default(18)
            .LogFor(
                H265, G::QPRanges, "        I-Frame: %s",
                [](Encoder &e) { return NumberRange(e, P::IFrameQPMinimum, P::IFrameQPMaximum); }),
        Row("QP.IFrame.Maximum", K::Integer)
            .Only(H265)
            .Property(P::IFrameQPMaximum, nullptr, AMF_H265_MAX_QP_I)
            .Slider(0, 51)
            .Default(51),
        Row("QP.PFrame.Minimum", K::Integer)
            .Only(H265)
            .Property(P::PFrameQPMinimum, nullptr, AMF_H265_MIN_QP_P)
            .Slider(0, 51)
            .Default(18)
            .LogFor(
                H265, G::QPRanges, "        P-Frame: %s",
                [](Encoder &e) { return NumberRange(e, P::PFrameQPMinimum, P::PFrameQPMaximum); }),
        Row("QP.PFrame.Maximum", K::Integer)
            .Only(H265)
            .Property(P::PFrameQPMaximum, nullptr, AMF_H265_MAX_QP_P)
            .Slider(0, 51)
            .Default(51),
        Row("FillerData", K::Switch)
            .Property(P::FillerData, AMF_H264_FILLER_DATA_ENABLE, AMF_H265_FILLER_DATA_ENABLE)
            .Default(1)
            .Legacy("AMF.H264.FillerData")
            .Presets({Fix(0), Keep, Keep, Keep, Fix(1), Fix(1)})
            .Log(G::Flags, "      Filler Data: %s"),
        Row("FrameSkipping", K::Switch)
            .Property(P::FrameSkipping, AMF_H264_RATE_CONTROL_SKIP_FRAME_ENABLE,
                      AMF_H265_RATE_CONTROL_SKIP_FRAME_ENABLE)
            .Default(0)
            .Level(L::Advanced)
            .Legacy("AMF.H264.FrameSkipping")
            .Log(G::Flags, "      Frame Skipping: %s"),
        Row("FrameSkipping.Period", K::Integer)
            .Range(0, 1000)
            .Default(0)
            .Level(L::Master)
            .Log(G::Flags, "        Period: %s Frames",
                 [](Encoder &e) { return Periods(e.GetFrameSkippingPeriod()); }),
        Row("FrameSkipping.Behaviour", K::Enumeration)
            .Default(0)
            .Level(L::Master)
            .Items({Text("FrameSkipping.SkipNth", 0), Text("FrameSkipping.KeepNth", 1)})
            .Log(G::Flags, "        Behaviour: %s",
                 [](Encoder &e) -> std::string {
                     // Behaviour 0 skips every Nth frame and any other value keeps it, matching
                     // the two items 0 and 1.
                     return e.GetFrameSkippingBehaviour() ? "Keep every Nth frame"
                                                          : "Skip every Nth frame";
                 }),
        Row("VBAQ", K::Switch)
            .Property(P::VarianceBasedAdaptiveQuantization, AMF_H264_ENABLE_VBAQ,
                      AMF_H265_ENABLE_VBAQ)
            .Default(0)
            .Locked(H265)
            .Legacy("AMF.H264.VBAQ")
            .Log(G::Flags, "      Variance Based Adaptive Quantization: %s"),
        Row("EnforceHRD", K::Switch)
            .Property(P::EnforceHRD, AMF_H264_ENFORCE_HRD, AMF_H265_ENFORCE_HRD)
            .Default(1)
            .Level(L::Expert)
            .Legacy("AMF.H264.EnforceHRD")
            .Log(G::Flags, "      Enforce Hypothetical Reference Decoder: %s"),
        // Not logged.
        Row("HighMotionQualityBoost", K::Switch)
            .Property(P::HighMotionQualityBoost, AMF_H264_HIGH_MOTION_QUALITY_BOOST_ENABLE,
                      AMF_H265_HIGH_MOTION_QUALITY_BOOST_ENABLE)
            .Default(-1)
            .Level(L::Advanced)
            .Locked(H265)
            .Items({Text("Utility.Default", -1), Text("Utility.Switch.Disabled", 0),
                    Text("Utility.Switch.Enabled", 1)}),
        Row("VBVBuffer", K::Enumeration)
            .Default(0)
            .Level(L::Advanced)
            .Refreshes()
            .Locked(H265)
            .Legacy("AMF.H264.VBVBuffer")
            .Items({Text("Utility.Automatic", 0), Text("Utility.Manual", 1)}),
        Row("VBVBuffer.Strictness", K::Float)
            .Slider(0, 100, 0.1)
            .Default(50)
            .Locked(H265)
            .Legacy("AMF.H264.VBVBuffer.Strictness"),
        Row("VBVBuffer.Size", K::Integer)
            .Property(P::VBVBufferSize, AMF_H264_VBV_BUFFER_SIZE, AMF_H265_VBV_BUFFER_SIZE)
            .Slider(1, BitrateLimit)
            .Default(3500)
            .Locked(H265)
            .Legacy("AMF.H264.VBVBuffer.Size")
            .Log(G::VideoBufferingVerifier, "      Buffer Size: %s bits"),
        Row("VBVBuffer.InitialFullness", K::Float)
            .Property(P::InitialVBVBufferFullness, AMF_H264_INITIAL_VBV_BUFFER_FULLNESS,
                      AMF_H265_INITIAL_VBV_BUFFER_FULLNESS)
            .Slider(0, 100, 1.5625)
            .Default(100)
            .Level(L::Expert)
            .Locked(H265)
            .Legacy("AMF.H264.VBVBuffer.Fullness")
            .Log(G::VideoBufferingVerifier, "      Initial Fullness: %s %%",
                 [](Encoder &e) {
                     // The getter's fullness is scaled by 100 and rounded, so 0.5 logs as "50".
                     // The setting's step of 1.5625 divides 0–100 into 64 steps.
                     return Number(std::llround(e.GetInitialVBVBufferFullness() * 100.0));
                 }),
        Runtime(P::MaximumAccessUnitSize, K::Integer, AMF_H264_MAX_AU_SIZE, AMF_H265_MAX_AU_SIZE)
            .Log(G::AccessUnit, "    Max. Access Unit Size: %s"),
        Row("Interval.Keyframe", K::Float)
            .Range(0, 100, 0.001)
            .Default(2)
            .Level(L::Basic)
            .Locked(H265)
            .Legacy("AMF.H264.KeyframeInterval")
            .Renamed("KeyframeInterval", Version2_0)
            .Presets({Raise(2), Raise(2), Raise(2), Raise(2), Fix(2), Fix(2)}),
        Row("Period.IDR.H264", K::Integer)
            .Only(H264)
            .Property(P::IDRPeriod, AMF_H264_IDR_PERIOD, nullptr)
            .Range(0, 1000)
            .Default(0)
            .Level(L::Master)
            .Legacy("AMF.H264.IDRPeriod")
            .Renamed("H264.IDRPeriod", Version2_0)
            .LogFor(H264, G::Periods, "      IDR: %s Frames",
                    [](Encoder &e) { return Periods(e.GetIDRPeriod()); }),
        Row("Period.IDR.H265", K::Integer)
            .Only(H265)
            .Property(P::IDRPeriod, nullptr, AMF_H265_NUM_GOPS_PER_IDR)
            .Range(0, 1000)
            .Default(0)
            .Level(L::Master)
            .Locked(H265)
            .Renamed("H265.IDRPeriod", Version2_0)
            .LogFor(H265, G::Periods, "      IDR: %s GOPs",
                    [](Encoder &e) { return Periods(e.GetIDRPeriod()); }),
        Row("Interval.IFrame", K::Float).Range(0, 100, 0.001).Default(0).Level(L::Master),
        Row("Period.IFrame", K::Integer)
            .Range(0, 1000)
            .Default(0)
            .Level(L::Master)
            .Log(G::Periods, "      I: %s Frames",
                 [](Encoder &e) { return Periods(e.GetIFramePeriod()); }),
        Row("Interval.PFrame", K::Float).Range(0, 100, 0.001).Default(0).Level(L::Master),
        Row("Period.PFrame", K::Integer)
            .Range(0, 1000)
            .Default(0)
            .Level(L::Master)
            .Log(G::Periods, "      P: %s Frames",
                 [](Encoder &e) { return Periods(e.GetPFramePeriod()); }),
        Row("Interval.BFrame", K::Float).Only(H264).Range(0, 100, 0.001).Default(0),
        // Logged for both codecs.
        Row("Period.BFrame", K::Integer)
            .Only(H264)
            .Range(0, 1000)
            .Default(0)
            .Log(G::Periods, "      B: %s Frames",
                 [](Encoder &e) { return Periods(e.GetBFramePeriod()); }),
        Runtime(P::HeaderInsertionSpacing, K::Integer, AMF_H264_HEADER_INSERTION_SPACING, nullptr)
            .LogFor(H264, G::GroupOfPictures, "    Header Insertion Spacing: %s"),
        Runtime(P::HeaderInsertionMode, K::Integer, nullptr, AMF_H265_HEADER_INSERTION_MODE),
        Row("BFrame.Pattern", K::Integer)
            .Only(H264)
            .Property(P::BFramePattern, AMF_H264_B_PICTURES_PATTERN, nullptr)
            .Slider(0, 3)
            .Default(0)
            .Level(L::Advanced)
            .Refreshes()
            .Locked(H264)
            .Legacy("AMF.H264.BFrame.Pattern")
            .Presets({Keep, Keep, Keep, Fix(0), Keep, Keep})
            .LogFor(H264, G::BFrames, "      Pattern: %s"),
        Row("BFrame.Reference", K::Switch)
            .Only(H264)
            .Property(P::BFrameReference, AMF_H264_B_REFERENCE_ENABLE, nullptr)
            .Default(0)
            .Level(L::Advanced)
            .Refreshes()
            .Locked(H264)
            .Legacy("AMF.H264.BFrame.Reference")
            .LogFor(H264, G::BFrameReference, "      Reference: %s"),
        Row("BFrame.ReferenceDeltaQP", K::Integer)
            .Only(H264)
            .Property(P::BFrameReferenceDeltaQP, AMF_H264_REFERENCE_B_DELTA_QP, nullptr)
            .Slider(-10, 10)
            .Default(2)
            .Level(L::Advanced)
            .Legacy("AMF.H264.BFrame.DeltaQP")
            .LogFor(H264, G::BFrameReference, "      Reference Delta QP: %s"),
        Row("BFrame.DeltaQP", K::Integer)
            .Only(H264)
            .Property(P::BFrameDeltaQP, AMF_H264_B_PICTURES_DELTA_QP, nullptr)
            .Slider(-10, 10)
            .Default(4)
            .Level(L::Advanced)
            .Legacy("AMF.H264.BFrame.DeltaQP")
            .LogFor(H264, G::BFrames, "      Delta QP: %s"),
        Row("GOP.Type", K::Enumeration)
            .Only(H265)
            .Property(P::GOPType, nullptr, AMF_H265_GOP_TYPE)
            .ModeWording()
            .Values({}, {{int64_t(H265GOPType::Fixed), AMF_H265_GOP_TYPE_FIXED},
                         {int64_t(H265GOPType::Variable), AMF_H265_GOP_TYPE_VARIABLE}})
            .Default(0)
            .Level(L::Expert)
            .Refreshes()
            .Locked(H265)
            .Items({Text("GOP.Type.Fixed", 0), Text("GOP.Type.Variable", 1)})
            .LogFor(H265, G::GroupOfPictures, "      Type: %s",
                    [](Encoder &e) -> std::string {
                        // Read and cast the same way as the tier, then named.
                        return GOPTypeToString(H265GOPType(e.GetEnumeration(P::GOPType, Member)));
                    }),
        Row("GOP.Size", K::Integer)
            .Only(H265)
            .Property(P::GOPSize, nullptr, AMF_H265_GOP_SIZE)
            .Range(1, 1000)
            .Default(60)
            .Locked(H265)
            .LogFor(H265, G::GroupOfPictures, "      Size: %s"),
        Row("GOP.Size.Minimum", K::Integer)
            .Only(H265)
            .Property(P::GOPSizeMinimum, nullptr, AMF_H265_GOP_SIZE_MIN)
            .Range(1, 1000)
            .Default(1)
            .Locked(H265)
            .LogFor(
                H265, G::GroupOfPictures, "      Size Range: %s",
                [](Encoder &e) { return NumberRange(e, P::GOPSizeMinimum, P::GOPSizeMaximum); }),
        Row("GOP.Size.Maximum", K::Integer)
            .Only(H265)
            .Property(P::GOPSizeMaximum, nullptr, AMF_H265_GOP_SIZE_MAX)
            .Range(1, 1000)
            .Default(16)
            .Locked(H265),
        Runtime(P::GOPAlignment, K::Switch, AMF_H264_ENABLE_GOP_ALIGNMENT,
                AMF_H265_ENABLE_GOP_ALIGNMENT)
            .Log(G::GroupOfPictures, "    GOP Alignment: %s", "      Alignment: %s"),
        Row("DeblockingFilter", K::Switch)
            .Property(P::DeblockingFilter, AMF_H264_DEBLOCKING_FILTER, AMF_H265_DEBLOCKING_FILTER)
            .Default(1, 0)
            .Level(L::Expert)
            .Locked(H265)
            .Legacy("AMF.H264.DeblockingFilter")
            .Log(G::Filters, "    Deblocking Filter: %s"),
        // Bit 0 half-pixel, bit 1 quarter-pixel.
        Row("MotionEstimation", K::Enumeration)
            .Default(3)
            .Level(L::Expert)
            .Locked(H265)
            .Legacy("AMF.H264.MotionEstimation")
            .Items({Text("Utility.Switch.Disabled", 0), Text("MotionEstimation.Half", 1),
                    Text("MotionEstimation.Quarter", 2), Text("MotionEstimation.Full", 3)})
            .Presets({Fix(3), Fix(3), Fix(3), Fix(3), Fix(3), Fix(3)})
            .Log(G::Filters, "    Motion Estimation: %s", MotionEstimation),
        Runtime(P::HalfPixel, K::Switch, AMF_H264_MOTION_HALF_PIXEL, AMF_H265_MOTION_HALF_PIXEL)
            .ModeWording(),
        Runtime(P::QuarterPixel, K::Switch, AMF_H264_MOTION_QUARTER_PIXEL,
                AMF_H265_MOTION_QUARTER_PIXEL)
            .ModeWording(),
        Row("Video.API", K::Text)
            .Level(L::Advanced)
            .Refreshes()
            .Locked(Both)
            .Legacy("AMF.H264.VideoAPI")
            .Log(G::Backend, "    Video API: %s",
                 [](Encoder &e) { return e.GetVideoAPI()->GetName(); }),
        // The adapters are listed when the view is brought up to date; the
        // id is stored as one 64-bit number: low half, high half.
        Row("Video.Adapter", K::Enumeration)
            .Default(0)
            .Level(L::Advanced)
            .Refreshes()
            .Locked(Both)
            .Legacy("AMF.H264.VideoAdapter")
            .Log(G::Backend, "    Video Adapter: %s",
                 [](Encoder &e) { return e.GetVideoAdapter().Name; }),
        Row(nullptr, K::Structure)
            .Hidden()
            .Log(G::Backend, "    OpenCL: %s",
                 [](Encoder &e) -> std::string {
                     // A row with no key and no property, hidden, that exists only for this log
                     // line.
                     return e.IsOpenCLAvailable() ? "Supported" : "Not Supported";
                 }),
        Row("OpenCL.Transfer", K::Switch)
            .Default(0)
            .Level(L::Advanced)
            .Locked(Both)
            .Legacy("AMF.H264.OpenCL")
            .Log(G::Backend, "      Transfer: %s",
                 [](Encoder &e) { return SwitchText(e.IsOpenCLSubmission()); }),
        Row("OpenCL.Conversion", K::Switch)
            .Default(0)
            .Level(L::Advanced)
            .Locked(Both)
            .Legacy("AMF.H264.OpenCL")
            .Log(G::Backend, "      Conversion: %s",
                 [](Encoder &e) { return SwitchText(e.IsOpenCLConversion()); }),
        Row("MultiThreading", K::Switch)
            .Default(0)
            .Level(L::Expert)
            .Locked(Both)
            .Log(G::Backend, "    Multi-Threading: %s",
                 [](Encoder &e) { return SwitchText(e.IsMultiThreaded()); }),
        Row("QueueSize", K::Integer)
            .Slider(1, 32)
            .Default(8)
            .Level(L::Expert)
            .Locked(Both)
            .Log(G::Backend, "    Queue Size: %s",
                 [](Encoder &e) { return Number(int64_t(e.GetQueueSize())); }),
        Row("View", K::Enumeration)
            .Default(0)
            .Level(L::Basic)
            .Refreshes()
            .Legacy("AMF.H264.View")
            .Items({Text("View.Basic", 0), Text("View.Advanced", 1), Text("View.Expert", 2),
                    Text("View.Master", 3)}),
        Row("Debug", K::Boolean).Default(0).Level(L::Basic).Locked(Both).Legacy("AMF.H264.Debug"),

        Row(nullptr, K::Structure)
            .Hidden()
            .Log(G::Frame, "    Format: %s",
                 [](Encoder &e) {
                     // The line joins format, space and range, for example "NV12 709 Partial".
                     return std::string(ColorFormatToString(e.GetColorFormat())) + " " +
                            ColorSpaceToString(e.GetColorSpace()) + " " +
                            (e.IsFullRangeColor() ? "Full" : "Partial");
                 }),
        Runtime(P::FrameSize, K::Structure, AMF_H264_FRAME_SIZE, AMF_H265_FRAME_SIZE)
            .Log(G::Frame, "    Resolution: %s",
                 [](Encoder &e) {
                     const Size size = e.GetResolution();
                     // A resolution of 1920 by 1080 logs as "1920x1080".
                     return Number(size.first) + "x" + Number(size.second);
                 }),
        Runtime(P::FrameRate, K::Structure, AMF_H264_FRAME_RATE, AMF_H265_FRAME_RATE)
            .Log(G::Frame, "    Frame Rate: %s",
                 [](Encoder &e) {
                     const Rate rate = e.GetFrameRate();
                     // A rate of 30000 and 1001 logs as "30000/1001".
                     return Number(rate.first) + "/" + Number(rate.second);
                 }),
        // Its setting was carried over from the 1.4.3 versions, but nothing
        // has used it since.
        Row("AspectRatio", K::Structure)
            .Hidden()
            .Property(P::AspectRatio, AMF_H264_ASPECT_RATIO, AMF_H265_ASPECT_RATIO)
            .Legacy("AMF.H264.AspectRatio")
            .Log(G::Frame, "    Aspect Ratio: %s",
                 [](Encoder &e) {
                     const Ratio ratio = e.GetAspectRatio();
                     // A ratio of 16 and 9 logs as "16:9".
                     return Number(ratio.first) + ":" + Number(ratio.second);
                 }),
        Runtime(P::FullRangeColor, K::Switch, AMF_H264_FULL_RANGE_COLOR, AMF_H265_NOMINAL_RANGE),
        Runtime(P::IntraRefreshMacroblocksPerSlot, K::Integer,
                AMF_H264_INTRA_REFRESH_NUM_MBS_PER_SLOT, nullptr)
            .LogFor(H264, G::IntraRefresh, "    Number of Macroblocks Per Slot: %s"),
        Runtime(P::IntraRefreshStripes, K::Integer, AMF_H264_INTRA_REFRESH_NUM_OF_STRIPES, nullptr)
            .LogFor(H264, G::IntraRefresh, "    Number of Stripes: %s"),
        Runtime(P::InputQueueSize, K::Integer, nullptr, AMF_H265_INPUT_QUEUE_SIZE)
            .ModeWording()
            .LogFor(H265, G::Experimental, "    Input Queue: %s"),
        Runtime(P::ExtraData, K::Structure, AMF_H264_EXTRADATA, AMF_H265_EXTRADATA),

        // The settings view's bookkeeping.
        Unshown("lastRateControlMethod", K::Integer, -1),
        Unshown("lastVBVBuffer", K::Integer, -1),
        Unshown("lastBFrame.Pattern", K::Integer, -1).Only(H264),
        Unshown("lastBFrame.Reference", K::Integer, -1).Only(H264),
        Unshown("lastVideo.API", K::Text, 0),
        Unshown("lastVideo.Adapter", K::Integer, 0),
        Unshown("lastView", K::Integer, -1),
        Unshown("Version", K::Integer, 1),
        // libobs's common encoder keys: taken over once, then removed.
        Unshown("keyint_sec", K::Integer, 0),
        Unshown("rate_control", K::Text, 0),
        Unshown("profile", K::Text, 0),
        Unshown("preset", K::Text, 0),
    };
    // Row adds no data members, so slicing each row down to ParameterEntry keeps every column.
    return std::vector<ParameterEntry>(rows.begin(), rows.end());
}

} // namespace

int64_t EnumMapping::ToComponent(int64_t ours) const
{
    // Linear search in which the first matching entry wins; a value with no entry throws.
    for (const EnumEntry &entry : entries)
        if (entry.ours == ours)
            return entry.component;
    throw std::runtime_error("Invalid Parameter");
}

std::optional<int64_t> EnumMapping::TryFromComponent(int64_t component) const
{
    // The reverse direction: the first entry with that component value wins. If two plugin values
    // share one runtime value, the earlier one comes back.
    for (const EnumEntry &entry : entries)
        if (entry.component == component)
            return entry.ours;
    return std::nullopt;
}

int64_t EnumMapping::FromComponent(int64_t component) const
{
    // The test asks whether the optional holds a value, so a mapped value of 0 is returned, not
    // treated as missing.
    if (const std::optional<int64_t> ours = TryFromComponent(component))
        return *ours;
    throw std::runtime_error("Invalid Parameter");
}

bool HoldsFor(Codecs codecs, Codec codec)
{
    // Only HEVC tests the H265 bit; AVC and SVC both test the H264 bit.
    return (uint8_t(codecs) &
            (codec == Codec::HEVC ? uint8_t(Codecs::H265) : uint8_t(Codecs::H264))) != 0;
}

const std::vector<ParameterEntry> &ParameterTable()
{
    // Built on the first call under C++'s once-only initialisation of local statics. The table
    // never changes afterwards, so pointers returned by the finders stay valid.
    static const std::vector<ParameterEntry> table = BuildTable();
    return table;
}

const ParameterEntry *FindSetting(Codec codec, const char *key)
{
    // Linear scan that skips rows without a key and rows whose mask excludes the codec; the first
    // match wins. key itself must not be null, since it goes straight to strcmp.
    for (const ParameterEntry &entry : ParameterTable())
        if (entry.key && HoldsFor(entry.codecs, codec) && std::strcmp(entry.key, key) == 0)
            return &entry;
    return nullptr;
}

const ParameterEntry *FindProperty(Codec codec, Parameter id)
{
    // Looked up on every parameter access: an index per codec, made once.
    static const auto index = [] {
        // For each property slot, a list indexed by Parameter id that points at the last row
        // naming a property in that slot. Ids with no such row hold null.
        std::vector<const ParameterEntry *> byId[2];
        for (const ParameterEntry &entry : ParameterTable())
            for (int codecIndex : {0, 1})
                if (entry.property[codecIndex]) {
                    auto &list = byId[codecIndex];
                    // The list grows to id + 1 entries, filling the new places with null.
                    if (list.size() <= size_t(entry.id))
                        list.resize(size_t(entry.id) + 1, nullptr);
                    list[size_t(entry.id)] = &entry;
                }
        // The two lists are copied into a vector, and index keeps them for the process.
        return std::vector<std::vector<const ParameterEntry *>>{byId[0], byId[1]};
    }();
    const auto &list = index[CodecIndex(codec)];
    // Ids past the end of the list give null, just like ids with no row.
    return size_t(id) < list.size() ? list[size_t(id)] : nullptr;
}

// Gives the heading lines for a log group, outermost first. H.265's QP groups get a third level,
// "Ranges:" or "Fixed:", which is why its QP lines sit two spaces deeper ("        I-Frame"
// against "      I-Frame"). H.265's GOP lines likewise sit under "GOP:", where alignment logs as "
// Alignment" instead of H.264's "    GOP Alignment".
std::vector<const char *> LogHeadings(LogGroup group, Codec codec)
{
    const bool h265 = codec == Codec::HEVC;
    switch (group) {
    case LogGroup::Backend:
        return {"  Backend:"};
    case LogGroup::Frame:
        return {"  Frame:"};
    case LogGroup::Static:
        return {"  Static:"};
    case LogGroup::RateControl:
    // The access unit line shares the Rate Control heading with the method and pre-pass lines.
    case LogGroup::AccessUnit:
        return {"  Rate Control:"};
    case LogGroup::QPRanges:
        if (h265)
            return {"  Rate Control:", "    QP:", "      Ranges:"};
        return {"  Rate Control:", "    QP:"};
    case LogGroup::QPFixed:
        if (h265)
            return {"  Rate Control:", "    QP:", "      Fixed:"};
        return {"  Rate Control:", "    QP:"};
    case LogGroup::Bitrate:
        return {"  Rate Control:", "    Bitrate:"};
    case LogGroup::Flags:
        return {"  Rate Control:", "    Flags:"};
    case LogGroup::VideoBufferingVerifier:
        return {"  Rate Control:", "    Video Buffering Verfier:"};
    case LogGroup::Periods:
        return {"  Picture Control:", "    Period:"};
    case LogGroup::GroupOfPictures:
        if (h265)
            return {"  Picture Control:", "    GOP:"};
        return {"  Picture Control:"};
    case LogGroup::Filters:
        return {"  Picture Control:"};
    case LogGroup::BFrames:
    case LogGroup::BFrameReference:
        return {"  Picture Control:", "    B-Frames:"};
    case LogGroup::IntraRefresh:
        return {"  Intra-Refresh:"};
    case LogGroup::Experimental:
        return {"  Experimental:"};
    }
    // A value not listed in the switch gets no headings.
    return {};
}

std::string SwitchText(bool value) { return value ? "Enabled" : "Disabled"; }

} // namespace AMD
} // namespace Plugin
