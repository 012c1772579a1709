#include "mediaplayer.h"

#include "frameconverter.h"
#include "mediaclock.h"
#include "mediafile.h"

#include <util/base.h>
#include <util/platform.h>
#include <util/threading.h>

#include <chrono>

namespace {

// How far ahead decoding runs.
constexpr size_t maxQueuedVideo = 8;
constexpr size_t maxQueuedAudio = 96;
// Frames decoded before the clock starts, so that the first ones are not
// already late while the decoder warms up.
constexpr size_t prefillVideo = 3;
constexpr size_t prefillAudio = 4;

struct QueuedFrame {
    DecodedFrame decoded;
    int64_t mediaNs; // on the continuous timeline
};

std::chrono::steady_clock::time_point steadyAt(uint64_t ns)
{
    // os_gettime_ns and steady_clock both count CLOCK_MONOTONIC.
    return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(ns));
}

} // namespace

// Everything that exists while a file is open.
class MediaPlayer::Session {
public:
    std::unique_ptr<MediaFile> file;
    std::string path;
    std::deque<QueuedFrame> videoQueue;
    std::deque<QueuedFrame> audioQueue;
    MediaClock clock;
    VideoConverter videoConverter;
    AudioConverter audioConverter;

    bool playing = false;     // started and not stopped or ended
    bool clockRunning = false; // anchored to the first queued frame
    bool inputEnded = false;
    int64_t skipBeforeNs = 0;  // accurate seeking: frames before are dropped
    int64_t loopOffsetNs = 0;  // added to file timestamps
    int64_t loopEndNs = 0;     // end of the latest frame of this pass
    uint64_t framesThisPass = 0;
    uint64_t endDueAt = 0;     // when the last presented frame ends

    void clearQueues()
    {
        videoQueue.clear();
        audioQueue.clear();
    }
};

MediaPlayer::MediaPlayer(Output out) : output(std::move(out))
{
    thread = std::thread([this]() { run(); });
}

MediaPlayer::~MediaPlayer()
{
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
                        newOptions.decoderThreads != options.decoderThreads;
    options = newOptions;
    if (reopen) {
        requests.push_back({Command::Open});
        wake.notify_one();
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
    wake.notify_one();
}

void MediaPlayer::run()
{
    os_set_thread_name("media-play");
    Session current;
    session = &current;

    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        while (!requests.empty()) {
            const Request request = requests.front();
            requests.pop_front();
            if (request.command == Command::Quit)
                return;
            lock.unlock();
            handle(request);
            lock.lock();
        }

        if (!current.playing || current.clock.paused()) {
            wake.wait(lock, [this]() { return !requests.empty(); });
            continue;
        }

        lock.unlock();
        const uint64_t sleepUntil = step();
        lock.lock();
        if (sleepUntil != 0)
            wake.wait_until(lock, steadyAt(sleepUntil),
                            [this]() { return !requests.empty(); });
    }
}

void MediaPlayer::handle(const Request &request)
{
    Session &s = *session;
    switch (request.command) {
    case Command::Open: {
        const bool wasPlaying = s.playing;
        s.file.reset();
        s.clearQueues();
        s.playing = false;
        position = 0;
        duration = 0;
        currentState = OBS_MEDIA_STATE_NONE;
        if (wasPlaying)
            startPlayback(0);
        break;
    }
    case Command::Play:
        if (s.playing && s.clock.paused()) {
            s.clock.resume(os_gettime_ns());
            currentState = OBS_MEDIA_STATE_PLAYING;
        } else if (!s.playing) {
            startPlayback(0);
        }
        break;
    case Command::Restart:
        startPlayback(0);
        break;
    case Command::Pause:
        if (s.playing && !s.clock.paused()) {
            s.clock.pause(os_gettime_ns());
            currentState = OBS_MEDIA_STATE_PAUSED;
        }
        break;
    case Command::Stop:
        s.playing = false;
        s.clearQueues();
        position = 0;
        if (currentState != OBS_MEDIA_STATE_NONE &&
            currentState != OBS_MEDIA_STATE_ERROR)
            currentState = OBS_MEDIA_STATE_STOPPED;
        if (output.video)
            output.video(nullptr);
        break;
    case Command::Seek:
        if (s.file) {
            const int64_t target = std::max<int64_t>(0, request.value) * 1000000;
            const bool paused = s.clock.paused();
            s.clearQueues();
            s.file->seek(target);
            s.skipBeforeNs = target;
            s.loopOffsetNs = 0;
            s.loopEndNs = 0;
            s.framesThisPass = 0;
            s.inputEnded = false;
            s.clockRunning = false;
            position = target;
            if (!s.playing) {
                s.playing = true;
                currentState = OBS_MEDIA_STATE_PLAYING;
            }
            if (paused)
                s.clock.pause(os_gettime_ns());
        }
        break;
    case Command::Quit:
        break;
    }
}

