// The settings views of both encoder types, driven through libobs's own
// property calls on a fixture machine with the module's real texts.

#include "settingsviewfixture.h"

#include "binding/labeltext.h"
#include "binding/settingskeys.h"
#include "binding/settingsmigration.h"
#include "binding/viewfields.h"
#include "devices/api.h"

#include "testsupport/logcapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Plugin;
using namespace Plugin::Interface;
using Names = std::vector<std::string>;

namespace {

// Every property name of the H.264 dialog in the order the view builds them. Only this list has
// "Preset", the QP.Minimum/QP.Maximum pair, the B-frame fields and Period.IDR.H264.
const Names h264Order = {
    "Preset", "QualityPreset", "Profile", "ProfileLevel", "CodingType", "MaximumReferenceFrames",
    "RateControlMethod", "PrePassMode", "bitrate", "Bitrate.Peak", "QP.Minimum", "QP.Maximum",
    "QP.IFrame", "QP.PFrame", "QP.BFrame", "FillerData", "FrameSkipping", "FrameSkipping.Period",
    "FrameSkipping.Behaviour", "VBAQ", "EnforceHRD", "HighMotionQualityBoost", "VBVBuffer",
    "VBVBuffer.Strictness", "VBVBuffer.Size", "VBVBuffer.InitialFullness", "Interval.Keyframe",
    "Period.IDR.H264", "Interval.IFrame", "Period.IFrame", "Interval.PFrame", "Period.PFrame",
    "Interval.BFrame", "Period.BFrame", "BFrame.Pattern", "BFrame.Reference",
    "BFrame.ReferenceDeltaQP", "BFrame.DeltaQP", "DeblockingFilter", "MotionEstimation",
    "Video.API", "Video.Adapter", "OpenCL.Transfer", "OpenCL.Conversion", "MultiThreading",
    "QueueSize", "View", "Debug"};

// The H.265 dialog in build order. Against the H.264 list it adds "Tier", splits the QP range into
// I- and P-frame minimum and maximum, uses the GOP fields where H.264 has B-frames, and uses
// Period.IDR.H265.
const Names h265Order = {
    "QualityPreset", "Profile", "ProfileLevel", "Tier", "CodingType", "MaximumReferenceFrames",
    "RateControlMethod", "PrePassMode", "bitrate", "Bitrate.Peak", "QP.IFrame", "QP.PFrame",
    "QP.IFrame.Minimum", "QP.IFrame.Maximum", "QP.PFrame.Minimum", "QP.PFrame.Maximum",
    "FillerData", "FrameSkipping", "FrameSkipping.Period", "FrameSkipping.Behaviour", "VBAQ",
    "EnforceHRD", "HighMotionQualityBoost", "VBVBuffer", "VBVBuffer.Strictness",
    "VBVBuffer.Size", "VBVBuffer.InitialFullness", "Interval.Keyframe", "Period.IDR.H265",
    "Interval.IFrame", "Period.IFrame", "Interval.PFrame", "Period.PFrame", "GOP.Type",
    "GOP.Size", "GOP.Size.Minimum", "GOP.Size.Maximum", "DeblockingFilter", "MotionEstimation",
    "Video.API", "Video.Adapter", "OpenCL.Transfer", "OpenCL.Conversion", "MultiThreading",
    "QueueSize", "View", "Debug"};

} // namespace

