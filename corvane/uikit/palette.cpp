/*
 * Builds a Palette for a theme id from a static table of seven themes. Each theme is 24 hex colour
 * strings plus one RGB triple for the translucent overlay role. forTheme finds the entry whose id
 * matches, falling back to the first (default) entry. It converts each string to a QColor at its
 * role index and sets role 24 from the triple at alpha 200.
 */
#include "palette.h"

namespace {

// Holds one theme's colours as literals; they become QColor values only when forTheme is called.
struct PaletteData {
    const char *id;
    const char *colors[24]; // roles 0 to 23
    int overlay[3];         // role 24, drawn at alpha 200
};

// The default palette comes first.
const PaletteData palettes[] = {
    {"default",
     {
        "#3D0028", "#212121", "#B8431A", "#3D0028", "#1C0012", "#5E2750",
        "#43418A", "#B8431A", "#2E4A7A", "#B8431A", "#2E4A7A", "#2C001E",
        "#FFFFFF", "#999999", "#E95420", "#FFFFFF", "#E95420", "#5E274F",
        "#AFFF25", "#5E2750", "#3D0028", "#5E2750", "#E95420", "#E95420",
      }, {0, 0, 0}},
    {"lmblue",
     {
        "#2F3851", "#212121", "#2F3851", "#000000", "#04083D", "#0F017A",
        "#43418A", "#04083D", "#0F017A", "#1E5EAD", "#0A155A", "#1A202C",
        "#FFFFFF", "#BCC5D7", "#AFFF25", "#0D3C02", "#AFFF25", "#272C3A",
        "#AFFF25", "#2F3851", "#071228", "#272C3A", "#AFFF25", "#2A0FF7",
      }, {0, 0, 0}},
    {"lmblack",
     {
        "#2d1f14", "#1b0f06", "#2d1f14", "#3b2a1a", "#1b0f06", "#5a4a3a",
        "#3d2817", "#3d2817", "#f4d4a5", "#3d2817", "#f4d4a5", "#1b0f06",
        "#f5ebe0", "#b8a99a", "#f4d4a5", "#1b0f06", "#d4a574", "#3d2817",
        "#f4d4a5", "#2d1f14", "#5a4a3a", "#3d2817", "#f4d4a5", "#d1a474",
      }, {27, 15, 6}},
    {"lmfirblack",
     {
        "#4a504a", "#141614", "#4a504a", "#232623", "#141614", "#232623",
        "#333833", "#333833", "#3d6b4f", "#333833", "#3d6b4f", "#141614",
        "#e8ece8", "#8a918a", "#6b9e82", "#141614", "#3d6b4f", "#333833",
        "#6b9e82", "#4a504a", "#232623", "#333833", "#6b9e82", "#3d6b4f",
      }, {20, 22, 20}},
    {"lmpurple",
     {
        "#475569", "#1e1b4b", "#475569", "#1e293b", "#1e1b4b", "#1e293b",
        "#334155", "#334155", "#8b5cf6", "#334155", "#8b5cf6", "#1e1b4b",
        "#f1f5f9", "#94a3b8", "#a78bfa", "#1e1b4b", "#8b5cf6", "#334155",
        "#a78bfa", "#475569", "#1e293b", "#334155", "#a78bfa", "#8b5cf6",
      }, {30, 27, 75}},
    {"lmcyanblue",
     {
        "#475569", "#0f172a", "#475569", "#334155", "#0f172a", "#1e293b",
        "#334155", "#334155", "#22d3ee", "#334155", "#22d3ee", "#0f172a",
        "#f0f9ff", "#94a3b8", "#22d3ee", "#0f172a", "#0891b2", "#1e293b",
        "#22d3ee", "#334155", "#1e293b", "#334155", "#0891b2", "#0891b2",
      }, {15, 23, 42}},
    {"lmneoncyan",
     {
        "#475569", "#0a0a0a", "#475569", "#16213e", "#0a0a0a", "#1a1a2e",
        "#16213e", "#16213e", "#22d3ee", "#16213e", "#22d3ee", "#0a0a0a",
        "#f8fafc", "#94a3b8", "#22d3ee", "#0a0a0a", "#06b6d4", "#1a1a2e",
        "#22d3ee", "#16213e", "#1a1a2e", "#16213e", "#06b6d4", "#06b6d4",
      }, {10, 10, 10}},
};

} // namespace

Palette Palette::forTheme(const QString &themeId)
{
    // Starting at the first entry means an id that matches none gives the default palette; the
    // loop has no break, so with duplicate ids the last match would win.
    const PaletteData *data = &palettes[0];
    for (const PaletteData &candidate : palettes)
        if (themeId == QLatin1String(candidate.id))
            data = &candidate;

    Palette palette;
    // Slots 0 to 23 are filled by index, including roles with no Role name such as 6 or 14, which
    // color(int) still reaches; a string QColor cannot parse yields an invalid colour.
    for (int role = 0; role < 24; ++role)
        palette.colors[size_t(role)] = QColor(QLatin1String(data->colors[role]));
    // Overlay is the only role with alpha; for "lmblack" it becomes QColor(27, 15, 6, 200).
    palette.colors[size_t(Role::Overlay)] =
        QColor(data->overlay[0], data->overlay[1], data->overlay[2], 200);
    return palette;
}
