#pragma once

// The H.264 ("AMFVideoEncoderVCE_AVC") and H.265 ("AMFVideoEncoderHW_HEVC")
// encoder components: property names and the values of their enumerations.
//
// Input: NV12 surfaces of the size given to Init. Output: AMFBuffer packets
// (one access unit each, Annex B byte stream) carrying the pts, duration
// and every property of the surface they were made from, plus the
// output data type below. Each property's range, default and enumeration
// entries are described by the component (AMFPropertyStorageEx); values
// set after Init take effect at the next Init / ReInit unless their
// description says otherwise.

#include "amfcore.h"

// ---------------------------------------------------------------- H.264

#define AMF_H264_USAGE L"Usage"                                          // int64 AMF_H264_USAGE_ENUM
#define AMF_H264_QUALITY_PRESET L"QualityPreset"                         // int64 AMF_H264_QUALITY_PRESET_ENUM
#define AMF_H264_FRAME_SIZE L"FrameSize"                                 // AMFSize
#define AMF_H264_ASPECT_RATIO L"AspectRatio"                             // AMFRatio (sample aspect ratio)
#define AMF_H264_FRAME_RATE L"FrameRate"                                 // AMFRate
#define AMF_H264_PROFILE L"Profile"                                      // int64 AMF_H264_PROFILE_ENUM
#define AMF_H264_PROFILE_LEVEL L"ProfileLevel"                           // int64 10 x major + minor
#define AMF_H264_CABAC_ENABLE L"CABACEnable"                             // int64 AMF_CODING_TYPE_ENUM
#define AMF_H264_MAX_REFERENCE_FRAMES L"MaxNumRefFrames"                 // int64
#define AMF_H264_MAX_LTR_FRAMES L"MaxOfLTRFrames"                        // int64
#define AMF_H264_RATE_CONTROL_METHOD L"RateControlMethod"                // int64 AMF_H264_RATE_CONTROL_METHOD_ENUM
#define AMF_H264_RATE_CONTROL_PREANALYSIS_ENABLE L"RateControlPreanalysisEnable" // int64 AMF_H264_PREANALYSIS_ENUM
#define AMF_H264_ENABLE_VBAQ L"EnableVBAQ"                               // bool
#define AMF_H264_RATE_CONTROL_SKIP_FRAME_ENABLE L"RateControlSkipFrameEnable" // bool
#define AMF_H264_ENFORCE_HRD L"EnforceHRD"                               // bool
#define AMF_H264_FILLER_DATA_ENABLE L"FillerDataEnable"                  // bool
#define AMF_H264_TARGET_BITRATE L"TargetBitrate"                         // int64 bit/s
#define AMF_H264_PEAK_BITRATE L"PeakBitrate"                             // int64 bit/s
#define AMF_H264_MIN_QP L"MinQP"                                         // int64 0..51
#define AMF_H264_MAX_QP L"MaxQP"                                         // int64 0..51
#define AMF_H264_QP_I L"QPI"                                             // int64 0..51
#define AMF_H264_QP_P L"QPP"                                             // int64 0..51
#define AMF_H264_QP_B L"QPB"                                             // int64 0..51
#define AMF_H264_MAX_AU_SIZE L"MaxAUSize"                                // int64 bits
#define AMF_H264_VBV_BUFFER_SIZE L"VBVBufferSize"                        // int64 bits
#define AMF_H264_INITIAL_VBV_BUFFER_FULLNESS L"InitialVBVBufferFullness" // int64 0..64 (64 = full)
#define AMF_H264_IDR_PERIOD L"IDRPeriod"                                 // int64 frames, 0 = only the first
#define AMF_H264_HEADER_INSERTION_SPACING L"HeaderInsertionSpacing"      // int64 frames, 0 = only the first
#define AMF_H264_ENABLE_GOP_ALIGNMENT L"EnableGOPAlignment"              // bool
#define AMF_H264_DEBLOCKING_FILTER L"DeBlockingFilter"                   // bool
#define AMF_H264_MOTION_HALF_PIXEL L"HalfPixel"                          // bool
#define AMF_H264_MOTION_QUARTER_PIXEL L"QuarterPixel"                    // bool
#define AMF_H264_HIGH_MOTION_QUALITY_BOOST_ENABLE L"HighMotionQualityBoostEnable" // bool
#define AMF_H264_B_PICTURES_PATTERN L"BPicturesPattern"                  // int64 0..3 B-pictures between references
#define AMF_H264_B_PICTURES_DELTA_QP L"BPicturesDeltaQP"                 // int64 -10..10
#define AMF_H264_B_REFERENCE_ENABLE L"BReferenceEnable"                  // bool
#define AMF_H264_REFERENCE_B_DELTA_QP L"ReferenceBPicturesDeltaQP"       // int64 -10..10
#define AMF_H264_INTRA_REFRESH_NUM_MBS_PER_SLOT L"IntraRefreshMBsNumberPerSlot" // int64
#define AMF_H264_INTRA_REFRESH_NUM_OF_STRIPES L"IntraRefreshNumOfStripes" // int64
#define AMF_H264_FULL_RANGE_COLOR L"FullRangeColor"                      // bool
#define AMF_H264_EXTRADATA L"ExtraData"                                  // AMFBuffer, read only, after Init

