#pragma once

// A libobs output for the binding's tests, "vce_test_packet_recorder": it
// starts one video encoder and keeps what each packet says about itself
// (timestamps, keyframe flag, priority, size), without writing anything.

#include <obs.hpp>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class PacketRecorder {
public:
    struct Packet {
        int64_t pts;
        int64_t dts;
        bool keyframe;
        int priority;
        size_t size;
    };

    // Registers the output type when libobs does not know it yet.
    explicit PacketRecorder(obs_encoder_t *videoEncoder);
    ~PacketRecorder();

    PacketRecorder(const PacketRecorder &) = delete;
    PacketRecorder &operator=(const PacketRecorder &) = delete;

    // False when libobs could not start the encoder or the output.
    bool start();
    void stop();
    // Waits until count packets have arrived; false on timeout.
    bool waitPackets(size_t count, std::chrono::milliseconds timeout);
    std::vector<Packet> packets() const;
    // What libobs says about the output's last failed start; empty if
    // nothing.
    std::string lastError() const;

private:
    static void *create(obs_data_t *settings, obs_output_t *output);
    static void destroy(void *data);
    static bool startOutput(void *data);
    static void stopOutput(void *data, uint64_t);
    static void receive(void *data, encoder_packet *packet);

    OBSOutputAutoRelease output;
    obs_output_t *handle = nullptr;
    mutable std::mutex mutex;
    std::vector<Packet> received;
};
