/*
 * Shows and hides settings by the "View" level stored in the settings. A hidden setting loses its
 * user value and works with its default again. CurrentView clamps the stored number into the
 * ViewLevel range.
 */
#include "binding/viewlevels.h"

namespace Plugin {
namespace Interface {

void ShowSetting(obs_properties_t *props, obs_data_t *settings, const char *key, bool shown)
{
    obs_property_t *property = obs_properties_get(props, key);
    if (!property)
        return;
    obs_property_set_visible(property, shown);
    if (!shown)
        obs_data_unset_user_value(settings, key);
}

void ApplyViewLevels(obs_properties_t *props, obs_data_t *settings, AMD::Codec codec,
                     ViewLevel view)
{
    for (const AMD::ParameterEntry &row : AMD::ParameterTable())
        if (row.key && row.level && AMD::HoldsFor(row.codecs, codec))
            ShowSetting(props, settings, row.key, view >= *row.level);
}

ViewLevel CurrentView(obs_data_t *settings)
{
    const int64_t view = obs_data_get_int(settings, Keys::View);
    // Values at or below 0 give Basic and values of 3 or more give Master. For example, -1 gives
    // Basic, 7 gives Master, and 2 is cast unchanged.
    if (view <= 0)
        return ViewLevel::Basic;
    return view >= 3 ? ViewLevel::Master : static_cast<ViewLevel>(view);
}

} // namespace Interface
} // namespace Plugin
