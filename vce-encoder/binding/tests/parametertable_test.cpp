// The parameter table against what it describes: the runtime components of
// both codecs (the stand-in's, which describe every property they have) and
// the settings views built from it.

#include "settingsviewfixture.h"

#include "binding/h264settingsview.h"
#include "binding/h265settingsview.h"
#include "devices/api.h"
#include "encoders/encoderh264.h"
#include "encoders/encoderh265.h"
#include "encoders/parametertable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace Plugin;
using namespace Plugin::AMD;

namespace
{

template <class Codec> struct WithComponent : Codec {
    using Codec::Codec;
    amf::AMFComponent *Component() { return this->encoder; }
};

template <class Codec> std::unique_ptr<WithComponent<Codec>> MakeEncoder()
{
    const std::shared_ptr<API::IAPI> api = API::GetAPI("Linux DRM");
    return std::make_unique<WithComponent<Codec>>(api, api->EnumerateAdapters().front(), false,
                                                  false, ColorFormat::NV12, ColorSpace::BT709,
                                                  false, false, 0);
}

std::string RowName(const ParameterEntry &row)
{
    return row.key ? row.key : "parameter " + std::to_string(int(row.id));
}

// Every property a row names for a codec is one the codec's component
// has, of the type the row's kind sets, and only that row carries the id
// for the codec. A listed enumeration value of ours maps to a value the
// component lists.
void CheckProperties(Codec codec, amf::AMFComponent *component)
{
    const int codecIndex = CodecIndex(codec);
    for (const ParameterEntry &row : ParameterTable()) {
        const wchar_t *name = row.property[codecIndex];
        if (!name)
            continue;
        SCOPED_TRACE(RowName(row));
        const amf::AMFPropertyInfo *info = nullptr;
        ASSERT_EQ(component->GetPropertyInfo(name, &info), amf::AMF_OK);
        EXPECT_EQ(FindProperty(codec, row.id), &row);
        const std::vector<EnumEntry> &values = row.values[codecIndex].Entries();
        switch (row.kind) {
        case Kind::Switch:
            EXPECT_EQ(info->type, amf::AMF_VARIANT_BOOL);
            break;
        case Kind::Integer:
            EXPECT_EQ(info->type, amf::AMF_VARIANT_INT64);
            break;
        case Kind::Enumeration:
            // Without values the codec class converts (a switch).
            if (values.empty())
                break;
            EXPECT_EQ(info->type, amf::AMF_VARIANT_INT64);
            for (const EnumEntry &value : values) {
                bool listed = false;
                for (auto *entry = info->enumDescription; entry && entry->name; ++entry)
                    listed = listed || entry->value == value.component;
                EXPECT_TRUE(listed) << "ours " << value.ours;
            }
            break;
        default:
            break;
        }
    }
}

std::vector<long long> ItemValues(obs_property_t *list)
{
    std::vector<long long> values;
    for (size_t index = 0; index < obs_property_list_item_count(list); ++index)
        values.push_back(obs_property_list_item_int(list, index));
    return values;
}

// Every setting of the codec the table shows has its field, and its
// default is a value the field can show: within the field's limits, which
// are the table's range, or one of its list items.
void CheckFields(Codec codec, obs_properties_t *props)
{
    const int codecIndex = CodecIndex(codec);
    for (const ParameterEntry &row : ParameterTable()) {
        if (!row.key || !HoldsFor(row.codecs, codec))
            continue;
        SCOPED_TRACE(row.key);
        obs_property_t *field = obs_properties_get(props, row.key);
        ASSERT_EQ(field != nullptr, row.field);
        if (!field)
            continue;
        const double value = row.defaults[codecIndex];
        const obs_property_type type = obs_property_get_type(field);
        if (type == OBS_PROPERTY_INT || type == OBS_PROPERTY_FLOAT) {
            const bool integer = type == OBS_PROPERTY_INT;
            EXPECT_EQ(integer ? obs_property_int_min(field) : obs_property_float_min(field),
                      row.minimum);
            EXPECT_EQ(integer ? obs_property_int_max(field) : obs_property_float_max(field),
                      row.maximum);
            EXPECT_GE(value, row.minimum);
            EXPECT_LE(value, row.maximum);
        } else if (type == OBS_PROPERTY_LIST &&
                   obs_property_list_format(field) == OBS_COMBO_FORMAT_INT && !row.items.empty()) {
            // (The adapters are listed only once the machine's are known.)
            const std::vector<long long> items = ItemValues(field);
            EXPECT_EQ(std::count(items.begin(), items.end(), (long long)value), 1)
                << "default " << value;
        }
    }
    for (obs_property_t *field = obs_properties_first(props); field; obs_property_next(&field))
        EXPECT_NE(FindSetting(codec, obs_property_name(field)), nullptr)
            << obs_property_name(field);
}

} // namespace

TEST(ParameterTable, PropertiesAreTheCodecsComponentsOwnOfTheRowsKind)
{
    SettingsViewFixture machine(Codec::AVC);
    CheckProperties(Codec::AVC, MakeEncoder<EncoderH264>()->Component());
    CheckProperties(Codec::HEVC, MakeEncoder<EncoderH265>()->Component());
}

TEST(ParameterTable, SettingsHaveTheirFieldsAndDefaultsTheFieldsCanShow)
{
    SettingsViewFixture machine(Codec::AVC);
    for (const Codec codec : {Codec::AVC, Codec::HEVC}) {
        SCOPED_TRACE(CodecToString(codec));
        obs_properties_t *props = codec == Codec::HEVC
                                      ? Interface::H265SettingsView::Build(nullptr)
                                      : Interface::H264SettingsView::Build(nullptr);
        CheckFields(codec, props);
        obs_properties_destroy(props);
    }
}