// names() walks every property whether shown or not, so this compares the whole dialog in its
// exact order for each codec. The view level is raised to 1 before opening so the dialog picks an
// API and adapter, which the later checks read back.
TEST(SettingsView, PropertiesInDialogOrderWithListsFromTheMachine)
{
    // Built from the fixture's first card only so that its Name can be compared with the first
    // adapter label below.
    const API::Adapter first(DrmFixtureTree::StandardFirstId, 0, DrmFixtureTree::StandardFirstName);
    for (const auto codec : {AMD::Codec::AVC, AMD::Codec::HEVC}) {
        SCOPED_TRACE(AMD::CodecToString(codec));
        // A fresh fixture per codec sets up the card tree, runtime and capability layers again, so
        // nothing from the H.264 round reaches the H.265 one.
        SettingsViewFixture view(codec);
        obs_data_set_int(view.settings, Keys::View, 1);
        view.open();
        EXPECT_EQ(view.names(), codec == AMD::Codec::AVC ? h264Order : h265Order);

        // Only the first card encodes H.265; the API and the first adapter
        // are chosen when the dialog opens (the Basic view hides both and
        // works with the defaults).
        EXPECT_STREQ(obs_data_get_string(view.settings, Keys::VideoAPI), "Linux DRM");
        // Without the onlyEnabled flag, itemValues returns disabled items as well. A card that is
        // missing from the H.265 list is therefore absent, not merely greyed out.
        const std::vector<long long> adapters = view.itemValues(Keys::VideoAdapter);
        const std::vector<long long> expected =
            codec == AMD::Codec::AVC
                ? std::vector<long long>{DrmFixtureTree::StandardFirstId,
                                         DrmFixtureTree::StandardSecondId}
                : std::vector<long long>{DrmFixtureTree::StandardFirstId};
        // For H.265 the list holds the first card alone, because only that card encodes H.265 on
        // the fixture machine.
        EXPECT_EQ(adapters, expected);
        // The label of the first item is the adapter's own name, so the card tree's names reach
        // the dialog unchanged.
        EXPECT_EQ(view.itemLabels(Keys::VideoAdapter)[0], first.Name);
        // Opening stores the first listed adapter as the selection. It also stamps the settings
        // with Version 1, the same value the migration test expects after carrying old keys over.
        EXPECT_EQ(obs_data_get_int(view.settings, Keys::VideoAdapter),
                  DrmFixtureTree::StandardFirstId);
        EXPECT_EQ(obs_data_get_int(view.settings, Keys::Version), 1);
    }
}

// Labels and descriptions come from the module's texts; nested keys are
// replaced by their texts.
TEST(SettingsView, LabelsAndDescriptionsFromTheModuleTexts)
{
    SettingsViewFixture view(AMD::Codec::AVC);
    view.open();
    // The property key is "bitrate", but its label comes from the text key "Bitrate.Target", the
    // same mapping the description loop below makes.
    EXPECT_STREQ(obs_property_description(view.property(Keys::Bitrate)),
                 obs_module_text("Bitrate.Target"));
    // The sentence ends in the Target Bitrate label itself, showing that a mark inside the stored
    // description was replaced by that label's text.
    EXPECT_STREQ(obs_property_long_description(view.property(Keys::BitratePeak)),
                 "The highest bitrate allowed for short moments; should be at least the Target "
                 "Bitrate (kbit/s).");
    // "Preset" has no long description at all: libobs returns null rather than a key-named
    // fallback. This is why the loop below skips it.
    EXPECT_EQ(obs_property_long_description(view.property(Keys::Preset)), nullptr);
    EXPECT_EQ(view.itemLabels(Keys::RateControlMethod),
              (Names{"Constant QP (CQP)", "Constant Bitrate (CBR)",
                     "Variable Bitrate (Peak Constrained) (VBR)",
                     "Variable Bitrate (Latency Constrained) (VBR_LAT)"}));
    EXPECT_EQ(view.itemLabels(Keys::Profile),
              (Names{"Constrained Baseline", "Baseline", "Main", "Constrained High", "High"}));
    // The level list begins with "Automatic" and has at least sixteen items. at(15) fails the test
    // with an exception if the list is shorter.
    const Names levels = view.itemLabels(Keys::ProfileLevel);
    EXPECT_EQ(levels.front(), "Automatic");
    EXPECT_EQ(levels.at(15), "5.1");

    // A key without text shows as itself, inside a text as well; a mark
    // without its closing one stays.
    EXPECT_STREQ(LabelText("No.Such.Key"), "No.Such.Key");
    // The lookup wraps each key in angle brackets, so the result shows exactly where each mark was
    // expanded.
    const auto lookup = [](const std::string &key) { return "<" + key + ">"; };
    // A mark is a backslash followed by "@" on each side of a key. Here both pairs are expanded in
    // one pass: "\@One\@" becomes "<One>" and "\@Two\@" becomes "<Two>".
    EXPECT_EQ(ExpandLabelMarks("a \\@One\\@ and \\@Two\\@.", lookup), "a <One> and <Two>.");
    // The opening mark has no partner, so the text, including the mark, comes back unchanged.
    EXPECT_EQ(ExpandLabelMarks("open \\@One only", lookup), "open \\@One only");

    // Every property but "Preset" has its description.
    for (obs_property_t *p = obs_properties_first(view.props); p; obs_property_next(&p)) {
        // The obs_module_text fallback would return "<key>.Description" for a missing text, so a
        // description equal to that means the text is absent.
        const std::string name = obs_property_name(p);
        // "bitrate" is the only property whose text key differs from its name.
        const std::string key = name == "bitrate" ? "Bitrate.Target" : name;
        if (name != "Preset")
            EXPECT_NE(std::string(obs_property_long_description(p)), key + ".Description")
                << name;
    }
}

