#pragma once

// Media made by the FFmpeg command line for tests.

#include <string>
#include <vector>

// Runs "ffmpeg -y -loglevel error <arguments> <output>"; throws with
// ffmpeg's message when it fails (or is not installed).
void makeMedia(const std::vector<std::string> &arguments,
               const std::string &output);

// A clip of one colour (an FFmpeg colour name) with an optional tone.
void makeColourClip(const std::string &output, const std::string &colour,
                    double seconds, bool withSound = true,
                    const std::string &size = "320x180", int fps = 30);

// A picture of one colour.
void makeColourPicture(const std::string &output, const std::string &colour,
                       const std::string &size = "320x180");
