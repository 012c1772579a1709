/*
 * Registers a codec's defaults from the parameter table into a libobs settings object, choosing
 * the setter by each row's kind. Rows without a key, or not holding for the codec, are skipped.
 * Each default is read from the codec's own column of the row.
 */
#include "binding/settingskeys.h"

#include <obs-data.h>

namespace Plugin {
namespace Interface {

void ApplySettingDefaults(AMD::Codec codec, obs_data_t *settings)
{
    const int codecIndex = AMD::CodecIndex(codec);
    for (const AMD::ParameterEntry &row : AMD::ParameterTable()) {
        if (!row.key || !AMD::HoldsFor(row.codecs, codec))
            continue;
        const double value = row.defaults[codecIndex];
        switch (row.kind) {
        case AMD::Kind::Switch:
        case AMD::Kind::Integer:
        case AMD::Kind::Enumeration:
            // The table's double default is truncated to an integer for these kinds.
            obs_data_set_default_int(settings, row.key, static_cast<long long>(value));
            break;
        case AMD::Kind::Float:
            obs_data_set_default_double(settings, row.key, value);
            break;
        case AMD::Kind::Boolean:
            // Any nonzero default becomes true.
            obs_data_set_default_bool(settings, row.key, value != 0.0);
            break;
        case AMD::Kind::Text:
            // Text rows ignore the table's number.
            obs_data_set_default_string(settings, row.key, "");
            break;
        // Structure rows get no default at all.
        case AMD::Kind::Structure:
            break;
        }
    }
}

} // namespace Interface
} // namespace Plugin
