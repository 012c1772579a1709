#pragma once

// The libobs types of spout-bridge; each registers one callback table.

#include <obs-module.h>

void registerSpoutCapture();
void registerSpoutOutput();
void registerSpoutFilter();
