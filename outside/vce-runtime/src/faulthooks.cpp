/*
 * Reads each test-hook count from its own environment variable into an optional value; a hook
 * stays empty whenever its text does not parse.
 */
#include "faulthooks.h"

#include <cerrno>
#include <cstdlib>

namespace {

std::optional<uint64_t> readCount(const char *name)
{
    const char *text = std::getenv(name);
    // The leading minus is rejected explicitly because strtoull would otherwise wrap "-1" to a
    // huge count.
    if (!text || !*text || *text == '-')
        return std::nullopt;
    char *end = nullptr;
    errno = 0;
    unsigned long long value = std::strtoull(text, &end, 10);
    // errno catches overflow and end catches trailing text: "12" gives 12, while "12x" gives no
    // hook.
    if (errno != 0 || *end != '\0')
        return std::nullopt;
    return uint64_t(value);
}

} // namespace

FaultHooks FaultHooks::fromEnvironment()
{
    FaultHooks hooks;
    hooks.failSubmitAfter = readCount("VCE_STANDIN_FAIL_SUBMIT_AFTER");
    hooks.failQueryAfter = readCount("VCE_STANDIN_FAIL_QUERY_AFTER");
    hooks.stallQueryAfter = readCount("VCE_STANDIN_STALL_QUERY_AFTER");
    hooks.inputQueue = readCount("VCE_STANDIN_INPUT_QUEUE");
    // A queue of 0 counts as unset, so the component's own property applies.
    if (hooks.inputQueue && *hooks.inputQueue == 0)
        hooks.inputQueue.reset();
    return hooks;
}
