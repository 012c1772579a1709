#include "binding/settingsmigration.h"

#include "binding/settingskeys.h"

#include <utility>
#include <vector>

namespace Plugin {
namespace Interface {

namespace {

constexpr uint64_t Version1_4_3_5 = PackedVersion(1, 4, 3, 5);
constexpr uint64_t Version1_4_3_8 = PackedVersion(1, 4, 3, 8);
constexpr uint64_t Version2_0_0_0 = PackedVersion(2, 0, 0, 0);
constexpr uint64_t Version2_3_0_0 = PackedVersion(2, 3, 0, 0);

using KeyMove = std::pair<const char *, const char *>;

// The keys of the 1.4.3 versions ("AMF.H264." and a name) and their
// successors. One old key may feed two new ones.
const std::vector<KeyMove> &PrefixedKeyMoves()
{
    static const std::vector<KeyMove> moves = {
        {"AMF.H264.Preset", "Preset"},
        {"AMF.H264.QualityPreset", "QualityPreset"},
        {"AMF.H264.Profile", "Profile"},
        {"AMF.H264.ProfileLevel", "ProfileLevel"},
        {"AMF.H264.AspectRatio", "AspectRatio"},
        {"AMF.H264.CodingType", "CodingType"},
        {"AMF.H264.MaximumReferenceFrames", "MaximumReferenceFrames"},
        {"AMF.H264.RateControlMethod", "RateControlMethod"},
        {"AMF.H264.PreAnalysisPass", "PrePassMode"},
        {"AMF.H264.Bitrate.Target", "Bitrate.Target"},
        {"AMF.H264.Bitrate.Peak", "Bitrate.Peak"},
        {"AMF.H264.QP.IFrame", "QP.IFrame"},
        {"AMF.H264.QP.PFrame", "QP.PFrame"},
        {"AMF.H264.QP.BFrame", "QP.BFrame"},
        {"AMF.H264.QP.Minimum", "QP.Minimum"},
        {"AMF.H264.QP.Maximum", "QP.Maximum"},
        {"AMF.H264.FillerData", "FillerData"},
        {"AMF.H264.FrameSkipping", "FrameSkipping"},
        {"AMF.H264.VBAQ", "VBAQ"},
        {"AMF.H264.EnforceHRD", "EnforceHRD"},
        {"AMF.H264.VBVBuffer", "VBVBuffer"},
        {"AMF.H264.VBVBuffer.Strictness", "VBVBuffer.Strictness"},
        {"AMF.H264.VBVBuffer.Size", "VBVBuffer.Size"},
        {"AMF.H264.VBVBuffer.Fullness", "VBVBuffer.InitialFullness"},
        {"AMF.H264.KeyframeInterval", "Interval.Keyframe"},
        {"AMF.H264.IDRPeriod", "Period.IDR.H264"},
        {"AMF.H264.BFrame.Pattern", "BFrame.Pattern"},
        {"AMF.H264.BFrame.DeltaQP", "BFrame.DeltaQP"},
        {"AMF.H264.BFrame.DeltaQP", "BFrame.ReferenceDeltaQP"},
        {"AMF.H264.BFrame.Reference", "BFrame.Reference"},
        {"AMF.H264.DeblockingFilter", "DeblockingFilter"},
        {"AMF.H264.MotionEstimation", "MotionEstimation"},
        {"AMF.H264.VideoAPI", "Video.API"},
        {"AMF.H264.VideoAdapter", "Video.Adapter"},
        {"AMF.H264.OpenCL", "OpenCL.Transfer"},
        {"AMF.H264.OpenCL", "OpenCL.Conversion"},
        {"AMF.H264.View", "View"},
        {"AMF.H264.Debug", "Debug"},
    };
    return moves;
}

// Keys renamed up to 2.0.0.0.
const std::vector<KeyMove> &RenamedKeyMoves()
{
    static const std::vector<KeyMove> moves = {
        {"KeyframeInterval", Keys::IntervalKeyframe},
        {"H264.IDRPeriod", Keys::PeriodIDRH264},
        {"H265.IDRPeriod", Keys::PeriodIDRH265},
        {"Bitrate.Target", Keys::Bitrate},
    };
    return moves;
}

// Copies the stored value (whatever its type) of every old key that has one.
// Old keys without a stored value leave the new key alone.
void CopyKeys(obs_data_t *settings, const std::vector<KeyMove> &moves)
{
    for (const KeyMove &move : moves) {
        obs_data_item_t *item = obs_data_item_byname(settings, move.first);
        if (!item)
            continue;
        if (obs_data_item_has_user_value(item)) {
            switch (obs_data_item_gettype(item)) {
            case OBS_DATA_STRING:
                obs_data_set_string(settings, move.second, obs_data_item_get_string(item));
                break;
            case OBS_DATA_NUMBER:
                if (obs_data_item_numtype(item) == OBS_DATA_NUM_DOUBLE)
                    obs_data_set_double(settings, move.second, obs_data_item_get_double(item));
                else
                    obs_data_set_int(settings, move.second, obs_data_item_get_int(item));
                break;
            case OBS_DATA_BOOLEAN:
                obs_data_set_bool(settings, move.second, obs_data_item_get_bool(item));
                break;
            default:
                break;
            }
        }
        obs_data_item_release(&item);
    }
}

void RaiseOldStrictness(obs_data_t *settings)
{
    const char *key = "AMF.H264.VBVBuffer.Strictness";
    if (obs_data_has_user_value(settings, key))
        obs_data_set_double(settings, key, obs_data_get_double(settings, key) + 50.0);
}

uint64_t StoredVersion(obs_data_t *settings)
{
    return static_cast<uint64_t>(obs_data_get_int(settings, Keys::Version));
}

} // namespace

void MigrateH264Settings(obs_data_t *settings)
{
    const uint64_t version = StoredVersion(settings);
    if (version == Version1_4_3_5)
        RaiseOldStrictness(settings);
    if (version == Version1_4_3_5 || version == Version1_4_3_8)
        CopyKeys(settings, PrefixedKeyMoves());
    if (version == Version1_4_3_5 || version == Version1_4_3_8 || version == Version2_0_0_0)
        CopyKeys(settings, RenamedKeyMoves());
    if (version == Version2_3_0_0)
        CopyKeys(settings, {{"Bitrate.Target", Keys::Bitrate}});
    obs_data_set_int(settings, Keys::Version, CurrentSettingsVersion);
}

void MigrateH265Settings(obs_data_t *settings)
{
    if (StoredVersion(settings) == Version2_3_0_0)
        CopyKeys(settings, {{"Bitrate.Target", Keys::Bitrate}});
    obs_data_set_int(settings, Keys::Version, CurrentSettingsVersion);
}

} // namespace Interface
} // namespace Plugin
