#include "mediaplayer.h"

#include "frameconverter.h"
#include "framerotator.h"
#include "mediaclock.h"
#include "mediafile.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include <util/base.h>
#include <util/platform.h>
#include <util/threading.h>

#include <algorithm>
#include <chrono>

namespace {

// How far ahead decoding runs. Decoding goes in bursts: once the picture
// queue has drained to a third it is filled up again in one go, so the
// decoder's threads work in runs instead of waking for every single frame
// (which costs a third more processor time at 1080p). The queue is bounded
// by memory, so large pictures queue fewer frames.
constexpr size_t videoQueueBudget = 24u << 20; // about 7 frames of 1080p
constexpr size_t minQueuedVideo = 4;
constexpr size_t maxQueuedVideo = 30;
constexpr size_t maxQueuedAudio = 96;
// Frames decoded before the clock starts, so that the first ones are not
// already late while the decoder warms up.
constexpr size_t prefillVideo = 3;
constexpr size_t prefillAudio = 4;
// Lateness after which frames are skipped to catch up.
constexpr uint64_t catchUpAfterNs = 150000000;
// Waiting this long for the input with nothing to show is buffering.
constexpr uint64_t bufferingAfterNs = 500000000;

std::chrono::steady_clock::time_point steadyAt(uint64_t ns)
{
    // os_gettime_ns and steady_clock both count CLOCK_MONOTONIC.
    return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(ns));
}

} // namespace

struct MediaPlayer::QueuedFrame {
    DecodedFrame decoded;
    int64_t mediaNs = 0; // on the continuous timeline (loops included)
    uint64_t pass = 0;   // the pass through the file it belongs to
};

// State of the open file. Everything is guarded by the player's mutex; the
// file itself is used by the decoder while decoding is enabled and by the
// player thread only while the decoder is halted.
struct MediaPlayer::Shared {
    std::unique_ptr<MediaFile> file;
    std::string path;

    // player thread
    MediaClock clock;
    VideoConverter videoConverter;
    FrameRotator rotator;
    int rotation = 0;           // clockwise degrees of the open file
    bool rotationFailed = false; // said once in the log
    AudioConverter audioConverter;
    bool playing = false;      // started and not stopped or ended
    bool paused = false;
    bool clockRunning = false; // anchored to the first queued frame
    uint64_t endDueAt = 0;     // when the last presented frame ends

    // decoder
    std::deque<QueuedFrame> videoQueue;
    std::deque<QueuedFrame> audioQueue;
    bool decodeEnabled = false;
    bool decoderBusy = false;
    bool quitDecoder = false;
    bool inputEnded = false;
    int64_t skipBeforeNs = 0; // accurate seeking: earlier frames are dropped
    int64_t loopOffsetNs = 0; // added to file timestamps
    int64_t loopEndNs = 0;    // end of the latest frame of this pass
    uint64_t framesThisPass = 0;
    uint64_t decodedPass = 0; // the pass the decoder reads, from 0
    uint64_t shownPass = 0;   // the pass whose frames are being shown
    // The pass ended for looping, and the input could not go back: the
    // next pass opens it anew.
    bool reopenToLoop = false;
    // The input ended at the file's end (not an error), without going back.
    bool readToEnd = false;
    uint64_t decodedCount = 0;
    size_t videoHighWater = minQueuedVideo;
    bool refilling = true;

    // Set when a command that replaces what the input does (a new file,
    // stop, restart, release) is posted: a wait for the input (open,
    // read, seek) gives up at once. Renewed once the command is handled.
    std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
    // Since when the player has had nothing to show while the input was
    // still to deliver (0: it has).
    uint64_t starvedSince = 0;

    void clearQueues()
    {
        videoQueue.clear();
        audioQueue.clear();
        refilling = true;
    }

    void resetTimeline(int64_t fromNs)
    {
        clearQueues();
        inputEnded = false;
        clockRunning = false;
        skipBeforeNs = fromNs;
        loopOffsetNs = 0;
        loopEndNs = 0;
        framesThisPass = 0;
        decodedPass = 0;
        shownPass = 0;
        reopenToLoop = false;
        readToEnd = false;
        endDueAt = 0;
        starvedSince = 0;
    }

