/*
 * Translates enumeration values both ways between our numbering and the component's by a linear
 * scan of the mapping's entries, where the first matching entry wins; an unmatched value raises
 * "Invalid Parameter", except in TryFromComponent, which returns empty.
 */
#include "encoders/codecproperties.h"

#include <stdexcept>

namespace Plugin {
namespace AMD {

int64_t EnumMapping::ToComponent(int64_t ours) const
{
    for (const EnumEntry &entry : entries)
        if (entry.ours == ours)
            return entry.component;
    throw std::runtime_error("Invalid Parameter");
}

std::optional<int64_t> EnumMapping::TryFromComponent(int64_t component) const
{
    for (const EnumEntry &entry : entries)
        if (entry.component == component)
            return entry.ours;
    return std::nullopt;
}

int64_t EnumMapping::FromComponent(int64_t component) const
{
    if (const std::optional<int64_t> ours = TryFromComponent(component))
        return *ours;
    throw std::runtime_error("Invalid Parameter");
}

} // namespace AMD
} // namespace Plugin
