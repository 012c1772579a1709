#include "encoders/encoder.h"

#include "encoders/codecproperties.h"

#include <cstring>
#include <exception>

namespace Plugin {
namespace AMD {

namespace {

constexpr LogGroup LastLogGroup = LogGroup::Experimental;

// The value of a row's line; a value the hardware does not have reads
// "N/A".
std::string LogValueText(Encoder &encoder, const ParameterEntry &row)
{
    try {
        if (row.logValue)
            return row.logValue(encoder);
        if (row.kind == Kind::Switch)
            return SwitchText(encoder.GetSwitch(row.id, "LogParameters"));
        return std::to_string(encoder.GetNumber(row.id, "LogParameters"));
    } catch (const std::exception &) {
        return "N/A";
    }
}

} // namespace

void Encoder::LogParameters()
{
    if (!properties)
        return;
    const int codecIndex = CodecIndex(codec);
    LogParameter("Encoder Parameters:");
    // Each group's headings are printed where they differ from the last
    // ones printed.
    std::vector<const char *> printed;
    for (int group = 0; group <= int(LastLogGroup); ++group) {
        const std::vector<const char *> headings = LogHeadings(LogGroup(group), codec);
        for (const ParameterEntry &row : ParameterTable()) {
            const char *line = row.logLine[codecIndex];
            if (row.logGroup != LogGroup(group) || !line)
                continue;
            size_t same = 0;
            while (same < printed.size() && same < headings.size() &&
                   std::strcmp(printed[same], headings[same]) == 0)
                ++same;
            for (size_t level = same; level < headings.size(); ++level)
                LogParameter("%s", headings[level]);
            printed = headings;
            LogParameter(line, LogValueText(*this, row).c_str());
        }
    }
}

} // namespace AMD
} // namespace Plugin
