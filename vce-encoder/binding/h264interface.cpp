/*
 * Creates, configures and updates the H.264 hardware encoder for libobs. The constructor migrates
 * the settings, sets the runtime's debug trace and builds an EncoderH264 from the backend. It then
 * applies picture and coding parameters and takes the common profile and preset before
 * StartEncoding. Update applies the rate control method, the QP and bitrate settings that depend
 * on it, and then the GOP, B-frame and motion settings. It then takes the common rate control and
 * keyint keys and finishes with FinishUpdate. Optional parameters sit in try/catch blocks, so one
 * the encoder rejects is skipped instead of failing the whole update.
 */
#include "binding/h264interface.h"

#include "base/pluginlog.h"
#include "binding/commonkeys.h"
#include "binding/h264settingsview.h"
#include "binding/interfacecallbacks.h"
#include "binding/settingskeys.h"
#include "binding/settingsmigration.h"
#include "binding/sharedparameters.h"
#include "encoders/encoderh264.h"
#include "runtime/amf.h"

#include <algorithm>

namespace Plugin {
namespace Interface {

using namespace AMD;

namespace {

// Narrows the value from SettingInRange to the signed 8-bit type the delta QP setters take.
int8_t DeltaQP(obs_data_t *settings, const char *key)
{
    return static_cast<int8_t>(SettingInRange(settings, H264Interface::Codec, key));
}

} // namespace

void H264Interface::Register()
{
    InterfaceCallbacks<H264Interface>::Register();
}

obs_properties_t *H264Interface::BuildProperties(void *data)
{
    return H264SettingsView::Build(data);
}

H264Interface::H264Interface(obs_data_t *settings, obs_encoder_t *obsEncoder)
    : EncoderInterface(obsEncoder)
{
    PLOG_DEBUG("<%s> Initializing...", "Plugin::Interface::H264Interface::H264Interface");
    // Settings stored by an older version may reach create without the
    // settings view having run.
    MigrateH264Settings(settings);

    // Without a runtime instance the debug trace is simply not set.
    if (AMF *runtime = AMF::GetInstance())
        runtime->SetDebugTrace(obs_data_get_bool(settings, Keys::Debug));

    const Backend backend = ReadBackend(settings);
    encoder = std::make_unique<EncoderH264>(backend.api, backend.adapter, backend.openclTransfer,
                                            backend.openclConversion, video.colorFormat,
                                            video.colorSpace, video.fullRange,
                                            backend.multiThreading, backend.queueSize);
    // Valid only because `encoder` was just created as an EncoderH264.
    EncoderH264 &h264 = this->h264();

    ApplyPictureParameters(settings, h264, video);
    ApplyCodingParameters(settings, h264);

    // Taken before StartEncoding so the encoder starts with the requested profile and preset.
    TakeCommonProfile(settings, h264);
    TakeCommonPreset(settings, h264);

    StartEncoding(settings);
    PLOG_DEBUG("<%s> Complete.", "Plugin::Interface::H264Interface::H264Interface");
}

H264Interface::~H264Interface()
{
    Finalize("Plugin::Interface::H264Interface::~H264Interface");
}

EncoderH264 &H264Interface::h264() const
{
    // Unchecked downcast; it relies on the constructor always creating an EncoderH264.
    return static_cast<EncoderH264 &>(*encoder);
}

bool H264Interface::SupportsBFrames() const
{
    // B-frames count as supported only when the capability reports a pattern greater than zero.
    return h264().CapsBFramePattern() > 0;
}

void H264Interface::Update(obs_data_t *settings)
{
    EncoderH264 &h264 = this->h264();
    const double fps = video.FramesPerSecond();

    MigrateH264Settings(settings);
    const RateControlMethod method = ApplyRateControlMethod(settings, h264);
    // Variable and constant bitrate take their QP bounds and bitrates from the settings; a
    // rejected pre-pass or VBAQ value is ignored.
    if (method != RateControlMethod::ConstantQP) {
        h264.SetQPMinimum(QPSetting(settings, Codec, Keys::QPMinimum));
        h264.SetQPMaximum(QPSetting(settings, Codec, Keys::QPMaximum));
        ApplyBitrates(settings, h264);
        try {
            h264.SetPrePassMode(EnumSetting<PrePassMode>(settings, Keys::PrePassMode));
        } catch (...) {
        }
        try {
            h264.SetVarianceBasedAdaptiveQuantizationEnabled(obs_data_get_int(settings, Keys::VBAQ) != 0);
        } catch (...) {
        }
        ApplyFillerData(settings, h264, method);
    } else {
        // Constant QP uses the full 0 to 51 range with fixed I, P and B QPs from the settings, and
        // turns pre-pass and VBAQ off.
        h264.SetQPMinimum(0);
        h264.SetQPMaximum(51);
        h264.SetIFrameQP(QPSetting(settings, Codec, Keys::QPIFrame));
        h264.SetPFrameQP(QPSetting(settings, Codec, Keys::QPPFrame));
        if (SupportsBFrames()) {
            try {
                h264.SetBFrameQP(QPSetting(settings, Codec, Keys::QPBFrame));
            } catch (...) {
            }
        }
        try {
            h264.SetPrePassMode(PrePassMode::Disabled);
        } catch (...) {
        }
        try {
            h264.SetVarianceBasedAdaptiveQuantizationEnabled(false);
        } catch (...) {
        }
        ApplyFillerData(settings, h264, method);
    }

    h264.SetFrameSkippingEnabled(obs_data_get_int(settings, Keys::FrameSkipping) != 0);
    h264.SetEnforceHRDEnabled(obs_data_get_int(settings, Keys::EnforceHRD) != 0);
    h264.SetVBVBufferInitialFullness(obs_data_get_double(settings, Keys::VBVBufferInitialFullness) /
                                     100.0);
    ApplyVBVBufferSize(settings, h264);

    const long long boost = obs_data_get_int(settings, Keys::HighMotionQualityBoost);
    // Only 0 and 1 are applied; any other stored value leaves the boost as it was.
    if (boost == 0 || boost == 1) {
        try {
            h264.SetHighMotionQualityBoost(boost == 1);
        } catch (...) {
        }
    }

    // A positive IDR period in frames takes priority and is clamped to UINT32_MAX (5000000000
    // becomes 4294967295). Otherwise the period comes from the keyframe interval in seconds and
    // the frame rate.
    const long long idrPeriod = obs_data_get_int(settings, Keys::PeriodIDRH264);
    h264.SetIDRPeriod(idrPeriod > 0
                          ? static_cast<uint32_t>(std::min<long long>(idrPeriod, UINT32_MAX))
                          : FramesForInterval(obs_data_get_double(settings, Keys::IntervalKeyframe), fps));
    ApplyForcedPeriods(settings, h264, fps);
    ApplyFrameSkippingPeriod(settings, h264);
    h264.SetDeblockingFilterEnabled(obs_data_get_int(settings, Keys::DeblockingFilter) != 0);

    // One try block covers all B-frame settings, so if the pattern is rejected, the delta QP and
    // reference settings after it are skipped too.
    if (SupportsBFrames()) {
        try {
            const auto pattern =
                static_cast<uint8_t>(SettingInRange(settings, Codec, Keys::BFramePattern));
            h264.SetBFramePattern(pattern);
            // The delta QP is set only for a nonzero pattern, and the reference delta QP only when
            // B-frame reference is on.
            if (pattern != 0)
                h264.SetBFrameDeltaQP(DeltaQP(settings, Keys::BFrameDeltaQP));
            const bool reference = obs_data_get_int(settings, Keys::BFrameReference) != 0;
            h264.SetBFrameReferenceEnabled(reference);
            if (reference)
                h264.SetBFrameReferenceDeltaQP(DeltaQP(settings, Keys::BFrameReferenceDeltaQP));
        } catch (...) {
        }
    }

    ApplyMotionEstimation(settings, h264);

    // Taken after the module's own method was applied, so a known common value overrides it and is
    // stored for later updates.
    TakeCommonRateControl(settings, h264);
    // A positive keyint_sec replaces the IDR period set above, using the encoder's frame rate or
    // the video rate when its denominator is zero. Both module keys are written so later updates
    // work out the same period.
    const long long keyintSec = obs_data_get_int(settings, Keys::CommonKeyframeInterval);
    if (keyintSec > 0) {
        const Rate rate = h264.GetFrameRate();
        const double encoderFps = rate.second ? double(rate.first) / double(rate.second) : fps;
        const uint32_t period = FramesForInterval(double(keyintSec), encoderFps);
        h264.SetIDRPeriod(period);
        obs_data_set_double(settings, Keys::IntervalKeyframe, double(keyintSec));
        obs_data_set_int(settings, Keys::PeriodIDRH264, period);
    }
    obs_data_erase(settings, Keys::CommonKeyframeInterval);

    FinishUpdate(settings, h264);
}

} // namespace Interface
} // namespace Plugin
