#pragma once

// Component ids and the properties shared by callers of every component.
// The encoders' own properties are listed in amfvideoencoder.h.

#include "amfcore.h"

// Components made by AMFFactory::CreateComponent.
#define AMFVideoEncoderVCE_AVC L"AMFVideoEncoderVCE_AVC" // H.264
#define AMFVideoEncoderVCE_SVC L"AMFVideoEncoderVCE_SVC" // not offered: AMF_NOT_SUPPORTED
#define AMFVideoEncoderHW_HEVC L"AMFVideoEncoderHW_HEVC" // H.265
#define AMFVideoConverter L"AMFVideoConverter"

// Colour converter. Input: any surface format the context allocates;
// output: a surface of "OutputFormat" at the input's size (or
// "OutputSize" when set), carrying the input's properties, pts and
// duration. One output per input: SubmitInput answers AMF_INPUT_FULL
// while an output waits to be collected.
#define AMF_VIDEO_CONVERTER_MEMORY_TYPE L"MemoryType"           // int64 AMF_MEMORY_TYPE; 0 = as the input
#define AMF_VIDEO_CONVERTER_OUTPUT_FORMAT L"OutputFormat"       // int64 AMF_SURFACE_FORMAT (NV12 or YUV420P)
#define AMF_VIDEO_CONVERTER_OUTPUT_SIZE L"OutputSize"           // AMFSize; 0x0 = the input's size
#define AMF_VIDEO_CONVERTER_COLOR_PROFILE L"ColorProfile"       // int64 AMF_VIDEO_CONVERTER_COLOR_PROFILE_ENUM
#define AMF_VIDEO_CONVERTER_TRANSFER_CHARACTERISTIC L"ColorTransferChar" // int64 AMF_COLOR_TRANSFER_CHARACTERISTIC_ENUM
#define AMF_VIDEO_CONVERTER_FULL_RANGE L"FullRange"             // bool: RGB input gives full-range YUV

enum AMF_VIDEO_CONVERTER_COLOR_PROFILE_ENUM : int {
    AMF_VIDEO_CONVERTER_COLOR_PROFILE_601 = 0,
    AMF_VIDEO_CONVERTER_COLOR_PROFILE_709 = 1,
    AMF_VIDEO_CONVERTER_COLOR_PROFILE_2020 = 2,
};

enum AMF_COLOR_TRANSFER_CHARACTERISTIC_ENUM : int {
    AMF_COLOR_TRANSFER_CHARACTERISTIC_BT709 = 1,
    AMF_COLOR_TRANSFER_CHARACTERISTIC_SMPTE170M = 6,
    AMF_COLOR_TRANSFER_CHARACTERISTIC_IEC61966_2_1 = 13, // sRGB
    AMF_COLOR_TRANSFER_CHARACTERISTIC_BT2020_10 = 14,
};
