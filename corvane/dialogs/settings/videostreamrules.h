#pragma once

// The video stream page's rules: the frame-rate and quality choices and
// the canvas size in the profile's "basic.ini", and the web pages'
// hardware acceleration in the global configuration. Every change is saved
// safely at once; a frame-rate change needs a video reset by the caller.

#include <QList>
#include <QString>

#include <optional>

struct config_data;
typedef struct config_data config_t;

class VideoStreamRules {
public:
    struct FrameRateChoice {
        QString text;
        int fps; // -1: leave the frame rate as it is
    };
    struct PresetChoice {
        QString text;
        QString preset;
    };
    struct Canvas {
        int width;
        int height;
    };

    // The canvas sides the size fields accept.
    static constexpr int minimumSide = 200;
    static constexpr int maximumSide = 5000;

    VideoStreamRules(config_t *basic, config_t *global) : basic(basic), global(global) {}

    static QList<FrameRateChoice> frameRateChoices();
    static QList<PresetChoice> presetChoices();

    // The choice showing Video/FPSInt; "自动" (0) when none matches.
    int frameRateIndex() const;
    // Video/QualityPreset; an absent or empty one becomes "balanced"
    // (stored).
    QString preset();
    int presetIndex();
    Canvas canvas() const;

    // Stores a frame rate of fps frames per second; returns false (and
    // changes nothing) for "自动".
    bool applyFrameRate(int fps);
    // Stores the preset with its bitrates.
    void applyPreset(const QString &preset);
    // The size the fields hold, when both are whole numbers the fields
    // accept; a field still being typed ("150", "9999") gives none.
    static std::optional<Canvas> acceptableCanvas(const QString &width, const QString &height);
    // Stores the fields' size when it is acceptable; returns whether it did.
    bool applyCanvas(const QString &width, const QString &height);

    // General/BrowserHWAccel of the global configuration.
    bool hardwareAcceleration() const;
    // Stores it; returns whether the value changed.
    bool storeHardwareAcceleration(bool on);

private:
    void save();

    config_t *basic;
    config_t *global;
};
