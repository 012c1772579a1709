/*
 * Wraps one libavcodec encoder for H.264 or H.265. open tries the VA-API encoder on a render node
 * first and falls back to libx264 or libx265, moving the settings into the codec context and its
 * private options. send copies host NV12 planes into an AVFrame, splitting chroma for software
 * H.265 or uploading through vaapi for hardware, then passes it to avcodec_send_frame. receive
 * pulls packets, tags each with its picture type and puts the stored parameter sets in front where
 * the library does not. close resets the state shared across calls: the last picture kept for
 * skips, the GOP count and whether headers went out. open and reopen both call close first.
 */
#include "avencodersession.h"

#include "avencoderoptions.h"
#include "averrortext.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cstring>

namespace {

// Both helpers choose by codec alone: any value other than H264 maps to the H.265 encoder.
const char *softwareEncoderName(VideoCodec codec)
{
    return codec == VideoCodec::H264 ? "libx264" : "libx265";
}

const char *hardwareEncoderName(VideoCodec codec)
{
    return codec == VideoCodec::H264 ? "h264_vaapi" : "hevc_vaapi";
}

CodedPicture codedPictureOf(const AVPacket *packet)
{
    if (packet->flags & AV_PKT_FLAG_KEY)
        return CodedPicture::IDR;
    // Encoder statistics: 32-bit quality, then the picture type.
    size_t size = 0;
    const uint8_t *stats = av_packet_get_side_data(packet, AV_PKT_DATA_QUALITY_STATS, &size);
    if (stats && size > 4) {
        switch (stats[4]) {
        case AV_PICTURE_TYPE_I: return CodedPicture::I;
        case AV_PICTURE_TYPE_B: return CodedPicture::B;
        default: break;
        }
    }
    return CodedPicture::P;
}

AVPictureType pictureTypeFor(ForcedPicture type)
{
    switch (type) {
    case ForcedPicture::IDR:
    case ForcedPicture::I: return AV_PICTURE_TYPE_I;
    case ForcedPicture::Skip:
    case ForcedPicture::P: return AV_PICTURE_TYPE_P;
    case ForcedPicture::B: return AV_PICTURE_TYPE_B;
    case ForcedPicture::Automatic: break;
    }
    return AV_PICTURE_TYPE_NONE;
}

// Copies rows of equal length between planes whose pitches may differ; the offsets widen to size_t
// before multiplying.
void copyRows(uint8_t *dest, int destPitch, const uint8_t *source, int sourcePitch, int bytes, int rows)
{
    for (int row = 0; row < rows; ++row)
        std::memcpy(dest + size_t(row) * destPitch, source + size_t(row) * sourcePitch, size_t(bytes));
}

} // namespace

AvEncoderSession::AvEncoderSession() = default;

AvEncoderSession::~AvEncoderSession()
{
    close();
}

// Gives true whenever the software encoder exists, even if hardware is asked about. The hardware
// name is looked up only when withHardware is set and the software encoder is absent.
bool AvEncoderSession::encoderExists(VideoCodec codec, bool withHardware)
{
    return avcodec_find_encoder_by_name(softwareEncoderName(codec)) ||
           (withHardware && avcodec_find_encoder_by_name(hardwareEncoderName(codec)));
}

// A non-empty render node tries VA-API first. Its error text stays in vaFailure for
// hardwareFailure(), while the half-open state is closed and software is opened instead.
std::string AvEncoderSession::open(const EncoderSettings &wanted, const std::string &vaRenderNode)
{
    close();
    settings = wanted;
    renderNode = vaRenderNode;
    vaFailure.clear();
    if (!renderNode.empty()) {
        vaFailure = openHardware(renderNode);
        if (vaFailure.empty())
            return {};
        close();
    }
    return openSoftware();
}

// Keeps the backend chosen by the last open. Hardware reopens on the stored render node and falls
// back to software if that fails, without recording why. A software session stays software.
std::string AvEncoderSession::reopen(const EncoderSettings &changed)
{
    close();
    settings = changed;
    if (hardware) {
        std::string error = openHardware(renderNode);
        if (error.empty())
            return {};
        close();
    }
    return openSoftware();
}

