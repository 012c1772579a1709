#pragma once

// Typed access to the keys of the profile's "basic.ini" that the program
// reads and writes outside the engine's own start-up. The file itself is
// opened, given its defaults and kept by the engine; this is a view on it.

#include <QString>

#include <cstdint>

struct config_data;
typedef struct config_data config_t;

class Profile {
public:
    explicit Profile(config_t *basic = nullptr) : basic(basic) {}

    config_t *config() const { return basic; }

    // Video/OutputCX and Video/OutputCY: the size of the program picture.
    uint32_t outputWidth() const;
    uint32_t outputHeight() const;
    // Video/FPSInt: the whole frame rate the web pages draw at.
    uint32_t fpsInt() const;

    // SimpleOutput/VBitrate (kbit/s) and SimpleOutput/StreamEncoder.
    int64_t videoBitrate() const;
    QString streamEncoder() const;

    // General/MediaPath: where downloaded server files go; setting it
    // saves the file.
    QString mediaPath() const;
    void setMediaPath(const QString &path);

    // General/ShowProjection: the projection panel starts folded away.
    bool showProjection() const;
    // General/AutoRun: the program starts with the session.
    bool autoRun() const;

private:
    config_t *basic;
};