// Showing a property needs its view level; what the view hides goes back to
// its default.
TEST(SettingsView, ViewLevelsShowAndHiddenValuesReturnToDefaults)
{
    // Opened with the defaults' view level, without changing anything.
    SettingsViewFixture view(AMD::Codec::AVC);
    view.open();
    // At that level only these nine fields show. Everything else is present in the dialog but
    // hidden.
    EXPECT_EQ(view.visibleNames(),
              (Names{"Preset", "QualityPreset", "RateControlMethod", "PrePassMode", "bitrate",
                     "FillerData", "Interval.Keyframe", "View", "Debug"}));

    // Level 3 shows the advanced fields listed below. Some stay hidden because another field
    // decides them, not the level.
    view.change(Keys::View, 3);
    for (const char *key : {"Profile", "CodingType", "QueueSize", "Period.IDR.H264",
                            "FrameSkipping.Behaviour", "VBVBuffer.Strictness", "QP.Minimum",
                            "VBAQ", "BFrame.Pattern", "Period.BFrame", "Video.Adapter"})
        EXPECT_TRUE(view.visible(key)) << key;
    // The buffer size shows only once VBVBuffer is switched to 1 (see the end of the rate control
    // test). At its default the strictness field shows instead.
    EXPECT_FALSE(view.visible("VBVBuffer.Size"));
    EXPECT_FALSE(view.visible("BFrame.Reference")); // pattern 0
    // The view callback records the level it last applied under LastView.
    EXPECT_EQ(obs_data_get_int(view.settings, Keys::LastView), 3);

    // These values are written straight into the settings without firing any callback, as if the
    // user had typed them into fields that are now visible.
    obs_data_set_int(view.settings, Keys::Profile, 77);
    obs_data_set_int(view.settings, Keys::QueueSize, 16);
    obs_data_set_int(view.settings, Keys::PeriodIDRH264, 90);
    obs_data_set_int(view.settings, Keys::QPMinimum, 10);
    obs_data_set_double(view.settings, Keys::IntervalKeyframe, 5.0);
    // Lowering to level 0 hides the four fields and removes their user values, so the defaults
    // show through again.
    view.change(Keys::View, 0);
    for (const char *key : {"Profile", "QueueSize", "Period.IDR.H264", "QP.Minimum"}) {
        EXPECT_FALSE(view.visible(key)) << key;
        EXPECT_FALSE(obs_data_has_user_value(view.settings, key)) << key;
    }
    // With the user value 77 removed, Profile reads its default 100 and QueueSize its default 8.
    // Interval.Keyframe keeps 5.0 because it is visible at level 0.
    EXPECT_EQ(obs_data_get_int(view.settings, Keys::Profile), 100);
    EXPECT_EQ(obs_data_get_int(view.settings, Keys::QueueSize), 8);
    EXPECT_DOUBLE_EQ(obs_data_get_double(view.settings, Keys::IntervalKeyframe), 5.0);
}

