// The encoder components reached as callers reach them: the built library
// loaded by full path, its factory, a context bound to a simulated render
// node, and a few frames per codec that FFmpeg then decodes.
#include "videoencoder_support.h"

#include "testsupport/textfiles.h"

#include <vceruntime/amfcomponents.h>
#include <vceruntime/amffactory.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace amf;

TEST(VideoEncoderLibraryTest, FactoryEncodersMakeDecodableStreams)
{
    // Left loaded: the encoder libraries keep process-wide state.
    void *library = dlopen(VCE_RUNTIME_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto init = reinterpret_cast<AMFInit_Fn>(dlsym(library, AMF_INIT_FUNCTION_NAME));
    ASSERT_NE(init, nullptr);
    AMFFactory *factory = nullptr;
    ASSERT_EQ(init(AMF_FULL_VERSION, &factory), AMF_OK);

    QTemporaryDir dir;
    const std::string node = dir.filePath("renderD128").toStdString();
    writeTextFile(node, "codecs=h264,h265\n");
    int fd = open(node.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    AMFContextPtr context;
    ASSERT_EQ(factory->CreateContext(&context), AMF_OK);
    ASSERT_EQ(context->InitDRM(fd), AMF_OK);

    struct Case {
        const wchar_t *componentId;
        const char *file, *codec;
    };
    for (const Case &c : {Case{AMFVideoEncoderVCE_AVC, "lib.h264", "h264"},
                          Case{AMFVideoEncoderHW_HEVC, "lib.hevc", "hevc"}}) {
        SCOPED_TRACE(c.codec);
        AMFComponentPtr encoder;
        ASSERT_EQ(factory->CreateComponent(context, c.componentId, &encoder), AMF_OK);
        ASSERT_EQ(encoder->Init(AMF_SURFACE_NV12, 320, 192), AMF_OK);
        std::vector<Packet> packets = encodeFrames(context, encoder, 320, 192, 10);
        EXPECT_EQ(packets.size(), 10u);
        encoder->Terminate();
        const std::string path = dir.filePath(c.file).toStdString();
        writeStream(path, packets);
        EXPECT_EQ(decodeErrors(path), "");
        ProbedStream probed = probeStream(path);
        EXPECT_EQ(probed.codec, c.codec);
        EXPECT_EQ(probed.frames.size(), 10u);
    }
    AMFComponentPtr svc;
    EXPECT_EQ(factory->CreateComponent(context, AMFVideoEncoderVCE_SVC, &svc), AMF_NOT_SUPPORTED);
    context->Terminate();
    close(fd);
}
