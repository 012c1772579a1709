#pragma once

// Brings the started engine to ready for composition: the profile's engine
// settings, audio and video, the modules, the encoder and quality defaults
// and the web-view factory.

#include <functional>
#include <string>

#include <util/util.hpp>

#include "gpupreset.h"

class WebViewFactory;

namespace engine {

struct InitContext {
    config_t *globalConfig = nullptr;
    double devicePixelRatio = 1.0;
    int screenCount = 0;
    // Engine text of the default monitoring device.
    std::string monitoringDeviceName;
    // Learns the adapter's facts when no quality preset is stored yet.
    std::function<GpuFacts()> probeGpu;
};

struct InitResult {
    ConfigFile basicConfig;
    WebViewFactory *webViewFactory = nullptr; // owned by the caller
};

// Throws StartupError with the message the operator sees.
InitResult initialize(const InitContext &context);

// Opens "basic.ini" of the current profile, migrates it and sets its
// defaults. Throws StartupError("Failed to load basic.ini").
ConfigFile openBasicConfig(const InitContext &context);

bool resetAudio(config_t *basic);

// The engine's result code (0 on success); writes corrected sizes back.
int resetVideo(config_t *basic, config_t *globalConfig);

// The operator's message for a failed video reset.
std::string videoResetFailure(int result);

// The profile's frame rate as numerator and denominator.
void frameRate(config_t *basic, uint32_t &num, uint32_t &den);

// Whether the engine has an encoder of this id registered.
bool encoderAvailable(const char *id);

// Encoder choice, audio encoders, quality preset and the NVENC migration.
void applyEncoderDefaults(config_t *basic, config_t *globalConfig,
                          const std::function<GpuFacts()> &probeGpu);

// The web-page module's factory, or nullptr when the module or its factory
// function is missing, or when the factory speaks another version of the
// interface (logged).
WebViewFactory *createWebViewFactory();

} // namespace engine
