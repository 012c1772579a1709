#include "pagesourceview.h"

#include "pagebrowsergeometry.h"

#include "preview/obsqtdisplay.h"
#include "preview/programpreview.h"

#include <algorithm>

PageSourceView::PageSourceView(obs_source_t *page, OBSQTDisplay *display)
    : QObject(display), weakPage(obs_source_get_weak_source(page))
{
    connect(display, &OBSQTDisplay::DisplayCreated, this, &PageSourceView::attach);
    connect(display, &OBSQTDisplay::DisplayDestroying, this, &PageSourceView::detach);
    if (display->GetDisplay())
        attach(display);
}

PageSourceView::~PageSourceView()
{
    detach();
}

void PageSourceView::attach(OBSQTDisplay *display)
{
    detach();
    attachedTo = display->GetDisplay();
    obs_display_add_draw_callback(attachedTo, draw, this);
}

void PageSourceView::detach()
{
    if (attachedTo)
        obs_display_remove_draw_callback(attachedTo, draw, this);
    attachedTo = nullptr;
}

OBSSource PageSourceView::page() const
{
    OBSSourceAutoRelease strong = obs_weak_source_get_source(weakPage);
    if (!strong || obs_source_removed(strong))
        return nullptr;
    return strong.Get();
}

void PageSourceView::draw(void *param, uint32_t cx, uint32_t cy)
{
    auto *view = static_cast<PageSourceView *>(param);
    const OBSSource page = view->page();
    if (!page)
        return;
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
    calldata_t cd = {};
    if (proc_handler_call(obs_source_get_proc_handler(source), "get_page_state", &cd)) {
        const char *url = calldata_string(&cd, "url");
        const char *title = calldata_string(&cd, "title");
        state.url = QString::fromUtf8(url ? url : "");
        state.title = QString::fromUtf8(title ? title : "");
        state.canGoBack = calldata_bool(&cd, "can_go_back");
        state.canGoForward = calldata_bool(&cd, "can_go_forward");
    }
    calldata_free(&cd);
    return state;
}

bool PageSourceView::pressButton(const char *name) const
{
    const OBSSource source = page();
    if (!source)
        return false;
    obs_properties_t *props = obs_source_properties(source);
    obs_property_t *button = props ? obs_properties_get(props, name) : nullptr;
    const bool pressed = button && obs_property_get_type(button) == OBS_PROPERTY_BUTTON;
    if (pressed)
        obs_property_button_clicked(button, source);
    obs_properties_destroy(props);
    return pressed;
}
