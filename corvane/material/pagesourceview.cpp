/*
 * Ties one page source to a display without owning it. Every draw and request first turns the weak
 * reference into a strong one, and does nothing when the source is gone or removed. Drawing goes
 * through a DisplayDrawing whose callback draws the page into the box that pagebrowsergeometry
 * computes. state reads the page's address, title and history through the source's proc handler,
 * and pressButton forwards to the source's property buttons.
 */
#include "pagesourceview.h"

#include "pagebrowsergeometry.h"

#include "engine/programscene.h"

#include "preview/displaydrawing.h"
#include "preview/obsqtdisplay.h"
#include "preview/programpreview.h"

#include <obs-browser/obsbrowsercontract.h>

#include <algorithm>

PageSourceView::PageSourceView(obs_source_t *page, OBSQTDisplay *display)
    : QObject(display),
      weakPage(obs_source_get_weak_source(page)),
      drawing(new DisplayDrawing(display, [this](uint32_t cx, uint32_t cy) { draw(cx, cy); }))
{
}

PageSourceView::~PageSourceView()
{
    // No draw reaches this object once it goes.
    delete drawing.data();
}

OBSSource PageSourceView::page() const
{
    OBSSourceAutoRelease strong = obs_weak_source_get_source(weakPage);
    // A source that is removed but still referenced counts as gone, the same as a freed one.
    if (!strong || obs_source_removed(strong))
        return nullptr;
    return strong.Get();
}

void PageSourceView::draw(uint32_t cx, uint32_t cy) const
{
    const OBSSource page = this->page();
    if (!page)
        return;
    // Sizes are at least 1, so a page with no size yet still gets a box.
    const uint32_t w = std::max<uint32_t>(obs_source_get_width(page), 1);
    const uint32_t h = std::max<uint32_t>(obs_source_get_height(page), 1);
    const pagebrowsergeometry::Viewport box = pagebrowsergeometry::viewport(cx, cy, w, h);
    drawInViewport(page, w, h, box.x, box.y, box.width, box.height);
}

PageState PageSourceView::state() const
{
    PageState state;
    const OBSSource source = page();
    if (!source)
        return state;
    // The calldata is zeroed here and freed after the call, whether or not the call succeeded.
    calldata_t cd = {};
    if (proc_handler_call(obs_source_get_proc_handler(source), obsbrowser::getPageState, &cd)) {
        const char *url = calldata_string(&cd, obsbrowser::pageUrl);
        const char *title = calldata_string(&cd, obsbrowser::pageTitle);
        // Missing strings become empty ones, so the state never holds a null.
        state.url = QString::fromUtf8(url ? url : "");
        state.title = QString::fromUtf8(title ? title : "");
        state.canGoBack = calldata_bool(&cd, obsbrowser::canGoBack);
        state.canGoForward = calldata_bool(&cd, obsbrowser::canGoForward);
    }
    calldata_free(&cd);
    return state;
}

bool PageSourceView::pressButton(const char *name) const
{
    const OBSSource source = page();
    return source && pressSourceButton(source, name);
}