// On a submitted surface: the picture type to encode it as.
#define AMF_FORCE_PICTURE_TYPE L"ForcePictureType"                       // int64 AMF_PICTURE_TYPE_ENUM
// On an output packet: what the packet holds.
#define AMF_H264_OUTPUT_DATA_TYPE L"OutputDataType"                      // int64 AMF_H264_OUTPUT_DATA_TYPE_ENUM

enum AMF_H264_USAGE_ENUM : int {
    AMF_H264_USAGE_TRANSCODING = 0,
    AMF_H264_USAGE_ULTRA_LOW_LATENCY = 1,
    AMF_H264_USAGE_LOW_LATENCY = 2,
    AMF_H264_USAGE_WEBCAM = 3,
};

enum AMF_H264_QUALITY_PRESET_ENUM : int {
    AMF_H264_QUALITY_PRESET_BALANCED = 0,
    AMF_H264_QUALITY_PRESET_SPEED = 1,
    AMF_H264_QUALITY_PRESET_QUALITY = 2,
};

enum AMF_H264_RATE_CONTROL_METHOD_ENUM : int {
    AMF_H264_RATE_CONTROL_METHOD_CONSTANT_QP = 0,
    AMF_H264_RATE_CONTROL_METHOD_CBR = 1,
    AMF_H264_RATE_CONTROL_METHOD_PEAK_CONSTRAINED_VBR = 2,
    AMF_H264_RATE_CONTROL_METHOD_LATENCY_CONSTRAINED_VBR = 3,
};

enum AMF_CODING_TYPE_ENUM : int {
    AMF_CODING_AUTOMATIC = 0, // the profile decides
    AMF_CODING_CABAC = 1,
    AMF_CODING_CAVLC = 2,
};

enum AMF_H264_PREANALYSIS_ENUM : int {
    AMF_H264_PREANALYSIS_DISABLED = 0,
    AMF_H264_PREANALYSIS_ENABLED = 1,
    AMF_H264_PREANALYSIS_HALF_SCALE = 2,
    AMF_H264_PREANALYSIS_QUARTER_SCALE = 3,
};

enum AMF_H264_PROFILE_ENUM : int {
    AMF_H264_PROFILE_BASELINE = 66,
    AMF_H264_PROFILE_MAIN = 77,
    AMF_H264_PROFILE_HIGH = 100,
    AMF_H264_PROFILE_CONSTRAINED_BASELINE = 256,
    AMF_H264_PROFILE_CONSTRAINED_HIGH = 257,
};

// Values of "ForcePictureType" (both codecs; B only for H.264).
enum AMF_PICTURE_TYPE_ENUM : int {
    AMF_PICTURE_TYPE_NONE = 0, // the encoder decides
    AMF_PICTURE_TYPE_SKIP = 1, // repeat the previous picture
    AMF_PICTURE_TYPE_IDR = 2,
    AMF_PICTURE_TYPE_I = 3,
    AMF_PICTURE_TYPE_P = 4,
    AMF_PICTURE_TYPE_B = 5,
};