    // Sizes the picture queue for the stream's frame size.
    void measure(const AVFrame *frame)
    {
        const int bytes = av_image_get_buffer_size(
            static_cast<AVPixelFormat>(frame->format), frame->width,
            frame->height, 1);
        const size_t frames =
            bytes > 0 ? videoQueueBudget / size_t(bytes) : minQueuedVideo;
        videoHighWater = std::clamp(frames, minQueuedVideo, maxQueuedVideo);
    }

    bool wantsDecoding()
    {
        if (!file || inputEnded || audioQueue.size() >= maxQueuedAudio)
            return false;
        if (!file->hasVideo())
            return true;
        if (videoQueue.size() >= videoHighWater)
            refilling = false;
        else if (videoQueue.size() <= videoHighWater / 3)
            refilling = true;
        return refilling;
    }

    bool readyToStartClock() const
    {
        if (inputEnded)
            return true;
        // Sound well ahead of the first picture (the picture starts later
        // in the file): the decoder has stopped for the full sound queue,
        // so the sound starts and the picture follows at its time.
        if (audioQueue.size() >= maxQueuedAudio)
            return true;
        if (file->hasVideo())
            return videoQueue.size() >= prefillVideo;
        return audioQueue.size() >= prefillAudio;
    }
};

MediaPlayer::MediaPlayer(Output output)
    : out(std::move(output)), shared(std::make_unique<Shared>())
{
    thread = std::thread([this]() { run(); });
}

MediaPlayer::~MediaPlayer()
{
    // Nothing waits for a file that does not answer: quitting cancels.
    post(Command::Quit);
    thread.join();
}

MediaPlayer::Statistics MediaPlayer::statistics() const
{
    return {framesShown.load(), framesDropped.load(), loopCount.load()};
}

void MediaPlayer::setOptions(const Options &newOptions)
{
    looping = newOptions.looping;
    clearOnEnd = newOptions.clearOnEnd;
    std::lock_guard<std::mutex> lock(mutex);
    const bool reopen = newOptions.path != options.path ||
                        newOptions.hwDecode != options.hwDecode ||
                        newOptions.decoderThreads != options.decoderThreads ||
                        newOptions.openTimeoutMs != options.openTimeoutMs ||
                        newOptions.readTimeoutMs != options.readTimeoutMs;
    options = newOptions;
    if (reopen) {
        requests.push_back({Command::Open});
        shared->cancel->store(true);
        playerWake.notify_all();
    }
}

void MediaPlayer::play()
{
    post(Command::Play);
}
void MediaPlayer::restart()
{
    post(Command::Restart);
}
void MediaPlayer::pause()
{
    post(Command::Pause);
}
void MediaPlayer::stop()
{
    post(Command::Stop);
}
void MediaPlayer::seek(int64_t ms)
{
    post(Command::Seek, ms);
}

void MediaPlayer::post(Command command, int64_t value)
{
    std::lock_guard<std::mutex> lock(mutex);
    requests.push_back({command, value});
    if (replacesInput(command))
        shared->cancel->store(true);
    playerWake.notify_all();
}

// A seek waits for a stalled input like play and pause do: it does not
// give up on the file being opened.
bool MediaPlayer::replacesInput(Command command)
{
    return command == Command::Open || command == Command::Stop || command == Command::Restart ||
           command == Command::Quit;
}

// After the decoder has halted for a command that replaced the input's
// work: waits for the input count again, unless another such command is
// already queued.
void MediaPlayer::renewCancel()
{
    Shared &s = *shared;
    const bool queued = std::any_of(requests.begin(), requests.end(),
                                    [](const Request &r) { return replacesInput(r.command); });
    s.cancel = std::make_shared<std::atomic<bool>>(queued);
    if (s.file)
        s.file->setAbandon(s.cancel.get());
}

// ---- player thread ---------------------------------------------------------

void MediaPlayer::run()
{
    os_set_thread_name(playerThreadName);
    std::thread decoder([this]() { decodeLoop(); });
    Shared &s = *shared;

    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        if (!requests.empty()) {
            const Request request = requests.front();
            requests.pop_front();
            if (request.command == Command::Quit)
                break;
            handle(request, lock);
            continue;
        }

        const uint64_t until = present(lock);
        if (!requests.empty())
            continue;
        if (until == UINT64_MAX) {
            playerWake.wait(lock, [this]() { return !requests.empty(); });
        } else if (until == 0) {
            const uint64_t seen = s.decodedCount;
            playerWake.wait(lock, [&]() {
                return !requests.empty() || s.decodedCount != seen;
            });
        } else {
            const uint64_t seen = s.decodedCount;
            const bool starved = s.starvedSince != 0;
            playerWake.wait_until(lock, steadyAt(until), [&]() {
                return !requests.empty() || (starved && s.decodedCount != seen);
            });
        }
    }

    haltDecoder(lock);
    s.quitDecoder = true;
    decoderWake.notify_all();
    lock.unlock();
    decoder.join();
    s.clearQueues();
    s.file.reset();
}