void MediaPlayer::startPlayback(int64_t fromNs)
{
    Session &s = *session;
    Options current;
    {
        std::lock_guard<std::mutex> lock(mutex);
        current = options;
    }

    s.clearQueues();
    s.playing = false;
    if (current.path.empty()) {
        currentState = OBS_MEDIA_STATE_NONE;
        return;
    }

    if (!s.file || s.path != current.path) {
        s.file.reset();
        currentState = OBS_MEDIA_STATE_OPENING;
        std::string error;
        MediaFile::Options fileOptions;
        fileOptions.path = current.path;
        fileOptions.hwDecode = current.hwDecode;
        fileOptions.decoderThreads = current.decoderThreads;
        s.file = MediaFile::open(fileOptions, error);
        s.path = current.path;
        if (!s.file) {
            blog(LOG_WARNING, "[media] cannot play '%s': %s",
                 current.path.c_str(), error.c_str());
            duration = 0;
            position = 0;
            currentState = OBS_MEDIA_STATE_ERROR;
            return;
        }
        duration = s.file->durationNs();
        if (!s.file->hasVideo())
            blog(LOG_INFO, "[media] '%s' has no video; playing its sound only",
                 current.path.c_str());
    } else {
        s.file->seek(fromNs);
    }

    s.playing = true;
    s.clockRunning = false;
    s.inputEnded = false;
    s.skipBeforeNs = fromNs;
    s.loopOffsetNs = 0;
    s.loopEndNs = 0;
    s.framesThisPass = 0;
    s.endDueAt = 0;
    position = fromNs;
    currentState = OBS_MEDIA_STATE_PLAYING;
    if (output.started)
        output.started();
}

void MediaPlayer::decodeOne()
{
    Session &s = *session;
    DecodedFrame frame;
    const MediaFile::Result result = s.file->next(frame);
    if (result == MediaFile::Result::Frame) {
        const int64_t end = frame.ptsNs + frame.durationNs;
        if (end <= s.skipBeforeNs)
            return; // before the seek target
        s.loopEndNs = std::max(s.loopEndNs, end);
        ++s.framesThisPass;
        QueuedFrame queued{std::move(frame), 0};
        queued.mediaNs = s.loopOffsetNs + queued.decoded.ptsNs;
        auto &queue = queued.decoded.kind == DecodedFrame::Kind::Video
                          ? s.videoQueue
                          : s.audioQueue;
        queue.push_back(std::move(queued));
    } else if (result == MediaFile::Result::End && looping &&
               s.framesThisPass > 0) {
        // The next pass continues the timeline where this one ended, so
        // the first frame follows the last without a gap.
        s.loopOffsetNs += s.loopEndNs;
        s.loopEndNs = 0;
        s.framesThisPass = 0;
        s.skipBeforeNs = 0;
        s.file->seek(0);
        ++loopCount;
    } else {
        s.inputEnded = true;
    }
}

