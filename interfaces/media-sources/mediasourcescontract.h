#pragma once

// What the media-sources module and its users agree on: the libobs type ids
// it registers, the settings each type reads and the procedures it offers.
// The module registers and reads these names; the program and the tests
// create and set up sources with them. The values are stored in saved
// scenes and profiles: rename a constant freely, never change a value.

#include <procedures/proceduredeclaration.h>

namespace mediasources
{

// Setting of the video and slideshow sources, "<width>x<height>" in pixels
// (such as "1920x1080"): the slideshow fits its pictures into that area;
// the video accepts it and keeps the file's own size (the scene item
// scales it). Empty: the slideshow takes the size of the picture shown.
inline constexpr const char *useCustomSize = "use_custom_size";

// The video source: plays a video (with its sound) or a sound file.
namespace video
{

// Type id of the input source.
inline constexpr const char *id = "ffmpeg_source";

// bool, default true: play localFile; false plays the address in input.
inline constexpr const char *isLocalFile = "is_local_file";
// string: path of the file to play.
inline constexpr const char *localFile = "local_file";
// string: a network address (or path) played when isLocalFile is false.
inline constexpr const char *input = "input";
// bool, default false: start again after the end.
inline constexpr const char *looping = "looping";
// bool, default true: show nothing once the end is reached (false keeps
// the last picture).
inline constexpr const char *clearOnMediaEnd = "clear_on_media_end";
// bool, default false: decode on the graphics hardware where it can.
inline constexpr const char *hwDecode = "hw_decode";
// int, default 0: decoder threads; 0 lets the decoder choose.
inline constexpr const char *decoderThreads = "decoder_threads";
// int, milliseconds, default 15000: longest wait for the input to open.
inline constexpr const char *openTimeoutMs = "open_timeout_ms";
// int, milliseconds, default 10000: longest wait for data while reading.
inline constexpr const char *readTimeoutMs = "read_timeout_ms";

// Procedure: counts since the source was made, for diagnostics and benches.
inline constexpr const char *getPlaybackStatistics = "get_playback_statistics";
// out int: video frames shown.
inline constexpr const char *framesShown = "frames_shown";
// out int: video frames skipped because they came far too late.
inline constexpr const char *framesDropped = "frames_dropped";
// out int: times playing started again after the end.
inline constexpr const char *loops = "loops";
inline constexpr const char *getPlaybackStatisticsDeclaration =
    "void get_playback_statistics(out int frames_shown, out int frames_dropped, out int loops)";
static_assert(procedures::declares(getPlaybackStatisticsDeclaration,
                                   {getPlaybackStatistics, framesShown, framesDropped, loops}));

} // namespace video

// The slideshow source: pictures from files, one after the other.
namespace slideshow
{

// Type id of the input source.
inline constexpr const char *id = "slideshow";

// array of objects: the pictures, in the order they are shown; each
// object holds its path under fileValue.
inline constexpr const char *files = "files";
// string, in each object of files: path of one picture.
inline constexpr const char *fileValue = "value";
// int, milliseconds, default 8000 (at least 50): how long each picture shows.
inline constexpr const char *slideTime = "slide_time";
// bool, default true: start again after the last picture (false keeps it).
inline constexpr const char *loop = "loop";

} // namespace slideshow

// The desktop audio source: the sound the machine plays.
namespace desktopaudio
{

// Type id of the input source (the one profiles already use for desktop
// audio).
inline constexpr const char *id = "wasapi_output_capture";

// string, default defaultDevice: the sound device captured.
inline constexpr const char *deviceId = "device_id";
// Value of deviceId: whatever the sound server plays on by default.
inline constexpr const char *defaultDevice = "default";

} // namespace desktopaudio

} // namespace mediasources