void MediaPlayer::haltDecoder(std::unique_lock<std::mutex> &lock)
{
    Shared &s = *shared;
    s.decodeEnabled = false;
    playerWake.wait(lock, [&]() { return !s.decoderBusy; });
}

void MediaPlayer::handle(const Request &request, std::unique_lock<std::mutex> &lock)
{
    Shared &s = *shared;
    switch (request.command) {
    case Command::Open: {
        // A source that is shown plays its new file, also after the old
        // one ended or could not be played.
        const obs_media_state before = currentState;
        const bool wasPlaying = s.playing || before == OBS_MEDIA_STATE_ENDED ||
                                before == OBS_MEDIA_STATE_ERROR ||
                                before == OBS_MEDIA_STATE_OPENING;
        haltDecoder(lock);
        s.file.reset();
        renewCancel();
        s.path.clear();
        s.clearQueues();
        s.playing = false;
        position = 0;
        duration = 0;
        currentState = OBS_MEDIA_STATE_NONE;
        if (wasPlaying)
            startPlayback(0, lock);
        break;
    }
    case Command::Play:
        if (s.playing && s.paused) {
            s.paused = false;
            if (s.clockRunning)
                s.clock.resume(os_gettime_ns());
            currentState = OBS_MEDIA_STATE_PLAYING;
        } else if (!s.playing) {
            startPlayback(0, lock);
        }
        break;
    case Command::Restart:
        startPlayback(0, lock);
        break;
    case Command::Pause:
        if (s.playing && !s.paused) {
            s.paused = true;
            if (s.clockRunning)
                s.clock.pause(os_gettime_ns());
            currentState = OBS_MEDIA_STATE_PAUSED;
        }
        break;
    case Command::Stop: {
        haltDecoder(lock);
        renewCancel();
        const bool wasActive = s.playing || currentState == OBS_MEDIA_STATE_ENDED ||
                               currentState == OBS_MEDIA_STATE_ERROR;
        s.playing = false;
        s.paused = false;
        s.clearQueues();
        position = 0;
        if (wasActive || currentState == OBS_MEDIA_STATE_OPENING)
            currentState = OBS_MEDIA_STATE_STOPPED;
        lock.unlock();
        if (out.video)
            out.video(nullptr);
        lock.lock();
        break;
    }
    case Command::Seek:
        if (s.file) {
            haltDecoder(lock);
            renewCancel();
            // Beyond the end is the end.
            int64_t target = std::max<int64_t>(0, request.value) * 1000000;
            if (duration > 0)
                target = std::min<int64_t>(target, duration);
            s.resetTimeline(target);
            if (seekFile(target, lock) == SeekResult::GivenUp)
                break; // the command that gave it up takes over
            position = target;
            if (!s.playing) {
                s.playing = true;
                currentState = OBS_MEDIA_STATE_PLAYING;
            }
            s.decodeEnabled = true;
            decoderWake.notify_all();
        }
        break;
    case Command::Quit:
        break;
    }
}

void MediaPlayer::startPlayback(int64_t fromNs, std::unique_lock<std::mutex> &lock)
{
    Shared &s = *shared;
    haltDecoder(lock);
    renewCancel();
    s.clearQueues();
    s.playing = false;
    s.paused = false;

    const Options current = options;
    if (current.path.empty()) {
        currentState = OBS_MEDIA_STATE_NONE;
        return;
    }

    // An input that cannot go back (a named pipe, a stream) is opened
    // anew: a writer or a server that came back is read from its start.
    bool reopen = !s.file || s.path != current.path || !s.file->seekable();
    if (!reopen) {
        const SeekResult result = seekFile(fromNs, lock);
        if (result == SeekResult::GivenUp) {
            // As with an open given up: the next command takes over.
            currentState = OBS_MEDIA_STATE_OPENING;
            return;
        }
        reopen = result == SeekResult::Failed;
    }
    if (reopen && !openFile(current, lock))
        return;

    s.resetTimeline(fromNs);
    s.playing = true;
    position = fromNs;
    currentState = OBS_MEDIA_STATE_PLAYING;
    s.decodeEnabled = true;
    decoderWake.notify_all();

    lock.unlock();
    if (out.started)
        out.started();
    lock.lock();
}