bool MediaPlayer::readyToStartClock() const
{
    const Session &s = *session;
    if (s.inputEnded)
        return true;
    if (s.file->hasVideo())
        return s.videoQueue.size() >= prefillVideo;
    return s.audioQueue.size() >= prefillAudio;
}

uint64_t MediaPlayer::step()
{
    Session &s = *session;

    const bool room = s.videoQueue.size() < maxQueuedVideo &&
                      s.audioQueue.size() < maxQueuedAudio;
    if (!s.inputEnded && room)
        decodeOne();

    if (!s.clockRunning) {
        if (!readyToStartClock())
            return 0; // keep decoding
        const QueuedFrame *first = nullptr;
        if (!s.videoQueue.empty())
            first = &s.videoQueue.front();
        if (!s.audioQueue.empty() &&
            (!first || s.audioQueue.front().mediaNs < first->mediaNs))
            first = &s.audioQueue.front();
        if (!first) {
            // The file gave nothing to show at all.
            finish();
            return 0;
        }
        s.clock.anchor(os_gettime_ns(), first->mediaNs);
        s.clockRunning = true;
    }

    const uint64_t now = os_gettime_ns();
    presentDue(now);

    if (!s.inputEnded && s.videoQueue.size() < maxQueuedVideo &&
        s.audioQueue.size() < maxQueuedAudio)
        return 0; // more decoding to do

    uint64_t next = UINT64_MAX;
    if (!s.videoQueue.empty())
        next = std::min(next, s.clock.dueAt(s.videoQueue.front().mediaNs));
    if (!s.audioQueue.empty())
        next = std::min(next, s.clock.dueAt(s.audioQueue.front().mediaNs));
    if (next != UINT64_MAX)
        return std::max<uint64_t>(next, 1);

    // Nothing queued and nothing more to come: the end, once the last
    // frame has had its time.
    if (now < s.endDueAt)
        return s.endDueAt;
    finish();
    return 0;
}

void MediaPlayer::presentDue(uint64_t now)
{
    Session &s = *session;

    // Video: the latest frame that is due; earlier due ones are late.
    while (!s.videoQueue.empty() &&
           s.clock.dueAt(s.videoQueue.front().mediaNs) <= now) {
        const bool laterAlsoDue =
            s.videoQueue.size() > 1 &&
            s.clock.dueAt(s.videoQueue[1].mediaNs) <= now;
        QueuedFrame item = std::move(s.videoQueue.front());
        s.videoQueue.pop_front();
        const uint64_t due = s.clock.dueAt(item.mediaNs);
        s.endDueAt = std::max(s.endDueAt, due + uint64_t(item.decoded.durationNs));
        position = item.decoded.ptsNs;
        if (laterAlsoDue) {
            ++framesDropped;
            continue;
        }
        obs_source_frame2 frame;
        if (output.video &&
            s.videoConverter.convert(item.decoded.frame.get(), frame)) {
            frame.timestamp = due;
            output.video(&frame);
        }
        ++framesShown;
    }

    // Audio: every chunk that is due, in order.
    while (!s.audioQueue.empty() &&
           s.clock.dueAt(s.audioQueue.front().mediaNs) <= now) {
        QueuedFrame item = std::move(s.audioQueue.front());
        s.audioQueue.pop_front();
        const uint64_t due = s.clock.dueAt(item.mediaNs);
        s.endDueAt = std::max(s.endDueAt, due + uint64_t(item.decoded.durationNs));
        if (!s.file->hasVideo())
            position = item.decoded.ptsNs;
        obs_source_audio audio;
        if (output.audio &&
            s.audioConverter.convert(item.decoded.frame.get(), audio)) {
            audio.timestamp = due;
            output.audio(&audio);
        }
    }
}

void MediaPlayer::finish()
{
    Session &s = *session;
    s.playing = false;
    currentState = OBS_MEDIA_STATE_ENDED;
    if (clearOnEnd && output.video)
        output.video(nullptr);
    if (output.ended)
        output.ended();
}