// The dependent rules of rate control, B-frames and the VBV buffer.
TEST(SettingsView, RateControlAndBFramesDecideWhatIsShown)
{
    SettingsViewFixture view(AMD::Codec::AVC);
    view.open();
    // Level 2 is needed before any QP, VBAQ or B-frame field can show.
    view.change(Keys::View, 2);

    // Each case gives a rate control method and a B-frame pattern, with the names that must be
    // shown and the names that must be hidden after both are applied.
    struct Case {
        long long method;
        long long pattern;
        Names shown;
        Names hidden;
    } cases[] = {
        {3, 0, {"bitrate", "FillerData", "QP.Minimum", "VBAQ", "PrePassMode"},
         {"Bitrate.Peak", "QP.IFrame", "QP.PFrame", "QP.BFrame", "BFrame.Reference"}},
        {2, 2, {"bitrate", "Bitrate.Peak", "BFrame.Reference", "BFrame.DeltaQP"},
         {"FillerData", "QP.IFrame", "QP.BFrame", "BFrame.ReferenceDeltaQP"}},
        {0, 2, {"QP.IFrame", "QP.PFrame", "QP.BFrame"},
         {"bitrate", "Bitrate.Peak", "QP.Minimum", "QP.Maximum", "VBAQ", "PrePassMode",
          "FillerData"}},
        {0, 0, {"QP.IFrame", "QP.PFrame"}, {"QP.BFrame", "BFrame.DeltaQP"}},
    };
    // The cases run in sequence on one dialog, so each starts from the state the previous case
    // left.
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "method " << c.method << " pattern " << c.pattern);
        // The pattern is set before the method. Then QP.BFrame is given the user value 30 without
        // a callback, so the method change's pass alone decides whether that value survives.
        view.change(Keys::BFramePattern, c.pattern);
        obs_data_set_int(view.settings, Keys::QPBFrame, 30);
        view.change(Keys::RateControlMethod, c.method);
        for (const std::string &key : c.shown)
            EXPECT_TRUE(view.visible(key.c_str())) << key;
        for (const std::string &key : c.hidden)
            EXPECT_FALSE(view.visible(key.c_str())) << key;
        // A hidden B-frame QP loses its stored value.
        EXPECT_EQ(obs_data_get_int(view.settings, Keys::QPBFrame),
                  view.visible(Keys::QPBFrame) ? 30 : 22);
        // Each method change is recorded as the last applied method.
        EXPECT_EQ(obs_data_get_int(view.settings, Keys::LastRateControlMethod), c.method);
    }

    // The reference delta QP needs both a non-zero pattern and the reference switched on. Case {2,
    // 2} had the reference off and kept it hidden.
    view.change(Keys::BFramePattern, 1);
    view.change(Keys::BFrameReference, 1);
    EXPECT_TRUE(view.visible(Keys::BFrameReferenceDeltaQP));

    // The VBV buffer switch swaps fields: at 0 the strictness shows, and at 1 the explicit size
    // replaces it.
    EXPECT_TRUE(view.visible(Keys::VBVBufferStrictness));
    view.change(Keys::VBVBuffer, 1);
    EXPECT_FALSE(view.visible(Keys::VBVBufferStrictness));
    EXPECT_TRUE(view.visible(Keys::VBVBufferSize));
}

TEST(SettingsView, H265GroupOfPicturesAndQPRangesFollowTheView)
{
    // The same rules on the H.265 dialog, which has GOP fields in place of B-frames.
    SettingsViewFixture view(AMD::Codec::HEVC);
    view.open();
    // Compared with H.264's level 0, "Preset" is missing, and everything else matches.
    EXPECT_EQ(view.visibleNames(),
              (Names{"QualityPreset", "RateControlMethod", "PrePassMode", "bitrate", "FillerData",
                     "Interval.Keyframe", "View", "Debug"}));
    // The IDR period and the frame skipping period need level 3.
    view.change(Keys::View, 3);
    EXPECT_TRUE(view.visible(Keys::PeriodIDRH265));
    EXPECT_TRUE(view.visible(Keys::FrameSkippingPeriod));

    // At level 2 the GOP fields, the per-frame QP ranges and the tier are shown. The minimum GOP
    // size stays hidden while the GOP type is at its default.
    view.change(Keys::View, 2);
    for (const char *key : {"GOP.Size", "GOP.Type", "QP.IFrame.Minimum", "QP.PFrame.Maximum",
                            "Tier"})
        EXPECT_TRUE(view.visible(key)) << key;
    EXPECT_FALSE(view.visible(Keys::GOPSizeMinimum));

    // GOP type 1 replaces the single size with a minimum and a maximum.
    view.change(Keys::GOPType, 1);
    EXPECT_FALSE(view.visible(Keys::GOPSize));
    EXPECT_TRUE(view.visible(Keys::GOPSizeMinimum));
    EXPECT_TRUE(view.visible(Keys::GOPSizeMaximum));

    // Method 0 hides the QP ranges and shows the fixed I-frame QP instead, as the method-0 H.264
    // cases show for QP.Minimum.
    view.change(Keys::RateControlMethod, 0);
    EXPECT_FALSE(view.visible(Keys::QPIFrameMinimum));
    EXPECT_TRUE(view.visible(Keys::QPIFrame));
}