// Opens the file of the current options. The file open until now is
// closed once the new one is open: a named pipe keeps a reader all along,
// so that a writer that came back is not cut off. False when there is
// nothing to play (the state says why) or a command gave the open up.
bool MediaPlayer::openFile(const Options &current, std::unique_lock<std::mutex> &lock)
{
    Shared &s = *shared;
    s.path = current.path;
    currentState = OBS_MEDIA_STATE_OPENING;
    MediaFile::Options fileOptions;
    fileOptions.path = current.path;
    fileOptions.hwDecode = current.hwDecode;
    fileOptions.decoderThreads = current.decoderThreads;
    fileOptions.openTimeoutNs = current.openTimeoutMs * 1000000;
    fileOptions.readTimeoutNs = current.readTimeoutMs * 1000000;
    const std::shared_ptr<std::atomic<bool>> cancel = s.cancel;
    fileOptions.abandon = cancel.get();

    // Opening reads the file; commands may queue meanwhile, and one that
    // replaces it ends the wait.
    lock.unlock();
    std::string error;
    std::unique_ptr<MediaFile> file = MediaFile::open(fileOptions, error);
    lock.lock();
    s.file = std::move(file);

    if (!s.file && cancel->load()) {
        // Given up for the command that comes next, which takes the source
        // on from "opening".
        s.path.clear();
        return false;
    }
    if (!s.file) {
        blog(LOG_WARNING, "[media] cannot play '%s': %s", current.path.c_str(), error.c_str());
        duration = 0;
        position = 0;
        currentState = OBS_MEDIA_STATE_ERROR;
        return false;
    }
    if (!s.file->hasVideo())
        blog(LOG_INFO, "[media] '%s' has no video; playing its sound only", current.path.c_str());
    duration = s.file->durationNs();
    s.rotation = s.file->rotationDegrees();
    s.rotationFailed = false;
    return true;
}

// Seeking can wait for the input (a server asked for another part of the
// file): it runs without the lock, so that control calls from the
// program's threads queue at once, and one that replaces the input gives
// the wait up. The decoder is halted, so the file is the player's alone.
MediaPlayer::SeekResult MediaPlayer::seekFile(int64_t targetNs, std::unique_lock<std::mutex> &lock)
{
    Shared &s = *shared;
    const std::shared_ptr<std::atomic<bool>> cancel = s.cancel;
    lock.unlock();
    const bool moved = s.file->seek(targetNs);
    lock.lock();
    if (cancel->load())
        return SeekResult::GivenUp;
    return moved ? SeekResult::Done : SeekResult::Failed;
}

