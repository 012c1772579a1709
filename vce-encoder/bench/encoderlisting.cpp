// Lists the encoder types a running program's libobs offers: loaded into
// the program with LD_PRELOAD, it waits until libobs is up with its modules
// (ENCODER_LISTING_DELAY_MS, default 8000) and prints one line per type to
// standard error:
//
//   encoder type: <id> "<name>" codec <codec>
//
// For checking by hand that the program, started on a machine (or a fixture
// device tree through VCE_ENCODER_SYSFS_ROOT), offers the module's encoders:
//
//   LD_PRELOAD=build/vce-encoder/bench/libencoderlisting.so \
//   VCE_ENCODER_SYSFS_ROOT=<tree> build/run/corvane -c <service>

#include <obs.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

void listEncoders()
{
    const char *delay = std::getenv("ENCODER_LISTING_DELAY_MS");
    std::this_thread::sleep_for(std::chrono::milliseconds(delay ? std::atoi(delay) : 8000));
    if (!obs_initialized()) {
        std::fprintf(stderr, "encoder listing: libobs is not running\n");
        return;
    }
    const char *id = nullptr;
    for (size_t i = 0; obs_enum_encoder_types(i, &id); ++i) {
        const char *name = obs_encoder_get_display_name(id);
        const char *codec = obs_get_encoder_codec(id);
        std::fprintf(stderr, "encoder type: %s \"%s\" codec %s\n", id, name ? name : "",
                     codec ? codec : "");
    }
}

struct Start {
    Start() { std::thread(listEncoders).detach(); }
} start;

} // namespace
