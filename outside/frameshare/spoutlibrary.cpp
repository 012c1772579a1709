#include "spoutlibrary.h"

#include "framefile.h"
#include "registry.h"

#include <cstring>
#include <mutex>
#include <vector>

using namespace frameshare;

namespace {

class Receiver final : public SpoutLibrary {
public:
	explicit Receiver(const char *ns) : ns(ns ? ns : kSpoutNamespace) {}

	int GetSenderCount() override
	{
		std::lock_guard<std::mutex> guard(lock);
		Registry *reg = registry();
		return reg ? (int)reg->list().size() : 0;
	}

	bool GetSender(int index, char *name, int maxSize) override
	{
		std::lock_guard<std::mutex> guard(lock);
		Registry *reg = registry();
		if (!reg || index < 0 || !name || maxSize <= 0)
			return false;
		std::vector<SenderInfo> senders = reg->list();
		if (index >= (int)senders.size())
			return false;
		return copyName(senders[index].name, name, maxSize);
	}

	bool SetActiveSender(const char *name) override
	{
		std::lock_guard<std::mutex> guard(lock);
		Registry *reg = registry();
		SenderInfo info;
		if (!reg || !name || !reg->find(name, &info))
			return false;
		active = name;
		return true;
	}

	bool GetActiveSender(char *name, int maxSize) override
	{
		std::lock_guard<std::mutex> guard(lock);
		if (active.empty() || !name || maxSize <= 0)
			return false;
		return copyName(active, name, maxSize);
	}

	bool GetSenderInfo(const char *name, unsigned int &width,
			   unsigned int &height, uint32_t &shareHandle,
			   uint32_t &format) override
	{
		std::lock_guard<std::mutex> guard(lock);
		Registry *reg = registry();
		SenderInfo info;
		if (!reg || !name || !reg->find(name, &info))
			return false;
		width = info.width;
		height = info.height;
		shareHandle = info.generation;
		format = info.format;
		return true;
	}

	bool ReceiveImage(const char *name, unsigned char *pixels,
			  unsigned int width, unsigned int height,
			  unsigned int pitch, uint64_t *frameNumber) override
	{
		std::lock_guard<std::mutex> guard(lock);
		Registry *reg = registry();
		SenderInfo info;
		if (!reg || !name || !pixels || !reg->find(name, &info) ||
		    info.width != width || info.height != height)
			return false;
		if (!reader || readerGeneration != info.generation) {
			reader = FrameReader::open(
				reg->framePath(info.generation), &error);
			readerGeneration = info.generation;
			shownFrame = 0;
			if (!reader)
				return false;
		}
		if (reader->latest() == shownFrame)
			return false;
		// Into a buffer of our own first: the caller's keeps its
		// previous frame when no complete one can be copied.
		uint32_t rowBytes = width * 4;
		buffer.resize((size_t)rowBytes * height);
		uint64_t frame = 0;
		if (!reader->read(buffer.data(), rowBytes, &frame))
			return false;
		if (pitch == 0)
			pitch = rowBytes;
		for (unsigned y = 0; y < height; y++)
			std::memcpy(pixels + (size_t)y * pitch,
				    buffer.data() + (size_t)y * rowBytes,
				    rowBytes);
		shownFrame = frame;
		if (frameNumber)
			*frameNumber = frame;
		return true;
	}

	const char *GetLastErrorText() override
	{
		std::lock_guard<std::mutex> guard(lock);
		return error.c_str();
	}

	void Release() override { delete this; }

private:
	Registry *registry()
	{
		if (!reg) {
			reg = Registry::open(frameshare::folder(), ns, &error);
			if (reg)
				error.clear();
		}
		return reg.get();
	}

	static bool copyName(const std::string &from, char *to, int maxSize)
	{
		if ((int)from.size() >= maxSize)
			return false;
		std::memcpy(to, from.c_str(), from.size() + 1);
		return true;
	}

	std::mutex lock;
	std::string ns;
	std::unique_ptr<Registry> reg;
	std::string active;
	std::string error;
	std::unique_ptr<FrameReader> reader;
	uint32_t readerGeneration = 0;
	uint64_t shownFrame = 0;
	std::vector<uint8_t> buffer;
};

} // namespace

SpoutLibrary *GetSpout(const char *ns)
{
	return new Receiver(ns);
}