enum AMF_H264_OUTPUT_DATA_TYPE_ENUM : int {
    AMF_H264_OUTPUT_DATA_TYPE_IDR = 0,
    AMF_H264_OUTPUT_DATA_TYPE_I = 1,
    AMF_H264_OUTPUT_DATA_TYPE_P = 2,
    AMF_H264_OUTPUT_DATA_TYPE_B = 3,
};

// ---------------------------------------------------------------- H.265

#define AMF_H265_USAGE L"HevcUsage"                                      // int64 AMF_H265_USAGE_ENUM
#define AMF_H265_QUALITY_PRESET L"HevcQualityPreset"                     // int64 AMF_H265_QUALITY_PRESET_ENUM
#define AMF_H265_FRAME_SIZE L"HevcFrameSize"                             // AMFSize
#define AMF_H265_ASPECT_RATIO L"HevcAspectRatio"                         // AMFRatio
#define AMF_H265_FRAME_RATE L"HevcFrameRate"                             // AMFRate
#define AMF_H265_PROFILE L"HevcProfile"                                  // int64 AMF_H265_PROFILE_ENUM
#define AMF_H265_PROFILE_LEVEL L"HevcProfileLevel"                       // int64 10 x major + minor
#define AMF_H265_TIER L"HevcTier"                                        // int64 AMF_H265_TIER_ENUM
#define AMF_H265_CABAC_ENABLE L"CABACEnable"                             // int64 AMF_CODING_TYPE_ENUM (CABAC only)
#define AMF_H265_MAX_REFERENCE_FRAMES L"HevcMaxNumRefFrames"             // int64
#define AMF_H265_MAX_LTR_FRAMES L"HevcMaxOfLTRFrames"                    // int64
#define AMF_H265_RATE_CONTROL_METHOD L"HevcRateControlMethod"            // int64 AMF_H265_RATE_CONTROL_METHOD_ENUM
#define AMF_H265_RATE_CONTROL_PREANALYSIS_ENABLE L"HevcRateControlPreAnalysisEnable" // bool
#define AMF_H265_ENABLE_VBAQ L"HevcEnableVBAQ"                           // bool
#define AMF_H265_RATE_CONTROL_SKIP_FRAME_ENABLE L"HevcRateControlSkipFrameEnable" // bool
#define AMF_H265_ENFORCE_HRD L"HevcEnforceHRD"                           // bool
#define AMF_H265_FILLER_DATA_ENABLE L"HevcFillerDataEnable"              // bool
#define AMF_H265_TARGET_BITRATE L"HevcTargetBitrate"                     // int64 bit/s
#define AMF_H265_PEAK_BITRATE L"HevcPeakBitrate"                         // int64 bit/s
#define AMF_H265_MIN_QP_I L"HevcMinQP_I"                                 // int64 0..51
#define AMF_H265_MAX_QP_I L"HevcMaxQP_I"                                 // int64 0..51
#define AMF_H265_MIN_QP_P L"HevcMinQP_P"                                 // int64 0..51
#define AMF_H265_MAX_QP_P L"HevcMaxQP_P"                                 // int64 0..51
#define AMF_H265_QP_I L"HevcQP_I"                                        // int64 0..51
#define AMF_H265_QP_P L"HevcQP_P"                                        // int64 0..51
#define AMF_H265_MAX_AU_SIZE L"HevcMaxAUSize"                            // int64 bits
#define AMF_H265_VBV_BUFFER_SIZE L"HevcVBVBufferSize"                    // int64 bits
#define AMF_H265_INITIAL_VBV_BUFFER_FULLNESS L"HevcInitialVBVBufferFullness" // int64 0..64
#define AMF_H265_NUM_GOPS_PER_IDR L"HevcGOPSPerIDR"                      // int64 GOPs, 0 = only the first IDR
#define AMF_H265_HEADER_INSERTION_MODE L"HevcHeaderInsertionMode"        // int64 AMF_H265_HEADER_INSERTION_MODE_ENUM
#define AMF_H265_ENABLE_GOP_ALIGNMENT L"EnableGOPAlignment"              // bool
#define AMF_H265_GOP_TYPE L"GOPType"                                     // int64 AMF_H265_GOP_TYPE_ENUM
#define AMF_H265_GOP_SIZE L"HevcGOPSize"                                 // int64 frames
#define AMF_H265_GOP_SIZE_MIN L"GOPSizeMin"                              // int64 frames
#define AMF_H265_GOP_SIZE_MAX L"GOPSizeMax"                              // int64 frames
#define AMF_H265_DEBLOCKING_FILTER L"HevcDeBlockingFilter"               // bool
#define AMF_H265_MOTION_HALF_PIXEL L"HevcHalfPixel"                      // bool
#define AMF_H265_MOTION_QUARTER_PIXEL L"HevcQuarterPixel"                // bool
#define AMF_H265_HIGH_MOTION_QUALITY_BOOST_ENABLE L"HevcHighMotionQualityBoostEnable" // bool
#define AMF_H265_INPUT_QUEUE_SIZE L"HevcInputQueueSize"                  // int64 surfaces
#define AMF_H265_NOMINAL_RANGE L"NominalRange"                           // bool: full range
#define AMF_H265_EXTRADATA L"HevcExtraData"                              // AMFBuffer, read only, after Init

