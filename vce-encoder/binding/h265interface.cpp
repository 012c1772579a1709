/*
 * Creates, configures and updates the H.265 hardware encoder from libobs settings. The constructor
 * migrates old settings and builds an EncoderH265 from the backend choices and the output video.
 * It then sets the picture, coding, rate-control, GOP and IDR parameters, takes over libobs's
 * common keys, and only then starts encoding. Update later reapplies the settings that can change
 * while running. The GOP size is settled before the keyframe interval is converted, because the
 * IDR period is counted in GOPs.
 */
#include "binding/h265interface.h"

#include "base/pluginlog.h"
#include "binding/commonkeys.h"
#include "binding/h265settingsview.h"
#include "binding/interfacecallbacks.h"
#include "binding/settingskeys.h"
#include "binding/settingsmigration.h"
#include "binding/sharedparameters.h"
#include "encoders/encoderh265.h"
#include "runtime/amf.h"

#include <algorithm>
#include <cmath>

namespace Plugin {
namespace Interface {

using namespace AMD;

namespace {

uint32_t GOPSetting(obs_data_t *settings, const char *key)
{
    return static_cast<uint32_t>(SettingInRange(settings, H265Interface::Codec, key));
}

// GOPs between IDR pictures for an interval in seconds, 1 ... 1000.
uint32_t GOPsForInterval(double seconds, double fps, uint32_t gopSize)
{
    // A GOP size of 0 is treated as 1 so the division stays finite, and results below 1 (including
    // fps 0) become 1. For example, 2 s at 29.97 fps with a GOP of 30 gives ceil(59.94 / 30) = 2.
    const double gops = std::ceil(fps * seconds / double(std::max<uint32_t>(gopSize, 1)));
    return static_cast<uint32_t>(std::clamp(gops, 1.0, 1000.0));
}

} // namespace

void H265Interface::Register()
{
    InterfaceCallbacks<H265Interface>::Register();
}

obs_properties_t *H265Interface::BuildProperties(void *data)
{
    return H265SettingsView::Build(data);
}

H265Interface::H265Interface(obs_data_t *settings, obs_encoder_t *obsEncoder)
    : EncoderInterface(obsEncoder)
{
    PLOG_DEBUG("<%s> Initializing...", "Plugin::Interface::H265Interface::H265Interface");
    // Settings stored by an older version may reach create without the
    // settings view having run.
    MigrateH265Settings(settings);

    // Without a runtime instance, the Debug setting is not applied.
    if (AMF *runtime = AMF::GetInstance())
        runtime->SetDebugTrace(obs_data_get_bool(settings, Keys::Debug));

    const Backend backend = ReadBackend(settings);
    encoder = std::make_unique<EncoderH265>(backend.api, backend.adapter, backend.openclTransfer,
                                            backend.openclConversion, video.colorFormat,
                                            video.colorSpace, video.fullRange,
                                            backend.multiThreading, backend.queueSize);
    EncoderH265 &h265 = this->h265();
    const double fps = video.FramesPerSecond();

    ApplyPictureParameters(settings, h265, video);
    h265.SetTier(EnumSetting<H265Tier>(settings, Keys::Tier));
    ApplyCodingParameters(settings, h265);

    const auto method = EnumSetting<RateControlMethod>(settings, Keys::RateControlMethod);
    h265.SetRateControlMethod(method);
    h265.SetVBVBufferInitialFullness(obs_data_get_double(settings, Keys::VBVBufferInitialFullness) /
                                     100.0);
    // Constant QP forces pre-pass off and VBAQ off, whatever their stored values are.
    if (method != RateControlMethod::ConstantQP) {
        h265.SetPrePassMode(EnumSetting<PrePassMode>(settings, Keys::PrePassMode));
        h265.SetVarianceBasedAdaptiveQuantizationEnabled(obs_data_get_int(settings, Keys::VBAQ) != 0);
    } else {
        h265.SetPrePassMode(PrePassMode::Disabled);
        h265.SetVarianceBasedAdaptiveQuantizationEnabled(false);
    }
    // Only 0 and 1 are applied; any other stored value leaves the encoder's own setting untouched.
    const long long boost = obs_data_get_int(settings, Keys::HighMotionQualityBoost);
    if (boost == 0 || boost == 1)
        h265.SetHighMotionQualityBoost(boost == 1);

    const auto gopType = EnumSetting<H265GOPType>(settings, Keys::GOPType);
    h265.SetGOPType(gopType);
    uint32_t gopSize;
    // Views below Expert ignore every stored GOP size.
    if (obs_data_get_int(settings, Keys::View) < static_cast<long long>(ViewLevel::Expert)) {
        // The rate rounded, not cut: at 29.97 fps a GOP of 29 frames would
        // make a 1 s keyframe interval two GOPs, 58 frames.
        gopSize = static_cast<uint32_t>(std::clamp(std::round(fps), 1.0, 1000.0));
    } else if (gopType == H265GOPType::Variable) {
        const uint32_t minimum = GOPSetting(settings, Keys::GOPSizeMinimum);
        const uint32_t maximum = GOPSetting(settings, Keys::GOPSizeMaximum);
        h265.SetGOPSizeMin(minimum);
        h265.SetGOPSizeMax(maximum);
        // The midpoint of the variable range serves as the size for the IDR computation. For
        // example, a minimum of 30 and a maximum of 90 give 60.
        gopSize = (minimum + maximum) / 2;
    } else {
        gopSize = GOPSetting(settings, Keys::GOPSize);
    }
    h265.SetGOPSize(gopSize);

    // A keyframe interval of libobs's common settings becomes the module's
    // own interval.
    const long long keyintSec = obs_data_get_int(settings, Keys::CommonKeyframeInterval);
    // A positive keyint_sec overwrites both the keyframe interval and the IDR period. For example,
    // 2 s at 60 fps with a GOP of 60 stores a period of 2.
    if (keyintSec > 0) {
        obs_data_set_double(settings, Keys::IntervalKeyframe, double(keyintSec));
        obs_data_set_int(settings, Keys::PeriodIDRH265,
                         GOPsForInterval(double(keyintSec), fps, gopSize));
    }
    // Erased whether or not it was used, so the common key is taken over at most once.
    obs_data_erase(settings, Keys::CommonKeyframeInterval);

    // A stored positive IDR period wins, capped at 1000. Zero or a negative value falls back to
    // deriving the period from the keyframe interval in seconds.
    const long long idrPeriod = obs_data_get_int(settings, Keys::PeriodIDRH265);
    h265.SetIDRPeriod(
        idrPeriod > 0 ? static_cast<uint32_t>(std::min<long long>(idrPeriod, 1000))
                      : GOPsForInterval(obs_data_get_double(settings, Keys::IntervalKeyframe), fps, gopSize));
    h265.SetDeblockingFilterEnabled(obs_data_get_int(settings, Keys::DeblockingFilter) != 0);
    ApplyMotionEstimation(settings, h265);

    TakeCommonProfile(settings, h265);
    TakeCommonPreset(settings, h265);
    TakeCommonRateControl(settings, h265);

    StartEncoding(settings);
    PLOG_DEBUG("<%s> Complete.", "Plugin::Interface::H265Interface::H265Interface");
}

H265Interface::~H265Interface()
{
    Finalize("Plugin::Interface::H265Interface::~H265Interface");
}

// The static cast relies on encoder holding an EncoderH265, as the constructor creates it.
EncoderH265 &H265Interface::h265() const
{
    return static_cast<EncoderH265 &>(*encoder);
}

void H265Interface::Update(obs_data_t *settings)
{
    EncoderH265 &h265 = this->h265();
    const double fps = video.FramesPerSecond();

    MigrateH265Settings(settings);
    const RateControlMethod method = ApplyRateControlMethod(settings, h265);
    if (method != RateControlMethod::ConstantQP) {
        h265.SetIFrameQPMinimum(QPSetting(settings, Codec, Keys::QPIFrameMinimum));
        h265.SetIFrameQPMaximum(QPSetting(settings, Codec, Keys::QPIFrameMaximum));
        h265.SetPFrameQPMinimum(QPSetting(settings, Codec, Keys::QPPFrameMinimum));
        h265.SetPFrameQPMaximum(QPSetting(settings, Codec, Keys::QPPFrameMaximum));
        ApplyBitrates(settings, h265);
    } else {
        h265.SetIFrameQPMinimum(h265.CapsIFrameQPMinimum().first);
        h265.SetIFrameQPMaximum(h265.CapsIFrameQPMaximum().second);
        h265.SetPFrameQPMinimum(h265.CapsPFrameQPMinimum().first);
        h265.SetPFrameQPMaximum(h265.CapsPFrameQPMaximum().second);
        h265.SetIFrameQP(QPSetting(settings, Codec, Keys::QPIFrame));
        h265.SetPFrameQP(QPSetting(settings, Codec, Keys::QPPFrame));
    }
    ApplyFillerData(settings, h265, method);
    // The automatic size follows the bitrates: set before them, it would be
    // sized from the runtime's default bitrate.
    ApplyVBVBufferSize(settings, h265);

    h265.SetFrameSkippingEnabled(obs_data_get_int(settings, Keys::FrameSkipping) != 0);
    h265.SetEnforceHRDEnabled(obs_data_get_int(settings, Keys::EnforceHRD) != 0);
    // Forced periods depend on the frame rate, so it is passed on.
    ApplyForcedPeriods(settings, h265, fps);
    ApplyFrameSkippingPeriod(settings, h265);

    FinishUpdate(settings, h265);
}

} // namespace Interface
} // namespace Plugin
