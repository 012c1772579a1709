#pragma once

// The libobs types of ndi-sender. Their ids, settings and procedures are in
// ndi-sender/ndisendercontract.h.

#include <obs-module.h>

void registerNdiFilter();