// Can run repeatedly, and on a session that was never opened: the libav free calls take null and
// reset the pointers. Clearing headersSent and the GOP count makes the next stream begin with
// parameter sets and a keyframe.
void AvEncoderSession::close()
{
    avcodec_free_context(&codec);
    av_frame_free(&lastPicture);
    av_packet_free(&packetOut);
    vaapi.close();
    headersSent = false;
    picturesSinceKeyframe = 0;
    parameterSets.clear();
}

std::string AvEncoderSession::openSoftware()
{
    hardware = false;
    const char *name = softwareEncoderName(settings.codec);
    const AVCodec *encoder = avcodec_find_encoder_by_name(name);
    if (!encoder)
        return std::string("libavcodec has no ") + name + " encoder";
    // libx265 takes planar 4:2:0 only: its chroma is split from NV12 on copy.
    AVPixelFormat format = settings.codec == VideoCodec::H264 ? AV_PIX_FMT_NV12 : AV_PIX_FMT_YUV420P;
    codec = newEncoderContext(encoder, settings, format);
    if (!codec)
        return "out of memory";
    AVDictionary *options = nullptr;
    for (const auto &[key, value] : softwareEncoderOptions(settings))
        av_dict_set(&options, key.c_str(), value.c_str(), 0);
    int res = avcodec_open2(codec, encoder, &options);
    av_dict_free(&options);
    // Only a failed open with an explicit level on H.265 retries. av_dict_free above left options
    // null, so the retry builds a fresh dictionary from the level-0 copy.
    if (res < 0 && settings.level > 0 && settings.codec == VideoCodec::H265) {
        // libx265 refuses a level too small for the picture; the stream
        // then takes the level it needs instead of failing.
        avcodec_free_context(&codec);
        EncoderSettings anyLevel = settings;
        anyLevel.level = 0;
        codec = newEncoderContext(encoder, anyLevel, format);
        for (const auto &[key, value] : softwareEncoderOptions(anyLevel))
            av_dict_set(&options, key.c_str(), value.c_str(), 0);
        res = codec ? avcodec_open2(codec, encoder, &options) : AVERROR(ENOMEM);
        av_dict_free(&options);
    }
    if (res < 0) {
        avcodec_free_context(&codec);
        return std::string(name) + " refused the settings: " + averrorText(res);
    }
    // The encoder's extradata becomes the parameter sets that headers() returns and receive
    // prepends.
    parameterSets.assign(codec->extradata, codec->extradata + codec->extradata_size);
    backendName = std::string(name) + " (software)";
    packetOut = av_packet_alloc();
    return {};
}

