#include "encoders/encoder.h"

#include "base/pluginlog.h"
#include "encoders/codecproperties.h"
#include "encoders/profilelevels.h"
#include "encoders/vbvstrictness.h"

#include <cmath>
#include <stdexcept>
#include <tuple>

namespace Plugin {
namespace AMD {

namespace {

const char *SwitchText(bool value)
{
    return value ? "Enabled" : "Disabled";
}

template <class T> std::vector<T> ConvertedList(const std::vector<int64_t> &values,
                                                const EnumMapping &mapping)
{
    // Values we have no name for are left out.
    std::vector<T> list;
    for (int64_t value : values)
        if (const std::optional<int64_t> ours = mapping.TryFromComponent(value))
            list.push_back(T(*ours));
    return list;
}

template <class T> std::pair<T, T> RangeAs(const std::pair<amf::AMFVariant, amf::AMFVariant> &range)
{
    return {T(range.first.ToInt64()), T(range.second.ToInt64())};
}

} // namespace

// ---- Access to the component's parameters -----------------------------

void Encoder::NotForThisCodec(const char *member) const
{
    throw std::logic_error(Describe("<%s> Not available for %s.", member, CodecToString(codec)));
}

const CodecProperties &Encoder::Properties(const char *member) const
{
    if (!properties || !encoder)
        NotForThisCodec(member);
    return *properties;
}

const amf::AMFPropertyInfo &Encoder::PropertyInfo(const wchar_t *name, const char *member) const
{
    const CodecProperties &codecProperties = Properties(member);
    const amf::AMFPropertyInfo *info = nullptr;
    amf::AMF_RESULT res = encoder->GetPropertyInfo(name, &info);
    if (res == amf::AMF_OK && !info)
        res = amf::AMF_NOT_FOUND;
    if (res != amf::AMF_OK)
        throw std::runtime_error(Format(
            "%s<Id: %llu> <%s::%s> Querying capabilities failed, error %s (code %d)",
            codecProperties.messageTag, static_cast<unsigned long long>(id),
            codecProperties.className, member, ResultText(res).c_str(), res));
    return *info;
}

std::vector<int64_t> Encoder::EnumerationValues(const wchar_t *name, const char *member) const
{
    std::vector<int64_t> values;
    const amf::AMFPropertyInfo &info = PropertyInfo(name, member);
    for (const amf::AMFEnumDescriptionEntry *entry = info.enumDescription; entry && entry->name;
         ++entry)
        values.push_back(entry->value);
    return values;
}

std::pair<amf::AMFVariant, amf::AMFVariant> Encoder::PropertyRange(const wchar_t *name,
                                                                   const char *member) const
{
    const amf::AMFPropertyInfo &info = PropertyInfo(name, member);
    return {info.minValue, info.maxValue};
}

void Encoder::SetParameter(const wchar_t *name, const amf::AMFVariant &value, const char *member,
                           const std::string &valueText, bool modeWording)
{
    const CodecProperties &codecProperties = Properties(member);
    const amf::AMF_RESULT res = encoder->SetProperty(name, value);
    if (res != amf::AMF_OK)
        throw std::runtime_error(Format(
            "%s<Id: %llu> <%s::%s> Failed to set %sto %s, error %s (code %d)",
            codecProperties.messageTag, static_cast<unsigned long long>(id),
            codecProperties.className, member, modeWording ? "mode " : "", valueText.c_str(),
            ResultText(res).c_str(), res));
}

void Encoder::SetSwitch(const wchar_t *name, bool value, const char *member)
{
    SetParameter(name, amf::AMFVariant(value), member, SwitchText(value));
}

amf::AMFVariant Encoder::GetParameter(const wchar_t *name, const char *member) const
{
    const CodecProperties &codecProperties = Properties(member ? member : "GetParameter");
    amf::AMFVariant value;
    const amf::AMF_RESULT res = encoder->GetProperty(name, &value);
    if (res == amf::AMF_OK)
        return value;
    if (!member)
        throw std::runtime_error(Format("%s<Id: %llu> Unable to retrieve value, error %s (code %d)",
                                        codecProperties.messageTag,
                                        static_cast<unsigned long long>(id),
                                        ResultText(res).c_str(), res));
    throw std::runtime_error(Format(
        "%s<Id: %llu> <%s::%s> Failed to retrieve value, error %s (code %d)",
        codecProperties.messageTag, static_cast<unsigned long long>(id),
        codecProperties.className, member, ResultText(res).c_str(), res));
}

void Encoder::LogParameter(const char *format, ...) const
{
    va_list args;
    va_start(args, format);
    const std::string text = FormatV(format, args);
    va_end(args);
    blog(LOG_INFO, "[AMF] %s<Id: %llu> %s", properties ? properties->logTag : "",
         static_cast<unsigned long long>(id), text.c_str());
}

// ---- Parameters shared by the codecs ----------------------------------

std::vector<Usage> Encoder::CapsUsage()
{
    const CodecProperties &p = Properties(__func__);
    return ConvertedList<Usage>(EnumerationValues(p.usage, __func__),
                                p.usages);
}

void Encoder::SetUsage(Usage v)
{
    const CodecProperties &p = Properties(__func__);
    SetParameter(p.usage, p.usages.ToComponent(int64_t(v)), __func__,
                 UsageToString(v));
}

Usage Encoder::GetUsage()
{
    const CodecProperties &p = Properties(__func__);
    return Usage(p.usages.FromComponent(
        GetParameter(p.usage, __func__).ToInt64()));
}

std::vector<QualityPreset> Encoder::CapsQualityPreset()
{
    const CodecProperties &p = Properties(__func__);
    return ConvertedList<QualityPreset>(
        EnumerationValues(p.qualityPreset, __func__),
        p.qualityPresets);
}

void Encoder::SetQualityPreset(QualityPreset v)
{
    const CodecProperties &p = Properties(__func__);
    SetParameter(p.qualityPreset,
                 p.qualityPresets.ToComponent(int64_t(v)), __func__,
                 QualityPresetToString(v));
}

QualityPreset Encoder::GetQualityPreset()
{
    const CodecProperties &p = Properties(__func__);
    return QualityPreset(p.qualityPresets.FromComponent(
        GetParameter(p.qualityPreset, __func__).ToInt64()));
}

std::pair<Size, Size> Encoder::CapsResolution()
{
    const auto range = PropertyRange(Properties(__func__).frameSize, __func__);
    const amf::AMFSize minimum = range.first.ToSize(), maximum = range.second.ToSize();
    return {{uint32_t(minimum.width), uint32_t(minimum.height)},
            {uint32_t(maximum.width), uint32_t(maximum.height)}};
}

void Encoder::SetResolution(Size v)
{
    SetParameter(Properties(__func__).frameSize,
                 amf::AMFConstructSize(int32_t(v.first), int32_t(v.second)), __func__,
                 Format("%ldx%ld", long(v.first), long(v.second)));
    width = v.first;
    height = v.second;
}

Size Encoder::GetResolution()
{
    const amf::AMFSize size = GetParameter(Properties(__func__).frameSize, __func__).ToSize();
    return {uint32_t(size.width), uint32_t(size.height)};
}

void Encoder::SetAspectRatio(Ratio v)
{
    SetParameter(Properties(__func__).aspectRatio, amf::AMFConstructRatio(v.first, v.second),
                 __func__, Format("%ld:%ld", long(v.first), long(v.second)));
}

Ratio Encoder::GetAspectRatio()
{
    const amf::AMFRatio ratio = GetParameter(Properties(__func__).aspectRatio, __func__).ToRatio();
    return {ratio.num, ratio.den};
}

void Encoder::SetFrameRate(Rate v)
{
    SetParameter(Properties(__func__).frameRate, amf::AMFConstructRate(v.first, v.second),
                 __func__, Format("%ld/%ld", long(v.first), long(v.second)));
    fpsNumerator = v.first;
    fpsDenominator = v.second;
    UpdateFrameTiming();
}

Rate Encoder::GetFrameRate()
{
    const amf::AMFRate rate = GetParameter(Properties(__func__).frameRate, nullptr).ToRate();
    return {rate.num, rate.den};
}

std::vector<Profile> Encoder::CapsProfile()
{
    const CodecProperties &p = Properties(__func__);
    return ConvertedList<Profile>(EnumerationValues(p.profile, __func__),
                                  p.profiles);
}

void Encoder::SetProfile(Profile v)
{
    const CodecProperties &p = Properties(__func__);
    SetParameter(p.profile, p.profiles.ToComponent(int64_t(v)),
                 __func__, ProfileToString(v));
}

Profile Encoder::GetProfile()
{
    const CodecProperties &p = Properties(__func__);
    return Profile(p.profiles.FromComponent(
        GetParameter(p.profile, __func__).ToInt64()));
}

std::vector<ProfileLevel> Encoder::CapsProfileLevel()
{
    std::vector<ProfileLevel> levels;
    for (int64_t value : EnumerationValues(Properties(__func__).profileLevel, __func__))
        if (value > 0 && value < 255)
            levels.push_back(ProfileLevel(value));
    return levels;
}

void Encoder::SetProfileLevel(ProfileLevel v, Size resolution, Rate frameRate)
{
    static const char *member = "SetProfileLevel";
    ProfileLevel level = v;
    if (level == ProfileLevel::Automatic)
        level = AutomaticProfileLevel(codec, resolution, frameRate);
    level = ListedProfileLevel(level, CapsProfileLevel());
    SetParameter(Properties(member).profileLevel, int64_t(level), member,
                 Format("%ld", long(level)));
}

void Encoder::SetProfileLevel(ProfileLevel v)
{
    SetProfileLevel(v, {width, height}, {fpsNumerator, fpsDenominator});
}

ProfileLevel Encoder::GetProfileLevel()
{
    return ProfileLevel(GetParameter(Properties(__func__).profileLevel, __func__).ToInt64());
}

std::vector<CodingType> Encoder::CapsCodingType()
{
    const CodecProperties &p = Properties(__func__);
    return ConvertedList<CodingType>(EnumerationValues(p.codingType, __func__),
                                     p.codingTypes);
}

void Encoder::SetCodingType(CodingType v)
{
    const CodecProperties &p = Properties(__func__);
    SetParameter(p.codingType, p.codingTypes.ToComponent(int64_t(v)),
                 __func__, CodingTypeToString(v));
}

CodingType Encoder::GetCodingType()
{
    const CodecProperties &p = Properties(__func__);
    return CodingType(p.codingTypes.FromComponent(
        GetParameter(p.codingType, nullptr).ToInt64()));
}

std::pair<uint64_t, uint64_t> Encoder::CapsMaximumReferenceFrames()
{
    return RangeAs<uint64_t>(PropertyRange(Properties(__func__).maximumReferenceFrames, __func__));
}

void Encoder::SetMaximumReferenceFrames(uint64_t v)
{
    SetParameter(Properties(__func__).maximumReferenceFrames, v, __func__,
                 Format("%lld", static_cast<long long>(v)));
}

uint64_t Encoder::GetMaximumReferenceFrames()
{
    return uint64_t(GetParameter(Properties(__func__).maximumReferenceFrames, __func__).ToInt64());
}

std::pair<uint64_t, uint64_t> Encoder::CapsMaximumLongTermReferenceFrames()
{
    return RangeAs<uint64_t>(
        PropertyRange(Properties(__func__).maximumLongTermReferenceFrames, __func__));
}

void Encoder::SetMaximumLongTermReferenceFrames(uint64_t v)
{
    SetParameter(Properties(__func__).maximumLongTermReferenceFrames, v, __func__,
                 Format("%lld", static_cast<long long>(v)));
}

uint64_t Encoder::GetMaximumLongTermReferenceFrames()
{
    return uint64_t(
        GetParameter(Properties(__func__).maximumLongTermReferenceFrames, __func__).ToInt64());
}

std::vector<RateControlMethod> Encoder::CapsRateControlMethod()
{
    const CodecProperties &p = Properties(__func__);
    return ConvertedList<RateControlMethod>(
        EnumerationValues(p.rateControlMethod, __func__),
        p.rateControlMethods);
}

void Encoder::SetRateControlMethod(RateControlMethod v)
{
    const CodecProperties &p = Properties(__func__);
    SetParameter(p.rateControlMethod,
                 p.rateControlMethods.ToComponent(int64_t(v)), __func__,
                 RateControlMethodToString(v));
}

RateControlMethod Encoder::GetRateControlMethod()
{
    const CodecProperties &p = Properties(__func__);
    return RateControlMethod(p.rateControlMethods.FromComponent(
        GetParameter(p.rateControlMethod, __func__).ToInt64()));
}

std::vector<PrePassMode> Encoder::CapsPrePassMode()
{
    const CodecProperties &p = Properties(__func__);
    return ConvertedList<PrePassMode>(
        EnumerationValues(p.prePassMode, __func__), p.prePassModes);
}

void Encoder::SetPrePassMode(PrePassMode v)
{
    const CodecProperties &p = Properties(__func__);
    SetParameter(p.prePassMode,
                 p.prePassModes.ToComponent(int64_t(v)), __func__,
                 PrePassModeToString(v));
}

PrePassMode Encoder::GetPrePassMode()
{
    const CodecProperties &p = Properties(__func__);
    return PrePassMode(p.prePassModes.FromComponent(
        GetParameter(p.prePassMode, nullptr).ToInt64()));
}

void Encoder::SetVarianceBasedAdaptiveQuantizationEnabled(bool v)
{
    SetSwitch(Properties(__func__).varianceBasedAdaptiveQuantization, v, __func__);
}

bool Encoder::IsVarianceBasedAdaptiveQuantizationEnabled()
{
    return GetParameter(Properties(__func__).varianceBasedAdaptiveQuantization, __func__).ToBool();
}

void Encoder::SetFrameSkippingEnabled(bool v)
{
    SetSwitch(Properties(__func__).frameSkipping, v, __func__);
}

bool Encoder::IsFrameSkippingEnabled()
{
    return GetParameter(Properties(__func__).frameSkipping, __func__).ToBool();
}

void Encoder::SetFrameSkippingPeriod(uint32_t period)
{
    skipPeriod = period;
}

uint32_t Encoder::GetFrameSkippingPeriod()
{
    return skipPeriod;
}

void Encoder::SetFrameSkippingBehaviour(bool keepsNth)
{
    skipKeepsNth = keepsNth;
}

bool Encoder::GetFrameSkippingBehaviour()
{
    return skipKeepsNth;
}

void Encoder::SetEnforceHRDEnabled(bool v)
{
    SetSwitch(Properties(__func__).enforceHRD, v, __func__);
}

bool Encoder::IsEnforceHRDEnabled()
{
    return GetParameter(Properties(__func__).enforceHRD, __func__).ToBool();
}

void Encoder::SetFillerDataEnabled(bool v)
{
    SetSwitch(Properties(__func__).fillerData, v, __func__);
}

bool Encoder::IsFillerDataEnabled()
{
    return GetParameter(Properties(__func__).fillerData, __func__).ToBool();
}

std::pair<uint64_t, uint64_t> Encoder::CapsTargetBitrate()
{
    return RangeAs<uint64_t>(PropertyRange(Properties(__func__).targetBitrate, __func__));
}

void Encoder::SetTargetBitrate(uint64_t v)
{
    SetParameter(Properties(__func__).targetBitrate, v, __func__,
                 Format("%lld", static_cast<long long>(v)));
}

uint64_t Encoder::GetTargetBitrate()
{
    return uint64_t(GetParameter(Properties(__func__).targetBitrate, __func__).ToInt64());
}

std::pair<uint64_t, uint64_t> Encoder::CapsPeakBitrate()
{
    return RangeAs<uint64_t>(PropertyRange(Properties(__func__).peakBitrate, __func__));
}

void Encoder::SetPeakBitrate(uint64_t v)
{
    SetParameter(Properties(__func__).peakBitrate, v, __func__,
                 Format("%lld", static_cast<long long>(v)));
}

uint64_t Encoder::GetPeakBitrate()
{
    return uint64_t(GetParameter(Properties(__func__).peakBitrate, __func__).ToInt64());
}

std::pair<uint8_t, uint8_t> Encoder::CapsIFrameQP()
{
    return RangeAs<uint8_t>(PropertyRange(Properties(__func__).iFrameQP, __func__));
}

void Encoder::SetIFrameQP(uint8_t v)
{
    SetParameter(Properties(__func__).iFrameQP, int(v), __func__, Format("%d", int(v)));
}

uint8_t Encoder::GetIFrameQP()
{
    return uint8_t(GetParameter(Properties(__func__).iFrameQP, __func__).ToInt64());
}

std::pair<uint8_t, uint8_t> Encoder::CapsPFrameQP()
{
    return RangeAs<uint8_t>(PropertyRange(Properties(__func__).pFrameQP, __func__));
}

void Encoder::SetPFrameQP(uint8_t v)
{
    SetParameter(Properties(__func__).pFrameQP, int(v), __func__, Format("%d", int(v)));
}

uint8_t Encoder::GetPFrameQP()
{
    return uint8_t(GetParameter(Properties(__func__).pFrameQP, __func__).ToInt64());
}

void Encoder::SetMaximumAccessUnitSize(uint32_t v)
{
    SetParameter(Properties(__func__).maximumAccessUnitSize, v, __func__, Format("%ld", long(v)));
}

uint32_t Encoder::GetMaximumAccessUnitSize()
{
    return uint32_t(GetParameter(Properties(__func__).maximumAccessUnitSize, __func__).ToInt64());
}

std::pair<uint64_t, uint64_t> Encoder::CapsVBVBufferSize()
{
    return RangeAs<uint64_t>(PropertyRange(Properties(__func__).vbvBufferSize, __func__));
}

void Encoder::SetVBVBufferSize(uint64_t v)
{
    SetParameter(Properties(__func__).vbvBufferSize, v, __func__,
                 Format("%lld", static_cast<long long>(v)));
}

uint64_t Encoder::GetVBVBufferSize()
{
    return uint64_t(GetParameter(Properties(__func__).vbvBufferSize, __func__).ToInt64());
}

void Encoder::SetVBVBufferInitialFullness(double v)
{
    // Stored in 64ths of the buffer.
    const int stored = int(v * 64);
    SetParameter(Properties(__func__).initialVBVBufferFullness, stored, __func__,
                 Format("%lf (%d)", v, stored));
}

float Encoder::GetInitialVBVBufferFullness()
{
    return float(GetParameter(Properties(__func__).initialVBVBufferFullness, __func__).ToInt64()) /
           64.0f;
}

void Encoder::SetIDRPeriod(uint32_t v)
{
    SetParameter(Properties(__func__).idrPeriod, v, __func__, Format("%ld", long(v)));
    idrPeriod = v;
}

uint32_t Encoder::GetIDRPeriod()
{
    idrPeriod = uint32_t(GetParameter(Properties(__func__).idrPeriod, __func__).ToInt64());
    return idrPeriod;
}

void Encoder::SetIFramePeriod(uint32_t v)
{
    iPeriod = v;
}

uint32_t Encoder::GetIFramePeriod()
{
    return iPeriod;
}

void Encoder::SetPFramePeriod(uint32_t v)
{
    pPeriod = v;
}

uint32_t Encoder::GetPFramePeriod()
{
    return pPeriod;
}

void Encoder::SetBFramePeriod(uint32_t v)
{
    bPeriod = v;
}

uint32_t Encoder::GetBFramePeriod()
{
    return bPeriod;
}

void Encoder::SetGOPAlignmentEnabled(bool v)
{
    SetSwitch(Properties(__func__).gopAlignment, v, __func__);
}

bool Encoder::IsGOPAlignmentEnabled()
{
    return GetParameter(Properties(__func__).gopAlignment, __func__).ToBool();
}

void Encoder::SetDeblockingFilterEnabled(bool v)
{
    SetSwitch(Properties(__func__).deblockingFilter, v, __func__);
}

bool Encoder::IsDeblockingFilterEnabled()
{
    return GetParameter(Properties(__func__).deblockingFilter, __func__).ToBool();
}

void Encoder::SetMotionEstimationQuarterPixelEnabled(bool v)
{
    SetParameter(Properties(__func__).quarterPixel, v, __func__, SwitchText(v), true);
}

bool Encoder::IsMotionEstimationQuarterPixelEnabled()
{
    return GetParameter(Properties(__func__).quarterPixel, __func__).ToBool();
}

void Encoder::SetMotionEstimationHalfPixelEnabled(bool v)
{
    SetParameter(Properties(__func__).halfPixel, v, __func__, SwitchText(v), true);
}

bool Encoder::IsMotionEstimationHalfPixelEnabled()
{
    return GetParameter(Properties(__func__).halfPixel, __func__).ToBool();
}

// ---- Hooks shared by the codecs (the pipeline's file has the others) --

void Encoder::LogParameters() {}

amf::AMFVariant Encoder::ReadExtraData()
{
    amf::AMFVariant value;
    if (properties && encoder)
        encoder->GetProperty(properties->extraData, &value);
    return value;
}

void Encoder::SetVBVBufferStrictness(double strictness)
{
    VBVInputs in;
    std::tie(in.minimum, in.maximum) = CapsVBVBufferSize();
    in.usage = GetUsage();
    in.method = GetRateControlMethod();
    in.targetBitrate = GetTargetBitrate();
    in.peakBitrate = GetPeakBitrate();
    in.frameSeconds = frameSeconds;
    SetVBVBufferSize(VBVBufferSizeForStrictness(in, strictness));
}

} // namespace AMD
} // namespace Plugin
