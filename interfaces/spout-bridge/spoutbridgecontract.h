#pragma once

// What the frame-sharing module ("spout-bridge") and its users agree on: the
// libobs type ids of its filter, output and capture source, and their
// settings. The values are stored in saved scenes and
// profiles: rename a constant freely, never change a value.

#include <publishing/publishingfilter.h>

namespace spoutbridge
{

// The filter that shares the picture of the source it is on, passing the
// picture through unchanged.
namespace filter
{

// Type id of the filter.
inline constexpr const char *id = "win_spout_filter";

// string, default the module's text "defaultfiltername": name of the sender
// (1 to 255 bytes; another name shares nothing).
inline constexpr const char *senderName = "spout_filter_name";
// Property button: applies the name typed into the filter's properties.
inline constexpr const char *applyButton = "win_spout_apply";

// The filter answers publishing::isSending (publishing/publishingfilter.h):
// sending is true while a sender is published under the filter's name and
// its last frame went out; state tells what the last send came to.

} // namespace filter

// The output that shares libobs's whole output picture as a sender.
namespace output
{

// Type id of the output.
inline constexpr const char *id = "spout_output";

// string: name of the sender; when empty, typedName names it.
inline constexpr const char *senderName = "senderName";
// string: the name typed into the output's properties.
inline constexpr const char *typedName = "spout_output_name";

} // namespace output

// The input source that shows the picture of another program's sender.
namespace capture
{

// Type id of the input source.
inline constexpr const char *id = "spout_capture";

// string, default firstAvailable: name of the sender to show.
inline constexpr const char *senders = "spoutsenders";
// Value of senders: show the first sender published, whatever its name.
inline constexpr const char *firstAvailable = "usefirstavailablesender";
// int, milliseconds, default 100: least time between two attempts to find
// the sender while it is not there.
inline constexpr const char *tickSpeedLimit = "tickspeedlimit";
// int, one of the composite modes below (anything else is opaque): how the
// sender's picture is drawn.
inline constexpr const char *compositeMode = "compositemode";

// Values of compositeMode.
// Alpha ignored: the picture covers what lies below.
inline constexpr long long compositeOpaque = 1;
// The colours are taken as multiplied by alpha: divided by it, then blended.
inline constexpr long long compositeAlpha = 2;
// Straight alpha, blended as usual.
inline constexpr long long compositeDefault = 3;
// Premultiplied: the colours are added to what lies below, which is weighted
// by one minus alpha.
inline constexpr long long compositePremultiplied = 4;

} // namespace capture

} // namespace spoutbridge
