/*
 * Implements Encoder's parameter access. Every call first goes through Properties, which raises
 * logic_error until InitializeCodec has bound the codec's tags and an encoder component exists. It
 * then goes through PropertyName, which finds the parameter table row for this codec. Generic
 * helpers read and write numbers, switches and enumerations, translating enumerations through the
 * row's value mapping. Component failures become runtime_error messages carrying the tags, the
 * encoder id and the calling member. Setting size, frame rate or IDR period also updates cached
 * fields that other code reads later.
 */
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

// ---- Access to the component's parameters -----------------------------

void Encoder::NotForThisCodec(const char *member) const
{
    // Raises logic_error, unlike the component failures below, which raise runtime_error; both
    // kinds name the member.
    throw std::logic_error(Describe("<%s> Not available for %s.", member, CodecToString(codec)));
}

const CodecProperties &Encoder::Properties(const char *member) const
{
    // Guards every accessor: before InitializeCodec sets properties, or when there is no
    // component, nothing is dereferenced and the error names the member.
    if (!properties || !encoder)
        NotForThisCodec(member);
    return *properties;
}

const amf::AMFPropertyInfo &Encoder::PropertyInfo(const wchar_t *name, const char *member) const
{
    const CodecProperties &codecProperties = Properties(member);
    const amf::AMFPropertyInfo *info = nullptr;
    amf::AMF_RESULT res = encoder->GetPropertyInfo(name, &info);
    // A success that hands back no info counts as not found, so the returned reference never binds
    // to null.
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
    // The enum description ends at an entry with a null name; a missing list gives an empty
    // vector.
    for (const amf::AMFEnumDescriptionEntry *entry = info.enumDescription; entry && entry->name;
         ++entry)
        values.push_back(entry->value);
    return values;
}

std::pair<amf::AMFVariant, amf::AMFVariant> Encoder::PropertyRange(const wchar_t *name,
                                                                   const char *member) const
{
    const amf::AMFPropertyInfo &info = PropertyInfo(name, member);
    // The bounds are left as variants so callers can convert them to a number, size or whatever
    // the property holds.
    return {info.minValue, info.maxValue};
}

void Encoder::SetParameter(const wchar_t *name, const amf::AMFVariant &value, const char *member,
                           const std::string &valueText, bool modeWording)
{
    const CodecProperties &codecProperties = Properties(member);
    const amf::AMF_RESULT res = encoder->SetProperty(name, value);
    // Any non-OK result raises; with modeWording the text reads "Failed to set mode to" followed
    // by the value text.
    if (res != amf::AMF_OK)
        throw std::runtime_error(Format(
            "%s<Id: %llu> <%s::%s> Failed to set %sto %s, error %s (code %d)",
            codecProperties.messageTag, static_cast<unsigned long long>(id),
            codecProperties.className, member, modeWording ? "mode " : "", valueText.c_str(),
            ResultText(res).c_str(), res));
}

amf::AMFVariant Encoder::GetParameter(const wchar_t *name, const char *member) const
{
    // A null member selects the shorter message without class and member, and Properties then
    // names "GetParameter".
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
    // Also works before InitializeCodec; the log tag is then left out.
    blog(LOG_INFO, "[AMF] %s<Id: %llu> %s", properties ? properties->logTag : "",
         static_cast<unsigned long long>(id), text.c_str());
}

const wchar_t *Encoder::PropertyName(Parameter id, const char *member) const
{
    // Called only for its check, so an uninitialized encoder raises before the table lookup.
    Properties(member);
    const ParameterEntry *row = FindProperty(codec, id);
    if (!row)
        NotForThisCodec(member);
    // Each row holds one property name per codec, picked by the codec's index.
    return row->property[CodecIndex(codec)];
}

void Encoder::InitializeCodec(const CodecProperties &codecProperties, bool fullRangeColor)
{
    // This must come first, because SetUsage and PropertyName below both go through Properties.
    properties = &codecProperties;
    SetUsage(Usage::Transcoding);
    const amf::AMF_RESULT res =
        encoder->SetProperty(PropertyName(Parameter::FullRangeColor, "InitializeCodec"),
                             amf::AMFVariant(fullRangeColor));
    // A refused colour range only logs a warning, and construction goes on.
    if (res != amf::AMF_OK)
        PLOG_WARNING("%s<Id: %llu> Failed to set encoder color range, error %s (code %d)",
                     properties->logTag, static_cast<unsigned long long>(id),
                     ResultText(res).c_str(), res);
}