uint64_t MediaPlayer::present(std::unique_lock<std::mutex> &lock)
{
    Shared &s = *shared;
    if (!s.playing || s.paused)
        return UINT64_MAX;

    if (!s.clockRunning) {
        if (!s.readyToStartClock())
            return waitForInput(os_gettime_ns());
        const QueuedFrame *first = nullptr;
        if (!s.videoQueue.empty())
            first = &s.videoQueue.front();
        if (!s.audioQueue.empty() &&
            (!first || s.audioQueue.front().mediaNs < first->mediaNs))
            first = &s.audioQueue.front();
        if (!first) {
            // The file gave nothing to show at all.
            finish(lock);
            return UINT64_MAX;
        }
        s.clock.anchor(os_gettime_ns(), first->mediaNs);
        s.clockRunning = true;
    }

    const uint64_t now = os_gettime_ns();
    if (s.starvedSince && (!s.videoQueue.empty() || !s.audioQueue.empty())) {
        // The input delivers again. After a stall the timeline carries on
        // from here instead of rushing through what came late.
        if (now - s.starvedSince >= bufferingAfterNs) {
            const int64_t next =
                std::min(s.videoQueue.empty() ? INT64_MAX : s.videoQueue.front().mediaNs,
                         s.audioQueue.empty() ? INT64_MAX : s.audioQueue.front().mediaNs);
            s.clock.anchor(now, next);
        }
        s.starvedSince = 0;
        if (currentState == OBS_MEDIA_STATE_BUFFERING)
            currentState = OBS_MEDIA_STATE_PLAYING;
    }

    // The decoder goes back to the start ahead of time: a frame of the next
    // pass that is due with looping turned off meanwhile is the end.
    const auto passEnds = [&](const QueuedFrame &item) {
        if (item.pass <= s.shownPass)
            return false;
        if (!looping)
            return true;
        s.shownPass = item.pass;
        return false;
    };

    // Video: every frame once, when it is due. Only when the machine has
    // fallen far behind is a frame skipped in favour of the next one.
    while (!s.videoQueue.empty() &&
           s.clock.dueAt(s.videoQueue.front().mediaNs) <= now) {
        if (passEnds(s.videoQueue.front())) {
            finish(lock);
            return UINT64_MAX;
        }
        const bool farBehind =
            now - s.clock.dueAt(s.videoQueue.front().mediaNs) > catchUpAfterNs;
        const bool laterAlsoDue = farBehind && s.videoQueue.size() > 1 &&
                                  s.clock.dueAt(s.videoQueue[1].mediaNs) <= now;
        QueuedFrame item = std::move(s.videoQueue.front());
        s.videoQueue.pop_front();
        decoderWake.notify_all();
        const uint64_t due = s.clock.dueAt(item.mediaNs);
        s.endDueAt = std::max(s.endDueAt, due + uint64_t(item.decoded.durationNs));
        position = item.decoded.ptsNs;
        if (laterAlsoDue) {
            ++framesDropped;
            continue;
        }
        lock.unlock();
        output(item, due);
        lock.lock();
        ++framesShown;
        if (!requests.empty() || !s.playing)
            return now;
    }

    // Audio: every chunk that is due, in order.
    while (!s.audioQueue.empty() &&
           s.clock.dueAt(s.audioQueue.front().mediaNs) <= now) {
        if (passEnds(s.audioQueue.front())) {
            finish(lock);
            return UINT64_MAX;
        }
        QueuedFrame item = std::move(s.audioQueue.front());
        s.audioQueue.pop_front();
        decoderWake.notify_all();
        const uint64_t due = s.clock.dueAt(item.mediaNs);
        s.endDueAt = std::max(s.endDueAt, due + uint64_t(item.decoded.durationNs));
        if (!s.file->hasVideo())
            position = item.decoded.ptsNs;
        lock.unlock();
        output(item, due);
        lock.lock();
        if (!requests.empty() || !s.playing)
            return now;
    }

    uint64_t next = UINT64_MAX;
    if (!s.videoQueue.empty())
        next = std::min(next, s.clock.dueAt(s.videoQueue.front().mediaNs));
    if (!s.audioQueue.empty())
        next = std::min(next, s.clock.dueAt(s.audioQueue.front().mediaNs));
    if (next != UINT64_MAX)
        return std::max<uint64_t>(next, 1);
    if (!s.inputEnded)
        return waitForInput(now);

    // Nothing queued and nothing more to come: the end, once the last
    // frame has had its time.
    if (now < s.endDueAt)
        return s.endDueAt;
    // Looping turned on after the decoder had read the end of this pass (it
    // reads ahead) loops all the same; a pass that gave nothing does not.
    const bool loopNow =
        s.reopenToLoop || (s.readToEnd && (s.framesThisPass > 0 || s.skipBeforeNs > 0));
    if (looping && loopNow) {
        ++loopCount;
        startPlayback(0, lock);
        return now;
    }
    finish(lock);
    return UINT64_MAX;
}

// Nothing to show and the input still to deliver: the player waits for the
// decoder, and a wait beyond a moment is buffering.
uint64_t MediaPlayer::waitForInput(uint64_t now)
{
    Shared &s = *shared;
    if (!s.starvedSince)
        s.starvedSince = now;
    if (now - s.starvedSince < bufferingAfterNs)
        return s.starvedSince + bufferingAfterNs;
    if (currentState == OBS_MEDIA_STATE_PLAYING)
        currentState = OBS_MEDIA_STATE_BUFFERING;
    return 0;
}

