#include "binding/settingsmigration.h"

#include "binding/settingskeys.h"

namespace Plugin {
namespace Interface {

namespace {

constexpr uint64_t Version1_4_3_5 = PackedVersion(1, 4, 3, 5);
constexpr uint64_t Version1_4_3_8 = PackedVersion(1, 4, 3, 8);
constexpr uint64_t Version2_0_0_0 = PackedVersion(2, 0, 0, 0);
constexpr uint64_t Version2_3_0_0 = PackedVersion(2, 3, 0, 0);

// Copies the stored value (whatever its type) of the old key when it has
// one; an old key without a stored value leaves the new key alone.
void CopyKey(obs_data_t *settings, const char *oldKey, const char *newKey)
{
    obs_data_item_t *item = obs_data_item_byname(settings, oldKey);
    if (!item)
        return;
    if (obs_data_item_has_user_value(item)) {
        switch (obs_data_item_gettype(item)) {
        case OBS_DATA_STRING:
            obs_data_set_string(settings, newKey, obs_data_item_get_string(item));
            break;
        case OBS_DATA_NUMBER:
            if (obs_data_item_numtype(item) == OBS_DATA_NUM_DOUBLE)
                obs_data_set_double(settings, newKey, obs_data_item_get_double(item));
            else
                obs_data_set_int(settings, newKey, obs_data_item_get_int(item));
            break;
        case OBS_DATA_BOOLEAN:
            obs_data_set_bool(settings, newKey, obs_data_item_get_bool(item));
            break;
        default:
            break;
        }
    }
    obs_data_item_release(&item);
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

// The 1.4.3 names of the parameter table, each into the key of its row.
void CopyLegacyKeys(obs_data_t *settings)
{
    for (const AMD::ParameterEntry &row : AMD::ParameterTable())
        if (row.key && row.legacyKey)
            CopyKey(settings, row.legacyKey, row.key);
}

// The names keys had up to their renaming, for settings of that version or
// older.
void CopyRenamedKeys(obs_data_t *settings, uint64_t version)
{
    for (const AMD::ParameterEntry &row : AMD::ParameterTable())
        if (row.key && row.renamedFrom && version <= row.renamedUntil)
            CopyKey(settings, row.renamedFrom, row.key);
}

} // namespace

void MigrateH264Settings(obs_data_t *settings)
{
    const uint64_t version = StoredVersion(settings);
    if (version == Version1_4_3_5)
        RaiseOldStrictness(settings);
    if (version == Version1_4_3_5 || version == Version1_4_3_8)
        CopyLegacyKeys(settings);
    if (version == Version1_4_3_5 || version == Version1_4_3_8 || version == Version2_0_0_0 ||
        version == Version2_3_0_0)
        CopyRenamedKeys(settings, version);
    obs_data_set_int(settings, Keys::Version, CurrentSettingsVersion);
}

// H.265 settings needing migration come from 2.3.0.0 only.
void MigrateH265Settings(obs_data_t *settings)
{
    if (StoredVersion(settings) == Version2_3_0_0)
        CopyRenamedKeys(settings, Version2_3_0_0);
    obs_data_set_int(settings, Keys::Version, CurrentSettingsVersion);
}

} // namespace Interface
} // namespace Plugin