// The Twitch preset fixes constant bitrate, at least 500 kbit/s and a
// 2 s keyframe interval, with those fields disabled until the preset is
// cleared.
TEST(SettingsView, StreamingPresetFixesItsFieldsUntilCleared)
{
    SettingsViewFixture view(AMD::Codec::AVC);
    // Stored before opening, so these values are already in force when the preset acts. The
    // bitrate 300 is below the preset's floor, and the method and interval differ from what the
    // preset sets.
    obs_data_set_int(view.settings, Keys::Bitrate, 300);
    obs_data_set_int(view.settings, Keys::RateControlMethod, 2);
    obs_data_set_double(view.settings, Keys::IntervalKeyframe, 5.0);
    view.open();
    view.change(Keys::View, 1);
    // Preset 5 overwrites the method with 3 and the interval with 2.0, raises the bitrate from 300
    // to 500 and sets Profile 77. It then disables those fields, leaving only the bitrate
    // editable.
    view.change(Keys::Preset, 5);

    EXPECT_EQ(obs_data_get_int(view.settings, Keys::RateControlMethod), 3);
    EXPECT_EQ(obs_data_get_int(view.settings, Keys::Bitrate), 500);
    EXPECT_EQ(obs_data_get_int(view.settings, Keys::Profile), 77);
    EXPECT_DOUBLE_EQ(obs_data_get_double(view.settings, Keys::IntervalKeyframe), 2.0);
    for (const char *key : {"RateControlMethod", "Profile", "ProfileLevel", "Interval.Keyframe",
                            "FillerData", "MotionEstimation"})
        EXPECT_FALSE(view.enabled(key)) << key;
    EXPECT_TRUE(view.enabled(Keys::Bitrate));

    // Still in force when the dialog opens again; a higher bitrate stays.
    obs_data_set_int(view.settings, Keys::Bitrate, 6000);
    // Reopening applies the preset again: the fields stay disabled, and 6000 is kept because it is
    // already above the 500 floor.
    view.open();
    EXPECT_EQ(obs_data_get_int(view.settings, Keys::Bitrate), 6000);
    EXPECT_FALSE(view.enabled(Keys::RateControlMethod));

    // -1 is the empty preset. Choosing it re-enables the fields the preset had fixed.
    view.change(Keys::Preset, -1);
    EXPECT_TRUE(view.enabled(Keys::RateControlMethod));
    EXPECT_TRUE(view.enabled(Keys::IntervalKeyframe));
}

TEST(SettingsView, QualityPresetsSetTheirQP)
{
    // For each quality preset: the QP expected for both I- and P-frames, the B-frame QP, and the
    // B-frame pattern left afterwards.
    const struct {
        long long preset;
        long long iQP;
        long long bQP;
        long long pattern;
    } cases[] = {{2, 18, 18, 2}, {3, 15, 15, 2}, {4, 0, 22, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.preset);
        // A new fixture per case, so one preset's values and disabled fields never carry over into
        // the next case.
        SettingsViewFixture view(AMD::Codec::AVC);
        obs_data_set_int(view.settings, Keys::View, 1);
        // Pattern 2 is stored before opening so there is something for a preset to keep or lower.
        obs_data_set_int(view.settings, Keys::BFramePattern, 2);
        view.open();
        view.change(Keys::Preset, c.preset);
        // Every quality preset switches to method 0 and then disables the QP it set.
        EXPECT_EQ(obs_data_get_int(view.settings, Keys::RateControlMethod), 0);
        EXPECT_EQ(obs_data_get_int(view.settings, Keys::QPIFrame), c.iQP);
        EXPECT_EQ(obs_data_get_int(view.settings, Keys::QPPFrame), c.iQP);
        EXPECT_EQ(obs_data_get_int(view.settings, Keys::QPBFrame), c.bQP);
        EXPECT_EQ(obs_data_get_int(view.settings, Keys::BFramePattern), c.pattern);
        EXPECT_FALSE(view.enabled(Keys::QPIFrame));
    }
}