void MediaPlayer::output(QueuedFrame &item, uint64_t due)
{
    Shared &s = *shared;
    if (item.decoded.kind == DecodedFrame::Kind::Video) {
        const AVFrame *picture = item.decoded.frame.get();
        if (s.rotation) {
            const AVFrame *turned = s.rotator.rotate(picture, s.rotation);
            if (turned) {
                picture = turned;
            } else if (!s.rotationFailed) {
                s.rotationFailed = true;
                blog(LOG_WARNING, "[media] '%s': pictures of this layout (%s) cannot be turned; shown as stored",
                     s.path.c_str(), av_get_pix_fmt_name(AVPixelFormat(picture->format)));
            }
        }
        obs_source_frame2 frame;
        if (out.video && s.videoConverter.convert(picture, frame)) {
            frame.timestamp = due;
            out.video(&frame);
        }
    } else {
        obs_source_audio audio;
        if (out.audio && s.audioConverter.convert(item.decoded.frame.get(), audio)) {
            audio.timestamp = due;
            out.audio(&audio);
        }
    }
}

void MediaPlayer::finish(std::unique_lock<std::mutex> &lock)
{
    Shared &s = *shared;
    s.playing = false;
    s.decodeEnabled = false;
    currentState = OBS_MEDIA_STATE_ENDED;
    lock.unlock();
    if (clearOnEnd && out.video)
        out.video(nullptr);
    if (out.ended)
        out.ended();
    lock.lock();
}

// ---- decoder thread --------------------------------------------------------

void MediaPlayer::decodeLoop()
{
    os_set_thread_name(decoderThreadName);
    Shared &s = *shared;

    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        // A cancelled input waits for the player to take its command.
        decoderWake.wait(lock, [&]() {
            return s.quitDecoder || (s.decodeEnabled && !s.cancel->load() && s.wantsDecoding());
        });
        if (s.quitDecoder)
            return;

        s.decoderBusy = true;
        MediaFile *file = s.file.get();
        const std::shared_ptr<std::atomic<bool>> cancel = s.cancel;
        // A pass that gave nothing loops only when a seek skipped all of
        // it (a file that gives nothing at all ends).
        const bool loopAtEnd = looping && (s.framesThisPass > 0 || s.skipBeforeNs > 0);
        lock.unlock();

        DecodedFrame frame;
        const MediaFile::Result result = file->next(frame);
        // Going back to the start right away keeps the next pass's first
        // frames coming before the last ones of this pass are shown. Input
        // read as it comes (a named pipe, a stream without ranges) goes
        // back no further than FFmpeg's buffer: the player opens it anew.
        const bool passEnded = result == MediaFile::Result::End && loopAtEnd && !cancel->load();
        const bool rewound = passEnded && file->seekable() && file->seek(0);

        // Reading on can correct the duration (timestamp jumps).
        if (file->durationNs() != duration)
            duration = file->durationNs();

        lock.lock();
        s.decoderBusy = false;
        // An end that is only the wait given up is no end.
        if (s.decodeEnabled && !cancel->load()) {
            if (result == MediaFile::Result::Frame) {
                const int64_t end = frame.ptsNs + frame.durationNs;
                if (end > s.skipBeforeNs) {
                    s.loopEndNs = std::max(s.loopEndNs, end);
                    ++s.framesThisPass;
                    QueuedFrame queued{std::move(frame), 0};
                    queued.mediaNs = s.loopOffsetNs + queued.decoded.ptsNs;
                    queued.pass = s.decodedPass;
                    if (queued.decoded.kind == DecodedFrame::Kind::Video) {
                        if (s.framesThisPass == 1 && s.videoQueue.empty())
                            s.measure(queued.decoded.frame.get());
                        s.videoQueue.push_back(std::move(queued));
                    } else {
                        s.audioQueue.push_back(std::move(queued));
                    }
                }
            } else if (rewound) {
                // The next pass continues the timeline where this one ended.
                s.loopOffsetNs += s.loopEndNs;
                s.loopEndNs = 0;
                s.framesThisPass = 0;
                ++s.decodedPass;
                s.skipBeforeNs = 0;
                ++loopCount;
            } else {
                s.inputEnded = true;
                s.reopenToLoop = passEnded;
                s.readToEnd = result == MediaFile::Result::End;
            }
        }
        ++s.decodedCount;
        playerWake.notify_all();
    }
}