// ---- Parameters by table row ------------------------------------------

void Encoder::SetNumber(Parameter id, int64_t value, const char *member)
{
    const wchar_t *name = PropertyName(id, member);
    // The row exists here, since PropertyName would have raised otherwise; the value's decimal
    // text goes into any failure message.
    SetParameter(name, value, member, std::to_string(value), FindProperty(codec, id)->modeWording);
}

int64_t Encoder::GetNumber(Parameter id, const char *member) const
{
    return GetParameter(PropertyName(id, member), member).ToInt64();
}

std::pair<int64_t, int64_t> Encoder::CapsNumber(Parameter id, const char *member) const
{
    const auto range = PropertyRange(PropertyName(id, member), member);
    return {range.first.ToInt64(), range.second.ToInt64()};
}

void Encoder::SetSwitch(Parameter id, bool value, const char *member)
{
    const wchar_t *name = PropertyName(id, member);
    SetParameter(name, amf::AMFVariant(value), member, SwitchText(value),
                 FindProperty(codec, id)->modeWording);
}

bool Encoder::GetSwitch(Parameter id, const char *member) const
{
    return GetParameter(PropertyName(id, member), member).ToBool();
}

void Encoder::SetEnumeration(Parameter id, int64_t ours, const char *text, const char *member)
{
    const wchar_t *name = PropertyName(id, member);
    const ParameterEntry &row = *FindProperty(codec, id);
    // Our enumeration value is translated to the component's through this codec's mapping before
    // it is written.
    SetParameter(name, row.values[CodecIndex(codec)].ToComponent(ours), member, text,
                 row.modeWording);
}

int64_t Encoder::GetEnumeration(Parameter id, const char *member) const
{
    const wchar_t *name = PropertyName(id, member);
    // Maps the component's value back to ours, the reverse of SetEnumeration.
    return FindProperty(codec, id)->values[CodecIndex(codec)].FromComponent(
        GetParameter(name, member).ToInt64());
}

std::vector<int64_t> Encoder::CapsEnumeration(Parameter id, const char *member) const
{
    // Values we have no name for are left out.
    const wchar_t *name = PropertyName(id, member);
    const EnumMapping &mapping = FindProperty(codec, id)->values[CodecIndex(codec)];
    std::vector<int64_t> list;
    for (int64_t value : EnumerationValues(name, member))
        if (const std::optional<int64_t> ours = mapping.TryFromComponent(value))
            list.push_back(*ours);
    return list;
}

// ---- Parameters of their own kind -------------------------------------

std::pair<Size, Size> Encoder::CapsResolution()
{
    const auto range = PropertyRange(PropertyName(Parameter::FrameSize, __func__), __func__);
    // Both bounds arrive as AMF sizes and are cast to unsigned width and height.
    const amf::AMFSize minimum = range.first.ToSize(), maximum = range.second.ToSize();
    return {{uint32_t(minimum.width), uint32_t(minimum.height)},
            {uint32_t(maximum.width), uint32_t(maximum.height)}};
}

void Encoder::SetResolution(Size v)
{
    SetParameter(PropertyName(Parameter::FrameSize, __func__),
                 amf::AMFConstructSize(int32_t(v.first), int32_t(v.second)), __func__,
                 Format("%ldx%ld", long(v.first), long(v.second)));
    // Cached only after the component accepted the size; the argument-free SetProfileLevel reads
    // these fields.
    width = v.first;
    height = v.second;
}

Size Encoder::GetResolution()
{
    const amf::AMFSize size =
        GetParameter(PropertyName(Parameter::FrameSize, __func__), __func__).ToSize();
    return {uint32_t(size.width), uint32_t(size.height)};
}

void Encoder::SetAspectRatio(Ratio v)
{
    SetParameter(PropertyName(Parameter::AspectRatio, __func__),
                 amf::AMFConstructRatio(v.first, v.second), __func__,
                 Format("%ld:%ld", long(v.first), long(v.second)));
}

Ratio Encoder::GetAspectRatio()
{
    const amf::AMFRatio ratio =
        GetParameter(PropertyName(Parameter::AspectRatio, __func__), __func__).ToRatio();
    return {ratio.num, ratio.den};
}

