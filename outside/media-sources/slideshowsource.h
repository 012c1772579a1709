#pragma once

// "slideshow": pictures from files, one after the other.
void registerSlideshowSource();
