#pragma once

// A libobs output for tests, "corvane_test_encoded_file": it takes the
// packets of one video encoder (no audio) and writes them with libavformat
// into a file whose name picks the container (".mp4", ".mkv"). The stream
// gets the encoder's extra data as its header, the packets keep the pts and
// dts libobs gives them (libobs counts them in 1/timebase_den seconds) and
// their keyframe flags.

#include <obs.hpp>

#include <chrono>
#include <string>

class EncodedFileOutput {
public:
    // Registers the output type once per process and creates an output
    // writing to path with videoEncoder (which needs libobs's video set).
    EncodedFileOutput(const std::string &path, obs_encoder_t *videoEncoder);
    ~EncodedFileOutput();

    EncodedFileOutput(const EncodedFileOutput &) = delete;
    EncodedFileOutput &operator=(const EncodedFileOutput &) = delete;

    // Starts the encoder and the output; false with lastError() when libobs
    // or the file refuses.
    bool start();
    // Stops the output, waits until libobs has let it go (at most timeout)
    // and finishes the file. False when the output did not stop in time or
    // the file could not be finished.
    bool stop(std::chrono::milliseconds timeout = std::chrono::seconds(10));

    obs_output_t *output() const { return handle; }
    // Packets written so far.
    int packets() const;
    // Whether the encoder reported a failure (libobs then hands the output
    // no packet and stops it).
    bool encoderFailed() const;
    std::string lastError() const;

    // The state the output type's callbacks work on (encodedfileoutput.cpp).
    struct Writer;

private:
    obs_output_t *handle = nullptr;
    Writer *writer = nullptr; // owned by the output
};
