#include "runtime/customwriter.h"

#include "base/pluginlog.h"
#include "base/widetext.h"

#include <string>

namespace Plugin::AMD {

void CustomWriter::Write(const wchar_t * /*scope*/, const wchar_t *message)
{
    // Converted here rather than by the log's "%ls", which depends on the
    // process locale and drops the whole line for a character the locale
    // cannot show.
    const std::string text = Plugin::ToUtf8(message, MaximumLength);
    PLOG_DEBUG("%.*s", int(text.size()), text.c_str());
}

void CustomWriter::Flush()
{
}

} // namespace Plugin::AMD
