#include "encoders/encoder.h"

#include "encoders/vbvstrictness.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <tuple>

namespace Plugin {
namespace AMD {

// The codec classes implement the parameters and hooks; reaching the base's
// version means the codec has no such parameter.
void Encoder::NotForThisCodec(const char *member) const
{
    throw std::logic_error(Describe("<%s> Not available for %s.", member, CodecToString(codec)));
}

std::vector<Usage> Encoder::CapsUsage()
{
    NotForThisCodec("CapsUsage");
}

void Encoder::SetUsage(Usage)
{
    NotForThisCodec("SetUsage");
}

Usage Encoder::GetUsage()
{
    NotForThisCodec("GetUsage");
}

std::vector<QualityPreset> Encoder::CapsQualityPreset()
{
    NotForThisCodec("CapsQualityPreset");
}

void Encoder::SetQualityPreset(QualityPreset)
{
    NotForThisCodec("SetQualityPreset");
}

QualityPreset Encoder::GetQualityPreset()
{
    NotForThisCodec("GetQualityPreset");
}

std::pair<Size, Size> Encoder::CapsResolution()
{
    NotForThisCodec("CapsResolution");
}

void Encoder::SetResolution(Size)
{
    NotForThisCodec("SetResolution");
}

Size Encoder::GetResolution()
{
    NotForThisCodec("GetResolution");
}

void Encoder::SetAspectRatio(Ratio)
{
    NotForThisCodec("SetAspectRatio");
}

Ratio Encoder::GetAspectRatio()
{
    NotForThisCodec("GetAspectRatio");
}

void Encoder::SetFrameRate(Rate)
{
    NotForThisCodec("SetFrameRate");
}

Rate Encoder::GetFrameRate()
{
    NotForThisCodec("GetFrameRate");
}

std::vector<Profile> Encoder::CapsProfile()
{
    NotForThisCodec("CapsProfile");
}

void Encoder::SetProfile(Profile)
{
    NotForThisCodec("SetProfile");
}

Profile Encoder::GetProfile()
{
    NotForThisCodec("GetProfile");
}

std::vector<ProfileLevel> Encoder::CapsProfileLevel()
{
    NotForThisCodec("CapsProfileLevel");
}

void Encoder::SetProfileLevel(ProfileLevel, Size, Rate)
{
    NotForThisCodec("SetProfileLevel");
}

void Encoder::SetProfileLevel(ProfileLevel)
{
    NotForThisCodec("SetProfileLevel");
}

ProfileLevel Encoder::GetProfileLevel()
{
    NotForThisCodec("GetProfileLevel");
}

std::vector<CodingType> Encoder::CapsCodingType()
{
    NotForThisCodec("CapsCodingType");
}

void Encoder::SetCodingType(CodingType)
{
    NotForThisCodec("SetCodingType");
}

CodingType Encoder::GetCodingType()
{
    NotForThisCodec("GetCodingType");
}

std::pair<uint64_t, uint64_t> Encoder::CapsMaximumReferenceFrames()
{
    NotForThisCodec("CapsMaximumReferenceFrames");
}

void Encoder::SetMaximumReferenceFrames(uint64_t)
{
    NotForThisCodec("SetMaximumReferenceFrames");
}

uint64_t Encoder::GetMaximumReferenceFrames()
{
    NotForThisCodec("GetMaximumReferenceFrames");
}

std::pair<uint64_t, uint64_t> Encoder::CapsMaximumLongTermReferenceFrames()
{
    NotForThisCodec("CapsMaximumLongTermReferenceFrames");
}

void Encoder::SetMaximumLongTermReferenceFrames(uint64_t)
{
    NotForThisCodec("SetMaximumLongTermReferenceFrames");
}

uint64_t Encoder::GetMaximumLongTermReferenceFrames()
{
    NotForThisCodec("GetMaximumLongTermReferenceFrames");
}

std::vector<RateControlMethod> Encoder::CapsRateControlMethod()
{
    NotForThisCodec("CapsRateControlMethod");
}

void Encoder::SetRateControlMethod(RateControlMethod)
{
    NotForThisCodec("SetRateControlMethod");
}

RateControlMethod Encoder::GetRateControlMethod()
{
    NotForThisCodec("GetRateControlMethod");
}

std::vector<PrePassMode> Encoder::CapsPrePassMode()
{
    NotForThisCodec("CapsPrePassMode");
}

void Encoder::SetPrePassMode(PrePassMode)
{
    NotForThisCodec("SetPrePassMode");
}

PrePassMode Encoder::GetPrePassMode()
{
    NotForThisCodec("GetPrePassMode");
}

void Encoder::SetVarianceBasedAdaptiveQuantizationEnabled(bool)
{
    NotForThisCodec("SetVarianceBasedAdaptiveQuantizationEnabled");
}

bool Encoder::IsVarianceBasedAdaptiveQuantizationEnabled()
{
    NotForThisCodec("IsVarianceBasedAdaptiveQuantizationEnabled");
}

void Encoder::SetFrameSkippingEnabled(bool)
{
    NotForThisCodec("SetFrameSkippingEnabled");
}

bool Encoder::IsFrameSkippingEnabled()
{
    NotForThisCodec("IsFrameSkippingEnabled");
}

void Encoder::SetEnforceHRDEnabled(bool)
{
    NotForThisCodec("SetEnforceHRDEnabled");
}

bool Encoder::IsEnforceHRDEnabled()
{
    NotForThisCodec("IsEnforceHRDEnabled");
}

void Encoder::SetFillerDataEnabled(bool)
{
    NotForThisCodec("SetFillerDataEnabled");
}

bool Encoder::IsFillerDataEnabled()
{
    NotForThisCodec("IsFillerDataEnabled");
}

std::pair<uint64_t, uint64_t> Encoder::CapsTargetBitrate()
{
    NotForThisCodec("CapsTargetBitrate");
}

void Encoder::SetTargetBitrate(uint64_t)
{
    NotForThisCodec("SetTargetBitrate");
}

uint64_t Encoder::GetTargetBitrate()
{
    NotForThisCodec("GetTargetBitrate");
}

std::pair<uint64_t, uint64_t> Encoder::CapsPeakBitrate()
{
    NotForThisCodec("CapsPeakBitrate");
}

void Encoder::SetPeakBitrate(uint64_t)
{
    NotForThisCodec("SetPeakBitrate");
}

uint64_t Encoder::GetPeakBitrate()
{
    NotForThisCodec("GetPeakBitrate");
}

std::pair<uint8_t, uint8_t> Encoder::CapsIFrameQP()
{
    NotForThisCodec("CapsIFrameQP");
}

void Encoder::SetIFrameQP(uint8_t)
{
    NotForThisCodec("SetIFrameQP");
}

uint8_t Encoder::GetIFrameQP()
{
    NotForThisCodec("GetIFrameQP");
}

std::pair<uint8_t, uint8_t> Encoder::CapsPFrameQP()
{
    NotForThisCodec("CapsPFrameQP");
}

void Encoder::SetPFrameQP(uint8_t)
{
    NotForThisCodec("SetPFrameQP");
}

uint8_t Encoder::GetPFrameQP()
{
    NotForThisCodec("GetPFrameQP");
}

void Encoder::SetMaximumAccessUnitSize(uint32_t)
{
    NotForThisCodec("SetMaximumAccessUnitSize");
}

uint32_t Encoder::GetMaximumAccessUnitSize()
{
    NotForThisCodec("GetMaximumAccessUnitSize");
}

std::pair<uint64_t, uint64_t> Encoder::CapsVBVBufferSize()
{
    NotForThisCodec("CapsVBVBufferSize");
}

void Encoder::SetVBVBufferSize(uint64_t)
{
    NotForThisCodec("SetVBVBufferSize");
}

uint64_t Encoder::GetVBVBufferSize()
{
    NotForThisCodec("GetVBVBufferSize");
}

void Encoder::SetVBVBufferInitialFullness(double)
{
    NotForThisCodec("SetVBVBufferInitialFullness");
}

float Encoder::GetInitialVBVBufferFullness()
{
    NotForThisCodec("GetInitialVBVBufferFullness");
}

void Encoder::SetIDRPeriod(uint32_t)
{
    NotForThisCodec("SetIDRPeriod");
}

uint32_t Encoder::GetIDRPeriod()
{
    NotForThisCodec("GetIDRPeriod");
}

void Encoder::SetGOPAlignmentEnabled(bool)
{
    NotForThisCodec("SetGOPAlignmentEnabled");
}

bool Encoder::IsGOPAlignmentEnabled()
{
    NotForThisCodec("IsGOPAlignmentEnabled");
}

void Encoder::SetDeblockingFilterEnabled(bool)
{
    NotForThisCodec("SetDeblockingFilterEnabled");
}

bool Encoder::IsDeblockingFilterEnabled()
{
    NotForThisCodec("IsDeblockingFilterEnabled");
}

void Encoder::SetMotionEstimationQuarterPixelEnabled(bool)
{
    NotForThisCodec("SetMotionEstimationQuarterPixelEnabled");
}

bool Encoder::IsMotionEstimationQuarterPixelEnabled()
{
    NotForThisCodec("IsMotionEstimationQuarterPixelEnabled");
}

void Encoder::SetMotionEstimationHalfPixelEnabled(bool)
{
    NotForThisCodec("SetMotionEstimationHalfPixelEnabled");
}

bool Encoder::IsMotionEstimationHalfPixelEnabled()
{
    NotForThisCodec("IsMotionEstimationHalfPixelEnabled");
}

void Encoder::LogParameters()
{
    NotForThisCodec("LogParameters");
}

void Encoder::ClassifyPacket(amf::AMFData *, encoder_packet *)
{
    NotForThisCodec("ClassifyPacket");
}

amf::AMF_RESULT Encoder::ReadExtraData(amf::AMFVariant *)
{
    NotForThisCodec("ReadExtraData");
}

const char *Encoder::ApplyPictureType(amf::AMFSurface *, uint64_t)
{
    NotForThisCodec("ApplyPictureType");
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
