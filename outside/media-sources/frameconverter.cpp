/*
 * Turns decoded FFmpeg frames into the libobs video and audio frame structures. For video, pixel
 * formats that frameformat maps are handed over as the decoder's own plane pointers. Any other
 * format is scaled into a frame of the format chosen by frameformat::conversionTarget; the swscale
 * context and that frame are reused while the input stays alike. For audio, planar float with a
 * layout libobs knows goes straight through. Anything else is resampled to planar float, and a
 * count libobs lacks is mixed to stereo. Pointers in out refer to either the input frame or a
 * buffer that the next convert call may overwrite or free.
 */
#include "frameconverter.h"

#include "frameformat.h"

extern "C" {
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

VideoConverter::~VideoConverter()
{
    // sws_freeContext does nothing on null, so a converter that never converted is destroyed
    // without harm.
    sws_freeContext(scaler);
}

bool VideoConverter::convert(const AVFrame *frame, obs_source_frame2 &out)
{
    const auto sourceFormat = static_cast<AVPixelFormat>(frame->format);
    const AVFrame *picture = frame;
    video_format format = frameformat::fromPixelFormat(sourceFormat);

    if (format == VIDEO_FORMAT_NONE) {
        const AVPixelFormat target = frameformat::conversionTarget(sourceFormat);
        // Input and output sizes are equal, so only the pixel format changes. sws_getCachedContext
        // gives back the same context while its parameters match and builds a new one otherwise.
        scaler = sws_getCachedContext(scaler, frame->width, frame->height,
                                      sourceFormat, frame->width, frame->height,
                                      target, SWS_BILINEAR, nullptr, nullptr,
                                      nullptr);
        if (!scaler)
            return false;
        // The buffer is replaced only when size or target changes. Otherwise it is overwritten, so
        // pointers from an earlier out then see the new picture.
        if (!converted || converted->width != frame->width ||
            converted->height != frame->height || converted->format != target) {
            converted.reset(av_frame_alloc());
            converted->width = frame->width;
            converted->height = frame->height;
            converted->format = target;
            if (av_frame_get_buffer(converted.get(), 0) < 0) {
                // Dropping the failed frame makes the next call allocate again rather than scale
                // into a frame without a buffer.
                converted.reset();
                return false;
            }
        }
        sws_scale(scaler, frame->data, frame->linesize, 0, frame->height,
                  converted->data, converted->linesize);
        picture = converted.get();
        // Every value conversionTarget returns (BGRA, GRAY8, P010LE, YUV420P) is a case of
        // fromPixelFormat, so format is no longer VIDEO_FORMAT_NONE here.
        format = frameformat::fromPixelFormat(target);
    }

    // Clearing first leaves every field not set below at zero.
    out = {};
    for (int i = 0; i < MAX_AV_PLANES && i < AV_NUM_DATA_POINTERS; ++i) {
        out.data[i] = picture->data[i];
        out.linesize[i] = uint32_t(picture->linesize[i]);
    }
    // Scaling keeps the size, so the source frame's dimensions also describe a converted picture.
    out.width = uint32_t(frame->width);
    out.height = uint32_t(frame->height);
    out.format = format;
    // Range is judged on the picture actually handed over. For example, a YUV frame tagged limited
    // range that was converted to BGRA is given VIDEO_RANGE_FULL.
    out.range = frameformat::colorRange(frame->color_range,
                                        static_cast<AVPixelFormat>(picture->format));
    const video_colorspace space =
        frameformat::colorSpace(frame->colorspace, frame->color_trc, frame->height);
    // Fills the conversion matrix and the range limits for this space, range and format.
    video_format_get_parameters_for_format(space, out.range, format,
                                           out.color_matrix,
                                           out.color_range_min,
                                           out.color_range_max);
    out.trc = space == VIDEO_CS_2100_PQ    ? VIDEO_TRC_PQ
              : space == VIDEO_CS_2100_HLG ? VIDEO_TRC_HLG
                                           : VIDEO_TRC_DEFAULT;
    return true;
}

// There is no case for seven channels, so 7 goes to SPEAKERS_UNKNOWN and is mixed down to stereo
// like any count above 8.
speaker_layout speakerLayoutFor(int channels)
{
    switch (channels) {
    case 1:
        return SPEAKERS_MONO;
    case 2:
        return SPEAKERS_STEREO;
    case 3:
        return SPEAKERS_2POINT1;
    case 4:
        return SPEAKERS_4POINT0;
    case 5:
        return SPEAKERS_4POINT1;
    case 6:
        return SPEAKERS_5POINT1;
    case 8:
        return SPEAKERS_7POINT1;
    default:
        return SPEAKERS_UNKNOWN;
    }
}

AudioConverter::~AudioConverter()
{
    // swr_free takes the pointer's address and accepts a null context, leaving the member null
    // either way.
    swr_free(&resampler);
}

bool AudioConverter::convert(const AVFrame *frame, obs_source_audio &out)
{
    const int channels = frame->ch_layout.nb_channels;
    speaker_layout layout = speakerLayoutFor(channels);
    out = {};
    out.samples_per_sec = uint32_t(frame->sample_rate);
    out.format = AUDIO_FORMAT_FLOAT_PLANAR;

    // Fast path: the decoder's planes are handed over without resampling or copying.
    if (frame->format == AV_SAMPLE_FMT_FLTP && layout != SPEAKERS_UNKNOWN) {
        for (int i = 0; i < channels && i < MAX_AV_PLANES; ++i)
            out.data[i] = frame->extended_data[i];
        out.frames = uint32_t(frame->nb_samples);
        out.speakers = layout;
        return true;
    }

    // Anything else becomes planar float; layouts libobs lacks go to stereo.
    const int outChannels = layout == SPEAKERS_UNKNOWN ? 2 : channels;
    if (layout == SPEAKERS_UNKNOWN)
        layout = SPEAKERS_STEREO;
    // Output rate equals input rate, so the resampler only changes sample format and channels. It
    // is rebuilt whenever one of the three remembered inputs differs from this frame.
    if (!resampler || resamplerFormat != frame->format ||
        resamplerRate != frame->sample_rate || resamplerChannels != channels) {
        swr_free(&resampler);
        AVChannelLayout outLayout;
        av_channel_layout_default(&outLayout, outChannels);
        AVChannelLayout inLayout = frame->ch_layout;
        // A layout with unspecified order gets the default one for its count, so swresample knows
        // how to mix it. For example, seven unordered channels are treated as the default
        // 7-channel layout and mixed to the default stereo layout.
        if (inLayout.order == AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_default(&inLayout, channels);
        if (swr_alloc_set_opts2(&resampler, &outLayout, AV_SAMPLE_FMT_FLTP,
                                frame->sample_rate, &inLayout,
                                static_cast<AVSampleFormat>(frame->format),
                                frame->sample_rate, 0, nullptr) < 0 ||
            swr_init(resampler) < 0) {
            // Freeing on failure leaves the resampler null, so the next frame tries again.
            swr_free(&resampler);
            return false;
        }
        resamplerFormat = frame->format;
        resamplerRate = frame->sample_rate;
        resamplerChannels = channels;
    }

    // The buffer only grows. After a 1024-sample frame, a 512-sample one reuses it, and nb_samples
    // stays 1024 as the output capacity handed to swr_convert.
    if (!converted || converted->nb_samples < frame->nb_samples ||
        converted->ch_layout.nb_channels != outChannels) {
        converted.reset(av_frame_alloc());
        converted->format = AV_SAMPLE_FMT_FLTP;
        av_channel_layout_default(&converted->ch_layout, outChannels);
        converted->nb_samples = frame->nb_samples;
        if (av_frame_get_buffer(converted.get(), 0) < 0) {
            converted.reset();
            return false;
        }
    }
    const int samples = swr_convert(
        resampler, converted->extended_data, converted->nb_samples,
        const_cast<const uint8_t **>(frame->extended_data), frame->nb_samples);
    // Both a negative error and zero samples produced count as failure.
    if (samples <= 0)
        return false;
    for (int i = 0; i < outChannels && i < MAX_AV_PLANES; ++i)
        out.data[i] = converted->extended_data[i];
    // Frames come from what swr_convert wrote, which can differ from the input's nb_samples.
    out.frames = uint32_t(samples);
    out.speakers = layout;
    return true;
}