// "Reset to defaults" acts once: afterwards the preset is empty again and
// the user's next edits stay.
TEST(SettingsView, ResetToDefaultsActsOnceAndKeepsLaterEdits)
{
    SettingsViewFixture view(AMD::Codec::AVC);
    view.open();
    // Captured after opening has picked an adapter, to show below that a reset does not touch the
    // selection.
    const long long adapter = obs_data_get_int(view.settings, Keys::VideoAdapter);
    view.change(Keys::View, 3);
    obs_data_set_int(view.settings, Keys::Bitrate, 12000);
    obs_data_set_int(view.settings, Keys::QueueSize, 20);
    // Preset 0 is the reset. It puts the edited fields back to their defaults (bitrate 12000 to
    // 3500, queue 20 to 8, view 3 to 0) and sets the preset to -1.
    view.change(Keys::Preset, 0);

    EXPECT_EQ(obs_data_get_int(view.settings, Keys::Preset), -1);
    EXPECT_EQ(obs_data_get_int(view.settings, Keys::Bitrate), 3500);
    EXPECT_EQ(obs_data_get_int(view.settings, Keys::QueueSize), 8);
    EXPECT_EQ(obs_data_get_int(view.settings, Keys::View), 0);
    EXPECT_EQ(obs_data_get_int(view.settings, Keys::VideoAdapter), adapter);
    EXPECT_TRUE(view.enabled(Keys::RateControlMethod));

    // With the preset empty again, reopening applies nothing over these edits, so both survive the
    // reopen.
    view.change(Keys::Bitrate, 7000);
    view.change(Keys::RateControlMethod, 2);
    view.open();
    EXPECT_EQ(obs_data_get_int(view.settings, Keys::Bitrate), 7000);
    EXPECT_EQ(obs_data_get_int(view.settings, Keys::RateControlMethod), 2);
}

// Settings of older versions are carried over to today's keys once.
TEST(SettingsView, SettingsOfOlderVersionsMigrateOnce)
{
    {
        // Settings that carry an older packed version and keys prefixed "AMF.H264.".
        SettingsViewFixture view(AMD::Codec::AVC);
        obs_data_set_int(view.settings, Keys::Version, PackedVersion(1, 4, 3, 5));
        // The old strictness 20.0 reads back as 70.0 under the new key: the value is converted,
        // not copied.
        obs_data_set_double(view.settings, "AMF.H264.VBVBuffer.Strictness", 20.0);
        obs_data_set_int(view.settings, "AMF.H264.Bitrate.Target", 4200);
        // One old delta QP feeds both the B-frame and the reference B-frame delta QP.
        obs_data_set_int(view.settings, "AMF.H264.BFrame.DeltaQP", 3);
        // One old OpenCL switch turns on both the OpenCL transfer and the conversion.
        obs_data_set_int(view.settings, "AMF.H264.OpenCL", 1);
        // Stored as an integer 4 under the old key and read back as the double 4.0.
        obs_data_set_int(view.settings, "AMF.H264.KeyframeInterval", 4);
        obs_data_set_int(view.settings, "AMF.H264.BFrame.Pattern", 1);
        obs_data_set_int(view.settings, "AMF.H264.BFrame.Reference", 1);
        obs_data_set_int(view.settings, "AMF.H264.View", 2);
        view.open();
        EXPECT_DOUBLE_EQ(obs_data_get_double(view.settings, Keys::VBVBufferStrictness), 70.0);
        EXPECT_EQ(obs_data_get_int(view.settings, Keys::Bitrate), 4200);
        EXPECT_EQ(obs_data_get_int(view.settings, Keys::BFrameDeltaQP), 3);
        EXPECT_EQ(obs_data_get_int(view.settings, Keys::BFrameReferenceDeltaQP), 3);
        EXPECT_EQ(obs_data_get_int(view.settings, Keys::OpenCLTransfer), 1);
        EXPECT_EQ(obs_data_get_int(view.settings, Keys::OpenCLConversion), 1);
        EXPECT_DOUBLE_EQ(obs_data_get_double(view.settings, Keys::IntervalKeyframe), 4.0);
        EXPECT_EQ(obs_data_get_int(view.settings, Keys::View), 2);
        // The version is rewritten to 1 after migrating, which is what stops the next opening from
        // migrating again.
        EXPECT_EQ(obs_data_get_int(view.settings, Keys::Version), 1);
        // Once: the next opening neither raises the strictness again nor
        // brings back the old bitrate.
        view.change(Keys::Bitrate, 5000);
        view.open();
        EXPECT_DOUBLE_EQ(obs_data_get_double(view.settings, Keys::VBVBufferStrictness), 70.0);
        EXPECT_EQ(obs_data_get_int(view.settings, Keys::Bitrate), 5000);
    }
    {
        // For this older packed version the bitrate sits under the unprefixed "Bitrate.Target" and
        // is carried to "bitrate".
        SettingsViewFixture view(AMD::Codec::HEVC);
        obs_data_set_int(view.settings, Keys::Version, PackedVersion(2, 3, 0, 0));
        obs_data_set_int(view.settings, "Bitrate.Target", 8000);
        view.open();
        EXPECT_EQ(obs_data_get_int(view.settings, Keys::Bitrate), 8000);
        view.change(Keys::Bitrate, 2500);
        view.open();
        EXPECT_EQ(obs_data_get_int(view.settings, Keys::Bitrate), 2500);
    }
    {
        // Without a stored user Version no migration runs. Both old keys are ignored, and the
        // bitrate stays at its default 3500.
        SettingsViewFixture view(AMD::Codec::AVC);
        obs_data_set_int(view.settings, "Bitrate.Target", 8000);
        obs_data_set_int(view.settings, "AMF.H264.Bitrate.Target", 8000);
        view.open();
        EXPECT_EQ(obs_data_get_int(view.settings, Keys::Bitrate), 3500);
    }
}

