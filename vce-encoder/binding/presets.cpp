/*
 * Applies the H.264 "Preset" choice to the stored settings and to the enabled state of the dialog
 * fields. Each call first enables every field, then gives each AVC row of the parameter table its
 * preset column's action. "Reset to defaults" instead clears every user value except the API and
 * adapter. Because enabling is redone on each call, fields disabled by one preset become editable
 * again once another preset, or none, is chosen.
 */
#include "binding/presets.h"

#include "binding/settingskeys.h"

#include <cstring>

namespace Plugin {
namespace Interface {

namespace {

void Disable(obs_properties_t *props, const char *key)
{
    // Keys with no property in this dialog are skipped rather than dereferenced.
    if (obs_property_t *property = obs_properties_get(props, key))
        obs_property_set_enabled(property, false);
}

double Stored(obs_data_t *settings, const AMD::ParameterEntry &row)
{
    // Integer kinds are widened to double, so a single comparison serves every row kind.
    return row.kind == AMD::Kind::Float ? obs_data_get_double(settings, row.key)
                                        : double(obs_data_get_int(settings, row.key));
}

void Store(obs_data_t *settings, const AMD::ParameterEntry &row, double value)
{
    // For non-float rows, the cast truncates, so a preset value of 2.7 is stored as 2.
    if (row.kind == AMD::Kind::Float)
        obs_data_set_double(settings, row.key, value);
    else
        obs_data_set_int(settings, row.key, static_cast<long long>(value));
}

// The row's value of the preset: fixed (set, field disabled), raised to at
// least the value, or back to the default with the field disabled.
void Apply(obs_properties_t *props, obs_data_t *settings, const AMD::ParameterEntry &row,
           const AMD::PresetValue &value)
{
    switch (value.action) {
    case AMD::PresetAction::Keep:
        break;
    case AMD::PresetAction::Fix:
        Store(settings, row, value.value);
        Disable(props, row.key);
        break;
    case AMD::PresetAction::Raise:
        // Raise only lifts values. For example, a stored 5 with a preset value of 8 becomes 8,
        // while a stored 10 stays 10.
        if (Stored(settings, row) < value.value)
            Store(settings, row, value.value);
        break;
    case AMD::PresetAction::Reset:
        // Removing the user value lets the default show through.
        obs_data_unset_user_value(settings, row.key);
        Disable(props, row.key);
        break;
    }
}

void SetAllEnabled(obs_properties_t *props)
{
    for (obs_property_t *property = obs_properties_first(props); property;
         obs_property_next(&property))
        obs_property_set_enabled(property, true);
}

void ResetToDefaults(obs_properties_t *props, obs_data_t *settings)
{
    for (obs_property_t *property = obs_properties_first(props); property;
         obs_property_next(&property)) {
        const char *key = obs_property_name(property);
        obs_property_set_enabled(property, true);
        // The API and adapter are skipped, so the device choice survives the reset.
        if (std::strcmp(key, Keys::VideoAPI) == 0 || std::strcmp(key, Keys::VideoAdapter) == 0)
            continue;
        obs_data_unset_user_value(settings, key);
    }
    // A one-off action: left selected it would undo every later edit.
    obs_data_set_int(settings, Keys::Preset, static_cast<int64_t>(H264Preset::None));
}

} // namespace

void ApplyH264Preset(obs_properties_t *props, obs_data_t *settings)
{
    const auto preset = static_cast<H264Preset>(obs_data_get_int(settings, Keys::Preset));
    if (preset == H264Preset::ResetToDefaults) {
        ResetToDefaults(props, settings);
        return;
    }
    SetAllEnabled(props);
    // Presets outside the Recording to YouTube range, including none, only re-enable fields.
    // Otherwise, the table column is the preset's value minus one.
    if (preset < H264Preset::Recording || preset > H264Preset::YouTube)
        return;
    const auto column = static_cast<size_t>(preset) - 1;
    for (const AMD::ParameterEntry &row : AMD::ParameterTable())
        if (row.key && AMD::HoldsFor(row.codecs, AMD::Codec::AVC))
            Apply(props, settings, row, row.presets[column]);
}

} // namespace Interface
} // namespace Plugin
