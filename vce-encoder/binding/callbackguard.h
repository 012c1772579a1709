#pragma once

// libobs calls the encoder types through plain C callbacks; no exception
// may leave them. GuardCallback runs a callback's body and turns an
// exception into its log line and the callback's failure value.

#include "base/pluginlog.h"

#include <exception>
#include <utility>

namespace Plugin {
namespace Interface {

// `name` is the qualified callback name for the log
// ("Plugin::Interface::H264Interface::update").
template<typename Result, typename Body>
Result GuardCallback(const char *name, Result failure, Body &&body)
{
    try {
        return std::forward<Body>(body)();
    } catch (const std::exception &error) {
        PLOG_ERROR("Unexpected exception in %s: %s", name, error.what());
    } catch (...) {
        PLOG_ERROR("Unexpected unknown exception in %s.", name);
    }
    return failure;
}

template<typename Body>
void GuardCallback(const char *name, Body &&body)
{
    GuardCallback<bool>(name, false, [&body]() {
        std::forward<Body>(body)();
        return true;
    });
}

} // namespace Interface
} // namespace Plugin