std::string AvEncoderSession::openHardware(const std::string &node)
{
    const char *name = hardwareEncoderName(settings.codec);
    const AVCodec *encoder = avcodec_find_encoder_by_name(name);
    if (!encoder)
        return std::string("libavcodec has no ") + name + " encoder";
    std::string error;
    // The frames pool is opened before the context, because the context takes a reference to it
    // just below.
    if (!vaapi.open(node, settings.width, settings.height, &error))
        return error;
    codec = newEncoderContext(encoder, settings, AV_PIX_FMT_VAAPI);
    if (!codec)
        return "out of memory";
    codec->hw_frames_ctx = av_buffer_ref(vaapi.framesContext());
    const EncoderSettings &s = settings;
    AVDictionary *options = nullptr;
    if (s.rateControl == RateControl::ConstantQP) {
        av_dict_set(&options, "rc_mode", "CQP", 0);
        codec->global_quality = s.qpP;
        codec->i_quant_factor = 1.0f;
        codec->i_quant_offset = float(s.qpI - s.qpP);
        codec->b_quant_factor = 1.0f;
        codec->b_quant_offset = float(s.qpB - s.qpP);
    } else {
        bool constant = s.rateControl == RateControl::ConstantBitrate;
        // The peak raises the cap only in VBR. Target 5000000 with peak 8000000 gives maxRate
        // 8000000; under CBR it stays 5000000.
        int64_t maxRate = constant ? s.targetBitrate : std::max(s.targetBitrate, s.peakBitrate);
        av_dict_set(&options, "rc_mode", constant ? "CBR" : "VBR", 0);
        codec->bit_rate = s.targetBitrate;
        codec->rc_max_rate = maxRate;
        // With no VBV size the buffer holds one second at maxRate. The initial occupancy is that
        // buffer times the fullness fraction: 8000000 at 0.5 gives 4000000.
        codec->rc_buffer_size = int(s.vbvBufferSize > 0 ? s.vbvBufferSize : maxRate);
        codec->rc_initial_buffer_occupancy = int(codec->rc_buffer_size * s.vbvInitialFullness);
        codec->qmin = s.qpMin;
        codec->qmax = s.qpMax;
    }
    // A keyframe interval of 0 means no periodic keyframes, expressed as a GOP of 1<<30 pictures.
    codec->gop_size = s.keyframeInterval > 0 ? s.keyframeInterval : 1 << 30;
    // B pictures are passed on only for H.264 and never in low-latency mode. b_depth 2 needs
    // bReference and at least two B frames.
    codec->max_b_frames = s.codec == VideoCodec::H264 && !s.lowLatency ? s.bFrames : 0;
    av_dict_set_int(&options, "b_depth", s.bReference && s.bFrames >= 2 ? 2 : 1, 0);
    // Low latency limits the encoder to one picture in flight.
    if (s.lowLatency)
        av_dict_set_int(&options, "async_depth", 1, 0);
    if (s.referenceFrames > 0)
        codec->refs = s.referenceFrames;
    if (s.codec == VideoCodec::H264) {
        // A profile text other than these three leaves the codec's default profile.
        if (s.profile == "baseline")
            codec->profile = FF_PROFILE_H264_CONSTRAINED_BASELINE;
        else if (s.profile == "main")
            codec->profile = FF_PROFILE_H264_MAIN;
        else if (s.profile == "high")
            codec->profile = FF_PROFILE_H264_HIGH;
        if (s.level > 0)
            codec->level = s.level;
        // A negative cabac value leaves the coder choice to the encoder.
        if (s.cabac >= 0)
            av_dict_set_int(&options, "coder", s.cabac, 0);
    } else {
        // Hardware H.265 always uses the Main profile; highTier picks the tier option.
        codec->profile = FF_PROFILE_HEVC_MAIN;
        // settings.level is in tenths, so 41 (level 4.1) becomes 123.
        if (s.level > 0)
            codec->level = s.level * 3; // general_level_idc is 30 x level
        av_dict_set(&options, "tier", s.highTier ? "high" : "main", 0);
    }
    int res = avcodec_open2(codec, encoder, &options);
    av_dict_free(&options);
    if (res < 0)
        return std::string(name) + " on " + node + " refused the settings: " + averrorText(res);
    // hardware is set only after a successful open, so reopen retries hardware only when it worked
    // before.
    hardware = true;
    parameterSets.assign(codec->extradata, codec->extradata + codec->extradata_size);
    backendName = std::string(name) + " on " + node;
    packetOut = av_packet_alloc();
    return {};
}

// Gives false and changes nothing unless a software H.264 session is open, the rate-control mode
// is unchanged, and no HRD signalling is in effect. HRD signalling means enforced HRD, or CBR with
// filler data.
bool AvEncoderSession::updateRate(const EncoderSettings &changed)
{
    const bool constant = settings.rateControl == RateControl::ConstantBitrate;
    const bool hrd = settings.enforceHrd || (constant && settings.fillerData);
    if (!codec || hardware || settings.codec != VideoCodec::H264 ||
        changed.rateControl != settings.rateControl || hrd)
        return false;
    // libx264 compares these with its running values before each picture.
    if (changed.rateControl == RateControl::ConstantQP) {
        // In constant QP only qpP reaches libx264; the other quantisers are just recorded in
        // settings.
        av_opt_set_int(codec->priv_data, "qp", changed.qpP, 0);
    } else {
        bool constant = changed.rateControl == RateControl::ConstantBitrate;
        int64_t maxRate = constant ? changed.targetBitrate
                                   : std::max(changed.targetBitrate, changed.peakBitrate);
        codec->bit_rate = changed.targetBitrate;
        codec->rc_max_rate = maxRate;
        codec->rc_buffer_size = int(changed.vbvBufferSize > 0 ? changed.vbvBufferSize : maxRate);
    }
    // Every field of changed is adopted except the picture size, so copyPicture keeps building
    // frames of the size the context was opened with.
    int keepWidth = settings.width, keepHeight = settings.height;
    settings = changed;
    settings.width = keepWidth;
    settings.height = keepHeight;
    return true;
}

