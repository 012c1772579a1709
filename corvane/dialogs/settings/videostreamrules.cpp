/*
 * Maps the video page's controls onto the profile configuration, and the web pages' hardware
 * acceleration onto the global one. The choice lists are built anew on each call, and the index
 * lookups match stored values against them by position. Each apply or store method writes its keys
 * and saves at once: profile writes go through save, and the global write is saved directly.
 */
#include "videostreamrules.h"

#include "engine/basicconfig.h"

#include <util/config-file.h>

QList<VideoStreamRules::FrameRateChoice> VideoStreamRules::frameRateChoices()
{
    return {{QStringLiteral("自动"), -1},
            {QStringLiteral("15"), 15},
            {QStringLiteral("30"), 30},
            {QStringLiteral("60"), 60},
            {QStringLiteral("120"), 120}};
}

QList<VideoStreamRules::PresetChoice> VideoStreamRules::presetChoices()
{
    return {{QStringLiteral("速度优先"), QStringLiteral("speed")},
            {QStringLiteral("画质均衡"), QStringLiteral("balanced")},
            {QStringLiteral("质量优先"), QStringLiteral("quality")}};
}

int VideoStreamRules::frameRateIndex() const
{
    // The stored rate is compared with each choice's fps. A rate with no matching choice, such as
    // 25, falls back to index 0.
    const auto stored = int64_t(config_get_uint(basic, "Video", "FPSInt"));
    const QList<FrameRateChoice> choices = frameRateChoices();
    for (int i = 0; i < choices.size(); ++i)
        if (choices[i].fps == stored)
            return i;
    return 0;
}

QString VideoStreamRules::preset()
{
    const QString stored = QString::fromUtf8(config_get_string(basic, "Video", "QualityPreset"));
    // An absent key also reads as empty here. setDefaults gives QualityPreset an empty default, so
    // the first read of a profile stores "balanced".
    if (!stored.isEmpty())
        return stored;
    config_set_string(basic, "Video", "QualityPreset", "balanced");
    save();
    return QStringLiteral("balanced");
}

int VideoStreamRules::presetIndex()
{
    const QString current = preset();
    const QList<PresetChoice> choices = presetChoices();
    for (int i = 0; i < choices.size(); ++i)
        if (choices[i].preset == current)
            return i;
    // Returns -1 for a stored preset that matches none of the choices.
    return -1;
}

VideoStreamRules::Canvas VideoStreamRules::canvas() const
{
    return {int(config_get_uint(basic, "Video", "OutputCX")),
            int(config_get_uint(basic, "Video", "OutputCY"))};
}

bool VideoStreamRules::applyFrameRate(int fps)
{
    // Rejects the first choice's -1, and any other non-positive rate, before anything is written.
    if (fps <= 0)
        return false;
    // All the rate keys are written together so they agree: 60 gives FPSInt 60, FPSNum 60, FPSDen
    // 1, FPSCommon "60" and FPSType 1.
    config_set_uint(basic, "Video", "FPSInt", uint64_t(fps));
    config_set_uint(basic, "Video", "FPSNum", uint64_t(fps));
    config_set_uint(basic, "Video", "FPSDen", 1);
    config_set_string(basic, "Video", "FPSCommon", QByteArray::number(fps).constData());
    config_set_uint(basic, "Video", "FPSType", 1);
    save();
    return true;
}

void VideoStreamRules::applyPreset(const QString &preset)
{
    config_set_string(basic, "Video", "QualityPreset", preset.toUtf8().constData());
    // Any preset other than quality or balanced, including speed and unknown names, gets 4500. The
    // audio bitrate is 128 in every case.
    const int bitrate = preset == QLatin1String("quality")    ? 8000
                        : preset == QLatin1String("balanced") ? 6000
                                                              : 4500;
    config_set_int(basic, "SimpleOutput", "VBitrate", bitrate);
    config_set_int(basic, "SimpleOutput", "ABitrate", 128);
    save();
}

std::optional<VideoStreamRules::Canvas> VideoStreamRules::acceptableCanvas(const QString &width,
                                                                           const QString &height)
{
    bool widthOk = false, heightOk = false;
    // Surrounding spaces are allowed, so " 1280 " and "720" give {1280, 720}. "abc", "150" or
    // "9999" gives none.
    const int w = width.trimmed().toInt(&widthOk);
    const int h = height.trimmed().toInt(&heightOk);
    const auto inRange = [](int side) { return side >= minimumSide && side <= maximumSide; };
    if (!widthOk || !heightOk || !inRange(w) || !inRange(h))
        return std::nullopt;
    return Canvas{w, h};
}

bool VideoStreamRules::applyCanvas(const QString &width, const QString &height)
{
    const std::optional<Canvas> size = acceptableCanvas(width, height);
    if (!size)
        return false;
    // The base size and the output size are both set to the accepted size.
    config_set_uint(basic, "Video", "OutputCX", uint64_t(size->width));
    config_set_uint(basic, "Video", "BaseCX", uint64_t(size->width));
    config_set_uint(basic, "Video", "OutputCY", uint64_t(size->height));
    config_set_uint(basic, "Video", "BaseCY", uint64_t(size->height));
    save();
    return true;
}

bool VideoStreamRules::hardwareAcceleration() const
{
    return config_get_bool(global, "General", "BrowserHWAccel");
}

bool VideoStreamRules::storeHardwareAcceleration(bool on)
{
    // The value is read before writing, so the result tells whether the new value differs from the
    // stored one.
    const bool changed = hardwareAcceleration() != on;
    config_set_bool(global, "General", "BrowserHWAccel", on);
    config_save_safe(global, "tmp", nullptr);
    return changed;
}

void VideoStreamRules::save()
{
    basicconfig::save(basic);
}
