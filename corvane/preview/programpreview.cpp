/*
 * Draws whatever source is set on output channel 0 into an OBSQTDisplay. On each draw, the
 * callback given to DisplayDrawing fetches the source and, if one is set, hands it to
 * drawLetterboxed. drawLetterboxed takes a viewport from previewgeometry::letterbox and renders
 * through drawInViewport.
 */
#include "programpreview.h"

#include "previewgeometry.h"

#include <algorithm>

ProgramPreview::ProgramPreview(OBSQTDisplay *display)
    : DisplayDrawing(display, [](uint32_t cx, uint32_t cy) {
          // The reference is released when the callback returns; an empty channel draws nothing.
          OBSSourceAutoRelease program = obs_get_output_source(0);
          if (program)
              drawLetterboxed(program, cx, cy);
      })
{
}

void drawLetterboxed(obs_source_t *source, uint32_t cx, uint32_t cy)
{
    // Clamping to 1 keeps a source that has no size yet from giving a zero side to letterbox and
    // to the orthographic projection.
    const uint32_t w = std::max<uint32_t>(obs_source_get_width(source), 1);
    const uint32_t h = std::max<uint32_t>(obs_source_get_height(source), 1);
    const previewgeometry::Letterbox box = previewgeometry::letterbox(cx, cy, w, h);
    drawInViewport(source, w, h, box.x, box.y, box.width, box.height);
}

void drawInViewport(obs_source_t *source, uint32_t w, uint32_t h, int x, int y, int width,
                    int height)
{
    // Viewport, projection and the linear-sRGB flag are pushed or saved first and restored
    // afterwards, so the display's own state is unchanged after the draw.
    gs_viewport_push();
    gs_projection_push();
    const bool previousLinearSrgb = gs_set_linear_srgb(true);
    // Maps the source's w x h pixel space onto the viewport, so the whole source fills the box
    // whatever its size.
    gs_ortho(0.0f, float(w), 0.0f, float(h), -100.0f, 100.0f);
    gs_set_viewport(x, y, width, height);
    obs_source_video_render(source);
    gs_set_linear_srgb(previousLinearSrgb);
    gs_projection_pop();
    gs_viewport_pop();
}
