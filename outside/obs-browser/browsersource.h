#pragma once

// "browser_source": a web page as a libobs video source.
void registerBrowserSource();