// Starts from the running settings and takes only the eight rate-control fields from changed.
EncoderSettings AvEncoderSession::withRateOf(const EncoderSettings &changed) const
{
    EncoderSettings next = settings;
    next.targetBitrate = changed.targetBitrate;
    next.peakBitrate = changed.peakBitrate;
    next.vbvBufferSize = changed.vbvBufferSize;
    next.qpI = changed.qpI;
    next.qpP = changed.qpP;
    next.qpB = changed.qpB;
    next.qpMin = changed.qpMin;
    next.qpMax = changed.qpMax;
    return next;
}

// Compares just those eight fields; differences elsewhere in changed are ignored.
bool AvEncoderSession::rateDiffers(const EncoderSettings &changed) const
{
    const EncoderSettings next = withRateOf(changed);
    return next.targetBitrate != settings.targetBitrate ||
           next.peakBitrate != settings.peakBitrate ||
           next.vbvBufferSize != settings.vbvBufferSize || next.qpI != settings.qpI ||
           next.qpP != settings.qpP || next.qpB != settings.qpB || next.qpMin != settings.qpMin ||
           next.qpMax != settings.qpMax;
}

// picturesSinceKeyframe is 0 only before the first picture after close. With keyframeInterval 30,
// the first picture sets the count to 1 and the 30th leaves it at 30. The 31st then starts a new
// GOP and resets the count to 1.
bool AvEncoderSession::startsKeyframe(ForcedPicture type) const
{
    if (type == ForcedPicture::IDR || picturesSinceKeyframe == 0)
        return true;
    return settings.keyframeInterval > 0 && picturesSinceKeyframe >= settings.keyframeInterval;
}

// Software H.265 gets planar 4:2:0 and everything else gets NV12, matching the format chosen at
// open. Chroma sizes round up: width 1921 gives 961 chroma samples, so NV12 copies 1922 bytes per
// chroma row.
AVFrame *AvEncoderSession::copyPicture(const Nv12Picture &picture, std::string *error)
{
    AVFrame *frame = av_frame_alloc();
    if (!frame) {
        *error = "out of memory";
        return nullptr;
    }
    bool planar = settings.codec == VideoCodec::H265 && !hardware;
    frame->format = planar ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_NV12;
    frame->width = settings.width;
    frame->height = settings.height;
    int res = av_frame_get_buffer(frame, 0);
    if (res < 0) {
        *error = "no picture buffer: " + averrorText(res);
        av_frame_free(&frame);
        return nullptr;
    }
    int chromaWidth = (settings.width + 1) / 2;
    int chromaHeight = (settings.height + 1) / 2;
    copyRows(frame->data[0], frame->linesize[0], picture.planes[0], picture.pitches[0],
             settings.width, settings.height);
    if (!planar) {
        copyRows(frame->data[1], frame->linesize[1], picture.planes[1], picture.pitches[1],
                 chromaWidth * 2, chromaHeight);
        return frame;
    }
    // Splits the interleaved pairs: even bytes go to U, odd bytes to V.
    for (int row = 0; row < chromaHeight; ++row) {
        const uint8_t *uv = picture.planes[1] + size_t(row) * picture.pitches[1];
        uint8_t *u = frame->data[1] + size_t(row) * frame->linesize[1];
        uint8_t *v = frame->data[2] + size_t(row) * frame->linesize[2];
        for (int x = 0; x < chromaWidth; ++x) {
            u[x] = uv[2 * x];
            v[x] = uv[2 * x + 1];
        }
    }
    return frame;
}

