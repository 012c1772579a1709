#pragma once

// The libobs types of ndi-sender.

#include <obs-module.h>

void registerNdiFilter();

// Namespace of the frame-sharing registry the local senders go to.
constexpr const char *kLocalNamespace = "ndi";
constexpr int kDefaultPort = 9710;