// On a submitted surface: "ForcePictureType" (AMF_PICTURE_TYPE_ENUM
// without B). On an output packet:
#define AMF_H265_FORCE_PICTURE_TYPE AMF_FORCE_PICTURE_TYPE
#define AMF_H265_OUTPUT_DATA_TYPE L"HevcOutputDataType"                  // int64 AMF_H265_OUTPUT_DATA_TYPE_ENUM

enum AMF_H265_USAGE_ENUM : int {
    AMF_H265_USAGE_TRANSCODING = 0,
    AMF_H265_USAGE_ULTRA_LOW_LATENCY = 1,
    AMF_H265_USAGE_LOW_LATENCY = 2,
    AMF_H265_USAGE_WEBCAM = 3,
};

enum AMF_H265_QUALITY_PRESET_ENUM : int {
    AMF_H265_QUALITY_PRESET_QUALITY = 0,
    AMF_H265_QUALITY_PRESET_BALANCED = 5,
    AMF_H265_QUALITY_PRESET_SPEED = 10,
};

enum AMF_H265_RATE_CONTROL_METHOD_ENUM : int {
    AMF_H265_RATE_CONTROL_METHOD_CONSTANT_QP = 0,
    AMF_H265_RATE_CONTROL_METHOD_LATENCY_CONSTRAINED_VBR = 1,
    AMF_H265_RATE_CONTROL_METHOD_PEAK_CONSTRAINED_VBR = 2,
    AMF_H265_RATE_CONTROL_METHOD_CBR = 3,
};

enum AMF_H265_PROFILE_ENUM : int {
    AMF_H265_PROFILE_MAIN = 1,
};

enum AMF_H265_TIER_ENUM : int {
    AMF_H265_TIER_MAIN = 0,
    AMF_H265_TIER_HIGH = 1,
};

enum AMF_H265_GOP_TYPE_ENUM : int {
    AMF_H265_GOP_TYPE_FIXED = 0,
    AMF_H265_GOP_TYPE_VARIABLE = 1,
};

enum AMF_H265_HEADER_INSERTION_MODE_ENUM : int {
    AMF_H265_HEADER_INSERTION_MODE_NONE = 0,        // parameter sets with the first IDR only
    AMF_H265_HEADER_INSERTION_MODE_GOP_ALIGNED = 1, // with every key picture
    AMF_H265_HEADER_INSERTION_MODE_IDR_ALIGNED = 2, // with every IDR
};

enum AMF_H265_OUTPUT_DATA_TYPE_ENUM : int {
    AMF_H265_OUTPUT_DATA_TYPE_IDR = 0,
    AMF_H265_OUTPUT_DATA_TYPE_I = 1,
    AMF_H265_OUTPUT_DATA_TYPE_P = 2,
};