void AvEncoderSession::setForcedIdr(bool idr)
{
    // A forced intra picture becomes an IDR only with this option; it is
    // read for each picture.
    av_opt_set_int(codec->priv_data, "forced-idr", idr ? 1 : 0, 0);
}

// Builds the frame and updates the GOP count and forced type. It then keeps a host copy in
// lastPicture and, for hardware, uploads the frame before handing it to the encoder. A Skip with
// no earlier picture is coded from the given picture as Automatic.
int AvEncoderSession::send(const Nv12Picture &picture, int64_t sequence, ForcedPicture type,
                           std::string *error)
{
    if (!codec) {
        *error = "the encoder is not open";
        return AVERROR(EINVAL);
    }
    AVFrame *frame = nullptr;
    if (type == ForcedPicture::Skip && lastPicture) {
        // A skipped picture repeats the previous one: it codes as all-skip.
        frame = av_frame_clone(lastPicture);
    } else {
        if (type == ForcedPicture::Skip)
            type = ForcedPicture::Automatic;
        frame = copyPicture(picture, error);
    }
    // *error is still empty when the clone failed, so a message is filled in here.
    if (!frame) {
        if (error->empty())
            *error = "out of memory";
        return AVERROR(ENOMEM);
    }
    // The count moves before upload and encoding, so a failed upload or a refused frame still
    // advances it.
    picturesSinceKeyframe = startsKeyframe(type) ? 1 : picturesSinceKeyframe + 1;
    frame->pts = sequence;
    frame->pict_type = pictureTypeFor(type);
    if (type == ForcedPicture::IDR || type == ForcedPicture::I)
        setForcedIdr(type == ForcedPicture::IDR);
    // The host copy is kept before upload, so a later Skip clones host planes and the hardware
    // path uploads them again.
    av_frame_free(&lastPicture);
    lastPicture = av_frame_clone(frame);

    int res = 0;
    if (hardware) {
        AVFrame *uploaded = vaapi.upload(frame, error);
        av_frame_free(&frame);
        if (!uploaded)
            return AVERROR_EXTERNAL;
        frame = uploaded;
    }
    res = avcodec_send_frame(codec, frame);
    av_frame_free(&frame);
    if (res < 0)
        *error = "the encoder refused a picture: " + averrorText(res);
    return res;
}

// AVERROR_EOF means the encoder was already told to finish, so a repeated end is not reported as a
// failure.
int AvEncoderSession::sendEnd(std::string *error)
{
    if (!codec) {
        *error = "the encoder is not open";
        return AVERROR(EINVAL);
    }
    int res = avcodec_send_frame(codec, nullptr);
    if (res < 0 && res != AVERROR_EOF) {
        *error = "the encoder could not finish: " + averrorText(res);
        return res;
    }
    return 0;
}

// EAGAIN and EOF pass through without touching *error or *packet.
int AvEncoderSession::receive(EncodedPacket *packet, std::string *error)
{
    if (!codec) {
        *error = "the encoder is not open";
        return AVERROR(EINVAL);
    }
    int res = avcodec_receive_packet(codec, packetOut);
    if (res == AVERROR(EAGAIN) || res == AVERROR_EOF)
        return res;
    if (res < 0) {
        *error = "the encoder failed: " + averrorText(res);
        return res;
    }
    // pts carries the sequence number given to send, so packets reordered by B pictures still name
    // their source picture.
    packet->sequence = packetOut->pts;
    packet->type = codedPictureOf(packetOut);
    packet->data.clear();
    // The parameter sets lead the first packet; with repeated headers
    // the software libraries put them before every IDR themselves, the
    // hardware path gets them here.
    bool leadWithHeaders = !headersSent || (hardware && settings.repeatHeaders &&
                                            packet->type == CodedPicture::IDR);
    if (leadWithHeaders && !(settings.repeatHeaders && !hardware))
        packet->data = parameterSets;
    headersSent = true;
    packet->data.insert(packet->data.end(), packetOut->data, packetOut->data + packetOut->size);
    // Releases the packet's data so packetOut can be filled again on the next call.
    av_packet_unref(packetOut);
    return 0;
}