void Encoder::SetFrameRate(Rate v)
{
    SetParameter(PropertyName(Parameter::FrameRate, __func__),
                 amf::AMFConstructRate(v.first, v.second), __func__,
                 Format("%ld/%ld", long(v.first), long(v.second)));
    fpsNumerator = v.first;
    fpsDenominator = v.second;
    // The rate is cached after success, then UpdateFrameTiming runs on the new values; the
    // argument-free SetProfileLevel also reads this cache.
    UpdateFrameTiming();
}

Rate Encoder::GetFrameRate()
{
    // No member name is passed, so a failure gives the short message.
    const amf::AMFRate rate =
        GetParameter(PropertyName(Parameter::FrameRate, __func__), nullptr).ToRate();
    return {rate.num, rate.den};
}

std::vector<ProfileLevel> Encoder::CapsProfileLevel()
{
    std::vector<ProfileLevel> levels;
    // Only values strictly between 0 and 255 are listed; 0 and 255 themselves are dropped.
    for (int64_t value :
         EnumerationValues(PropertyName(Parameter::ProfileLevel, __func__), __func__))
        if (value > 0 && value < 255)
            levels.push_back(ProfileLevel(value));
    return levels;
}

void Encoder::SetProfileLevel(ProfileLevel v, Size resolution, Rate frameRate)
{
    static const char *member = "SetProfileLevel";
    ProfileLevel level = v;
    // Automatic is first resolved from size and rate, then matched against the levels the hardware
    // lists before it is written.
    if (level == ProfileLevel::Automatic)
        level = AutomaticProfileLevel(codec, resolution, frameRate);
    level = ListedProfileLevel(level, CapsProfileLevel());
    SetNumber(Parameter::ProfileLevel, int64_t(level), member);
}

void Encoder::SetProfileLevel(ProfileLevel v)
{
    // Uses the size and rate cached by SetResolution and SetFrameRate, so those earlier calls
    // decide the automatic level.
    SetProfileLevel(v, {width, height}, {fpsNumerator, fpsDenominator});
}

CodingType Encoder::GetCodingType()
{
    const wchar_t *name = PropertyName(Parameter::CodingType, __func__);
    // Maps the component's value through the table like GetEnumeration does, but a failure gives
    // the short error message.
    return CodingType(FindProperty(codec, Parameter::CodingType)
                          ->values[CodecIndex(codec)]
                          .FromComponent(GetParameter(name, nullptr).ToInt64()));
}

PrePassMode Encoder::GetPrePassMode()
{
    const wchar_t *name = PropertyName(Parameter::PrePassMode, __func__);
    return PrePassMode(FindProperty(codec, Parameter::PrePassMode)
                           ->values[CodecIndex(codec)]
                           .FromComponent(GetParameter(name, nullptr).ToInt64()));
}

void Encoder::SetVBVBufferInitialFullness(double v)
{
    // Stored in 64ths of the buffer.
    const int stored = int(v * 64);
    // The fraction is truncated toward zero: 0.5 stores 32, and 0.99 stores 63 (from 63.36).
    // GetInitialVBVBufferFullness divides by 64, so 32 reads back as 0.5.
    SetParameter(PropertyName(Parameter::InitialVBVBufferFullness, __func__), stored, __func__,
                 Format("%lf (%d)", v, stored));
}

float Encoder::GetInitialVBVBufferFullness()
{
    return float(GetNumber(Parameter::InitialVBVBufferFullness, __func__)) / 64.0f;
}

void Encoder::SetIDRPeriod(uint32_t v)
{
    SetNumber(Parameter::IDRPeriod, v, __func__);
    // Cached only after success; ApplyPictureType builds the IDR period from this field.
    idrPeriod = v;
}

uint32_t Encoder::GetIDRPeriod()
{
    // Refreshes the cache from the component, so a value set elsewhere is picked up.
    idrPeriod = uint32_t(GetNumber(Parameter::IDRPeriod, __func__));
    return idrPeriod;
}

amf::AMFVariant Encoder::ReadExtraData()
{
    amf::AMFVariant value;
    // Never raises: without properties or a component, or when the read fails, the variant stays
    // as default-constructed.
    if (properties && encoder)
        encoder->GetProperty(PropertyName(Parameter::ExtraData, __func__), &value);
    return value;
}

void Encoder::SetVBVBufferStrictness(double strictness)
{
    // Every input is read from the component first, so the size follows the bitrates and rate
    // control method set before this call; a failed read raises before any buffer size is written.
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
