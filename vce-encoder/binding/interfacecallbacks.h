#pragma once

// The libobs encoder type of a codec's interface class. The class names
// itself and its type:
//
//   static constexpr const char *ClassName;   // "Plugin::Interface::H264Interface"
//   static constexpr const char *Id, *CodecName, *Name;
//   static constexpr AMD::Codec Codec;
//   Interface(obs_data_t *settings, obs_encoder_t *encoder);
//   static obs_properties_t *BuildProperties(void *data);
//
// Every callback keeps exceptions inside and returns its failure value.

#include "base/pluginlog.h"
#include "binding/callbackguard.h"
#include "binding/encoderinterface.h"
#include "binding/settingskeys.h"

#include <obs-encoder.h>

#include <exception>
#include <string>

namespace Plugin {
namespace Interface {

template<typename Interface>
struct InterfaceCallbacks {
    static std::string Qualified(const char *callback)
    {
        return std::string(Interface::ClassName) + "::" + callback;
    }

    static const char *get_name(void *)
    {
        return Interface::Name;
    }

    // A create that fails leaves its reason as the encoder's last error,
    // which libobs hands on to the output that tried to start it.
    static void *create(obs_data_t *settings, obs_encoder_t *obsEncoder)
    {
        std::string reason;
        try {
            return new Interface(settings, obsEncoder);
        } catch (const std::exception &error) {
            PLOG_ERROR("%s", error.what());
            reason = error.what();
        } catch (...) {
            PLOG_ERROR("Unexpected unknown exception in %s.", Qualified("create").c_str());
        }
        if (reason.empty())
            reason = "Unknown error";
        if (obsEncoder)
            obs_encoder_set_last_error(
                obsEncoder, (std::string(Interface::Name) + " could not start: " + reason).c_str());
        return nullptr;
    }

    static void destroy(void *data)
    {
        GuardCallback(Qualified("destroy").c_str(),
                      [data]() { delete static_cast<Interface *>(data); });
    }

    static bool encode(void *data, encoder_frame *frame, encoder_packet *packet,
                       bool *receivedPacket)
    {
        if (!data || !frame || !packet || !receivedPacket)
            return false;
        try {
            return static_cast<Interface *>(data)->Encode(frame, packet, receivedPacket);
        } catch (const std::exception &error) {
            const char *message = error.what();
            PLOG_ERROR("Exception during encoding: %s",
                       message && *message ? message : "Unknown exception");
        } catch (...) {
            PLOG_ERROR("Unknown exception during encoding.");
        }
        return false;
    }

    static void get_defaults(obs_data_t *settings)
    {
        GuardCallback(Qualified("get_defaults").c_str(),
                      [settings]() { ApplySettingDefaults(Interface::Codec, settings); });
    }

    static obs_properties_t *get_properties(void *data)
    {
        return GuardCallback<obs_properties_t *>(Qualified("get_properties").c_str(), nullptr,
                                                 [data]() { return Interface::BuildProperties(data); });
    }

    static bool update(void *data, obs_data_t *settings)
    {
        return GuardCallback<bool>(Qualified("update").c_str(), false, [data, settings]() {
            static_cast<Interface *>(data)->Update(settings);
            return true;
        });
    }

    static bool get_extra_data(void *data, uint8_t **extraData, size_t *size)
    {
        return GuardCallback<bool>(Qualified("get_extra_data").c_str(), false,
                                   [data, extraData, size]() {
                                       return static_cast<Interface *>(data)->GetExtraData(extraData,
                                                                                          size);
                                   });
    }

    static void get_video_info(void *data, video_scale_info *info)
    {
        GuardCallback(Qualified("get_video_info").c_str(),
                      [data, info]() { static_cast<Interface *>(data)->GetVideoInfo(info); });
    }

    // Registers the type with libobs and logs it.
    static void Register()
    {
        obs_encoder_info info = {};
        info.id = Interface::Id;
        info.type = OBS_ENCODER_VIDEO;
        info.codec = Interface::CodecName;
        info.caps = OBS_ENCODER_CAP_DEPRECATED;
        info.get_name = get_name;
        info.create = create;
        info.destroy = destroy;
        info.encode = encode;
        info.get_defaults = get_defaults;
        info.get_properties = get_properties;
        info.update = update;
        info.get_extra_data = get_extra_data;
        info.get_video_info = get_video_info;
        obs_register_encoder(&info);
        PLOG_DEBUG("[%s] Registered.", AMD::CodecToString(Interface::Codec));
    }
};

} // namespace Interface
} // namespace Plugin