// While an encoder runs, what cannot change during encoding is disabled.
TEST(SettingsView, SettingsFixedWhileEncodingAreDisabled)
{
    // The address of a local int is passed as the encoder instance. The int is never read by the
    // test; a non-null instance is what makes the view treat the encoder as running.
    int runningEncoder = 0;
    for (const auto codec : {AMD::Codec::AVC, AMD::Codec::HEVC}) {
        SCOPED_TRACE(AMD::CodecToString(codec));
        SettingsViewFixture view(codec);
        view.open(&runningEncoder);
        for (const char *key : {"QualityPreset", "Profile", "ProfileLevel", "CodingType",
                                "Video.API", "Video.Adapter", "MultiThreading", "QueueSize",
                                "Debug"})
            EXPECT_FALSE(view.enabled(key)) << key;
        EXPECT_TRUE(view.enabled(Keys::Bitrate));
        EXPECT_TRUE(view.enabled(Keys::View));
        // The rate control method and the keyframe interval stay editable during encoding for
        // H.264 only. H.265 disables both.
        EXPECT_EQ(view.enabled(Keys::RateControlMethod), codec == AMD::Codec::AVC);
        EXPECT_EQ(view.enabled(Keys::IntervalKeyframe), codec == AMD::Codec::AVC);

        // Reopening without an instance builds the idle dialog, where Profile is editable again.
        view.open();
        EXPECT_TRUE(view.enabled(Keys::Profile));
    }
}

// The capability pass: the bitrate limits in kbit/s and only the values
// the hardware offers.
TEST(SettingsView, CapabilitiesOfTheAdapterSetLimitsAndItems)
{
    for (const auto codec : {AMD::Codec::AVC, AMD::Codec::HEVC}) {
        SCOPED_TRACE(AMD::CodecToString(codec));
        // Created before the fixture, so every message from setup and both capability passes is
        // captured.
        LogCapture log;
        SettingsViewFixture view(codec);
        view.open();
        // A dialog opened again for the same adapter gets them as well.
        view.open();
        // The message checked here is the prefix the failed capability pass logs in the test
        // below.
        EXPECT_FALSE(log.contains("Exception occurred while updating capabilities"));
        for (const char *key : {"bitrate", "Bitrate.Peak"}) {
            // Both bitrate fields are limited to 10 to 100000 kbit/s.
            EXPECT_EQ(obs_property_int_min(view.property(key)), 10) << key;
            EXPECT_EQ(obs_property_int_max(view.property(key)), 100000) << key;
        }
        // Only the enabled items, in list order: the method values 0, 3, 2, 1.
        EXPECT_EQ(view.itemValues(Keys::RateControlMethod, true),
                  (std::vector<long long>{0, 3, 2, 1}));
        // The first enabled level is 0, which the label test shows as "Automatic".
        EXPECT_EQ(view.itemValues(Keys::ProfileLevel, true).front(), 0);
        if (codec == AMD::Codec::AVC) {
            // The stand-in always offers up to three B-frames.
            EXPECT_EQ(obs_property_int_max(view.property(Keys::BFramePattern)), 3);
        }
    }
}

