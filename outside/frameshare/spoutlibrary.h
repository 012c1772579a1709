#pragma once

// Receiving side of the frame-sharing library: a handle that lists the
// senders published in one registry namespace and reads their frames.
//
// A handle may be used from several threads; each call takes what it
// needs from the registry under the registry's lock.

#include "frameshare.h"

#include <cstdint>

class SpoutLibrary
{
public:
    virtual ~SpoutLibrary() = default;

    // Senders now published, oldest first. 0 when the registry cannot be
    // opened (see GetLastErrorText()).
    virtual int GetSenderCount() = 0;
    // Name of the sender at index (oldest first) into name, at most
    // maxSize bytes with the terminator. False when there is no such
    // sender or the name does not fit.
    virtual bool GetSender(int index, char *name, int maxSize = 256) = 0;
    // Remembers name as the active sender. False when no sender of that
    // exact name (byte for byte) is published.
    virtual bool SetActiveSender(const char *name) = 0;
    // The active sender's name; false when none was set.
    virtual bool GetActiveSender(char *name, int maxSize = 256) = 0;
    // Size, generation (the handle that SharedTexture opens) and format
    // (frameshare::kFormatBGRA) of the sender with that exact name. False
    // when it is not published.
    virtual bool GetSenderInfo(const char *name, unsigned int &width, unsigned int &height,
                               uint32_t &shareHandle, uint32_t &format) = 0;
    // Copies the newest complete frame of the named sender into pixels
    // (BGRA, pitch bytes a row, 0 = width * 4), when its size is
    // width x height, in its registry slot and in its frame file alike.
    // Returns true with a frame copied; false when the sender is gone,
    // of another size, its files do not agree, or no new complete frame
    // came (the buffer is then left as it was). frameNumber, when given,
    // receives the number of the copied frame.
    virtual bool ReceiveImage(const char *name, unsigned char *pixels, unsigned int width,
                              unsigned int height, unsigned int pitch = 0,
                              uint64_t *frameNumber = nullptr) = 0;
    // True when the last call gave up because another process held the
    // registry's lock past the short wait allowed (see registry.h): it
    // then said nothing about the senders, which may well still be there.
    virtual bool RegistryWasBusy() = 0;
    // Details of the last failure, "" when none.
    virtual const char *GetLastErrorText() = 0;
    // Frees the handle.
    virtual void Release() = 0;
};

// A new receiving handle on the namespace ns; release it with Release().
SpoutLibrary *GetSpout(const char *ns = frameshare::kSpoutNamespace);
