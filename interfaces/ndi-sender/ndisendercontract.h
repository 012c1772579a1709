#pragma once

// What the network sender module ("ndi-sender") and its users agree on: the
// libobs type id of its filter, the filter's settings and procedures, and
// where its local senders are found. The values are stored in saved scenes
// and known to receivers: rename a constant freely, never change a value.

#include <procedures/proceduredeclaration.h>
#include <publishing/publishingfilter.h>

namespace ndisender
{

// Type id of the filter that publishes the picture and sound of the source
// it is on.
inline constexpr const char *filterId = "ndi_filter";

// string: the sender's name on this machine and on the network (1 to 255
// bytes; another name publishes nothing).
inline constexpr const char *senderName = "ndi_name";
// int, default defaultPort: port the SRT stream listens on.
inline constexpr const char *port = "port";
// string, default empty: address the SRT stream listens on; empty listens
// on all of the machine's addresses.
inline constexpr const char *address = "address";
// int, kbit/s, default 6000 (500 to 50000): video bit rate of the stream.
inline constexpr const char *bitrate = "bitrate";

// Value of port when the settings give none.
inline constexpr int defaultPort = 9710;

// Frame-sharing namespace the senders on this machine are registered in
// (receivers list and open them there).
inline constexpr const char *localNamespace = "ndi";

// The filter answers publishing::isSending (publishing/publishingfilter.h):
// sending is true once a picture went out under the filter's name on this
// machine and the network listener is up.

// Procedure: how the filter is doing, for diagnostics and benches. The
// counts of the network are those of its current stream (a change of the
// settings starts a new one).
inline constexpr const char *getStats = "get_stats";
// out int: pictures sent to the network.
inline constexpr const char *picturesSent = "pictures_sent";
// out int: pictures dropped because the network receiver did not keep up.
inline constexpr const char *picturesDropped = "pictures_dropped";
// out bool: a network receiver is connected.
inline constexpr const char *receiver = "receiver";
// out int, nanoseconds: graphics-thread time spent capturing pictures since
// the filter was made.
inline constexpr const char *captureCpuNs = "capture_cpu_ns";
inline constexpr const char *getStatsDeclaration =
    "void get_stats(out int pictures_sent, out int pictures_dropped, out bool receiver, "
    "out int capture_cpu_ns)";
static_assert(procedures::declares(getStatsDeclaration, {getStats, picturesSent, picturesDropped,
                                                         receiver, captureCpuNs}));

} // namespace ndisender