// An adapter the temporary encoder cannot be made on: logged, and the rest
// of the dialog still works.
TEST(SettingsView, FailedCapabilityPassIsLoggedAndTheDialogGoesOn)
{
    LogCapture log;
    SettingsViewFixture view(AMD::Codec::HEVC);
    // Level 1 is set before opening, the same level the dialog-order test opens with.
    obs_data_set_int(view.settings, Keys::View, 1);
    view.open();
    // The second card encodes H.264 only.
    view.change(Keys::VideoAdapter, DrmFixtureTree::StandardSecondId);
    EXPECT_TRUE(log.contains(LOG_ERROR, "[AMF] Exception occurred while updating capabilities: "));
    EXPECT_EQ(obs_data_get_int(view.settings, Keys::LastVideoAdapter),
              DrmFixtureTree::StandardSecondId);
    // Visibility rules still work after the failure: method 0 shows the fixed I-frame QP and hides
    // the bitrate.
    view.change(Keys::RateControlMethod, 0);
    EXPECT_TRUE(view.visible(Keys::QPIFrame));
    EXPECT_FALSE(view.visible(Keys::Bitrate));
}

// Hardware without B-frames (the stand-in always offers three, so the
// capabilities are given here): the pattern is hidden at every view level
// and a stored pattern is lowered to 0; unsupported profiles are dropped.
TEST(SettingsView, HardwareWithoutBFramesHidesThePattern)
{
    SettingsViewFixture view(AMD::Codec::AVC);
    obs_data_set_int(view.settings, Keys::View, 1);
    obs_data_set_int(view.settings, Keys::BFramePattern, 2);
    obs_data_set_int(view.settings, Keys::Profile, 257);
    view.open();
    // The machine's own capabilities kept both stored values when opening, so the hand-built
    // capabilities below are what change them.
    ASSERT_EQ(obs_data_get_int(view.settings, Keys::BFramePattern), 2);
    ASSERT_EQ(obs_data_get_int(view.settings, Keys::Profile), 257);
    // These capabilities offer three profiles, two methods, bitrates and VBV size in bit/s, and no
    // B-frames.
    ViewCapabilities caps;
    caps.profiles = {66, 77, 100};
    caps.rateControlMethods = {0, 3};
    caps.targetBitrate = caps.peakBitrate = caps.vbvBufferSize = {100000, 50000000};
    caps.bframePatternMaximum = 0;
    // Applied straight to the built properties and settings, the same step a capability pass
    // takes.
    ApplyViewCapabilities(view.props, view.settings, caps);
    // With a B-frame maximum of 0, the stored pattern 2 is lowered to 0.
    EXPECT_EQ(obs_data_get_int(view.settings, Keys::BFramePattern), 0);
    // 257 is not among the offered profiles and is replaced by 100, the last offered one.
    EXPECT_EQ(obs_data_get_int(view.settings, Keys::Profile), 100);
    // Only the offered profiles and methods remain enabled in their lists.
    EXPECT_EQ(view.itemValues(Keys::Profile, true), (std::vector<long long>{66, 77, 100}));
    EXPECT_EQ(view.itemValues(Keys::RateControlMethod, true), (std::vector<long long>{0, 3}));
    // The limits are given in bit/s and shown in kbit/s: 100000 / 1000 = 100 and 50000000 / 1000 =
    // 50000.
    EXPECT_EQ(obs_property_int_min(view.property(Keys::VBVBufferSize)), 100);
    EXPECT_EQ(obs_property_int_max(view.property(Keys::VBVBufferSize)), 50000);

    // Method 0 would show the B-frame QP whenever a pattern is allowed. Here the fields stay
    // hidden at both level 1 and level 3.
    for (long long level : {1, 3}) {
        view.change(Keys::View, level);
        view.change(Keys::RateControlMethod, 0);
        for (const char *key : {"BFrame.Pattern", "QP.BFrame", "Period.BFrame", "Interval.BFrame"})
            EXPECT_FALSE(view.visible(key)) << key << " at view " << level;
    }
}
