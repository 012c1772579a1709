// The colour converter: pixel values that come out for known input, the
// repacks between YUV layouts, and its submit/query protocol.
#include "runtimecontext.h"
#include "runtimefactory.h"

#include <vceruntime/amfcomponents.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

using namespace amf;
using vcert::RuntimeContext;
using vcert::RuntimeFactory;

namespace {

// A 4:2:0 picture in three planes, the layout every test compares in.
struct Picture {
    // The U and V vectors hold width/2 by height/2 samples, one per 2x2 block; the tests use even
    // sizes only.
    int width = 0, height = 0;
    std::vector<uint8_t> y, u, v;
    uint8_t &Y(int x, int row) { return y[size_t(row) * width + x]; }
    uint8_t &U(int x, int row) { return u[size_t(row) * (width / 2) + x]; }
    uint8_t &V(int x, int row) { return v[size_t(row) * (width / 2) + x]; }
};

// Luma values are 16 + (value % 220), so they stay within 16 to 235. U stays within 20 to 219 and
// V within 41 to 240.
Picture patterned(int width, int height)
{
    Picture p{width, height, {}, {}, {}};
    p.y.resize(size_t(width) * height);
    p.u.resize(size_t(width / 2) * (height / 2));
    p.v.resize(p.u.size());
    for (size_t i = 0; i < p.y.size(); ++i)
        p.y[i] = uint8_t(16 + (i * 37 + i / 7) % 220);
    for (size_t i = 0; i < p.u.size(); ++i) {
        p.u[i] = uint8_t(20 + (i * 53) % 200);
        p.v[i] = uint8_t(240 - (i * 29) % 200);
    }
    return p;
}

// Address of row r of a surface plane, found through the plane's pitch rather than its width.
uint8_t *row(AMFSurface *s, int plane, int r)
{
    AMFPlane *p = s->GetPlaneAt(plane);
    return static_cast<uint8_t *>(p->GetNative()) + size_t(r) * p->GetHPitch();
}

// Each chroma sample is written for both rows of its pair. YUY2 carries chroma on every row, and
// NV12 writes the same chroma row twice with equal values.
void store(Picture &p, AMFSurface *s)
{
    for (int r = 0; r < p.height; ++r) {
        for (int x = 0; x < p.width; ++x) {
            switch (s->GetFormat()) {
            case AMF_SURFACE_YUY2: {
                uint8_t *px = row(s, 0, r) + x * 2;
                px[0] = p.Y(x, r);
                // Odd x takes V and even x takes U, which matches YUY2's U and V order and NV12's
                // interleaving.
                px[1] = x % 2 ? p.V(x / 2, r / 2) : p.U(x / 2, r / 2);
                break;
            }
            case AMF_SURFACE_NV12:
                row(s, 0, r)[x] = p.Y(x, r);
                row(s, 1, r / 2)[x] = x % 2 ? p.V(x / 2, r / 2) : p.U(x / 2, r / 2);
                break;
            default: // YUV420P
                row(s, 0, r)[x] = p.Y(x, r);
                row(s, 1, r / 2)[x / 2] = p.U(x / 2, r / 2);
                row(s, 2, r / 2)[x / 2] = p.V(x / 2, r / 2);
            }
        }
    }
}

Picture load(AMFSurface *s)
{
    // patterned() only sizes the buffers; the loops below overwrite every Y, U and V value.
    Picture p = patterned(s->GetPlaneAt(0)->GetWidth(), s->GetPlaneAt(0)->GetHeight());
    const bool nv12 = s->GetFormat() == AMF_SURFACE_NV12;
    for (int r = 0; r < p.height; ++r)
        for (int x = 0; x < p.width; ++x)
            p.Y(x, r) = row(s, 0, r)[x];
    for (int r = 0; r < p.height / 2; ++r) {
        for (int x = 0; x < p.width / 2; ++x) {
            p.U(x, r) = nv12 ? row(s, 1, r)[2 * x] : row(s, 1, r)[x];
            p.V(x, r) = nv12 ? row(s, 1, r)[2 * x + 1] : row(s, 2, r)[x];
        }
    }
    return p;
}

class ColorConverterTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(RuntimeFactory::instance().CreateContext(&context), AMF_OK);
        ASSERT_EQ(RuntimeFactory::instance().CreateComponent(context, AMFVideoConverter,
                                                              &converter),
                  AMF_OK);
    }
    AMFSurfacePtr surface(AMF_SURFACE_FORMAT format, int width, int height)
    {
        AMFSurfacePtr s;
        EXPECT_EQ(context->AllocSurface(AMF_MEMORY_HOST, format, width, height, &s), AMF_OK);
        return s;
    }
    // Expects the converter to give its output on the first QueryOutput after a single submit.
    AMFSurfacePtr convert(AMFSurface *input)
    {
        EXPECT_EQ(converter->SubmitInput(input), AMF_OK);
        AMFDataPtr data;
        EXPECT_EQ(converter->QueryOutput(&data), AMF_OK);
        return AMFSurfacePtr(data);
    }

    AMFContextPtr context;
    AMFComponentPtr converter;
};

} // namespace

// Paints five colour bands and checks each band's YUV against the expected values for every
// profile, range and RGB byte order, within 2.
TEST_F(ColorConverterTest, RgbInputGivesTheProfilesYuvValues)
{
    struct Colour {
        uint8_t r, g, b;
    };
    const Colour bands[] = {{255, 255, 255}, {0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    struct Case {
        AMF_SURFACE_FORMAT format;
        int profile;
        bool fullRange;
        uint8_t yuv[5][3]; // per band
    };
    const Case cases[] = {
        {AMF_SURFACE_BGRA, AMF_VIDEO_CONVERTER_COLOR_PROFILE_709, false,
         {{235, 128, 128}, {16, 128, 128}, {63, 102, 240}, {173, 42, 26}, {32, 240, 118}}},
        {AMF_SURFACE_RGBA, AMF_VIDEO_CONVERTER_COLOR_PROFILE_709, false,
         {{235, 128, 128}, {16, 128, 128}, {63, 102, 240}, {173, 42, 26}, {32, 240, 118}}},
        {AMF_SURFACE_BGRA, AMF_VIDEO_CONVERTER_COLOR_PROFILE_709, true,
         {{255, 128, 128}, {0, 128, 128}, {54, 99, 255}, {182, 30, 12}, {18, 255, 116}}},
        {AMF_SURFACE_BGRA, AMF_VIDEO_CONVERTER_COLOR_PROFILE_601, false,
         {{235, 128, 128}, {16, 128, 128}, {81, 90, 240}, {145, 54, 34}, {41, 240, 110}}},
        {AMF_SURFACE_BGRA, AMF_VIDEO_CONVERTER_COLOR_PROFILE_2020, false,
         {{235, 128, 128}, {16, 128, 128}, {74, 97, 240}, {164, 47, 25}, {29, 240, 119}}},
    };
    const int bandWidth = 16, width = bandWidth * 5, height = 16;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format << " profile " << c.profile
                                        << " full " << c.fullRange);
        // The profile and range are set before each Init.
        ASSERT_EQ(converter->SetProperty(AMF_VIDEO_CONVERTER_COLOR_PROFILE, c.profile), AMF_OK);
        ASSERT_EQ(converter->SetProperty(AMF_VIDEO_CONVERTER_FULL_RANGE, c.fullRange), AMF_OK);
        ASSERT_EQ(converter->Init(c.format, width, height), AMF_OK);
        AMFSurfacePtr in = surface(c.format, width, height);
        for (int r = 0; r < height; ++r) {
            for (int x = 0; x < width; ++x) {
                const Colour &k = bands[x / bandWidth];
                // Four bytes per pixel; BGRA and RGBA differ only in where B and R go, and alpha
                // is opaque.
                uint8_t *px = row(in, 0, r) + x * 4;
                const bool bgra = c.format == AMF_SURFACE_BGRA;
                px[0] = bgra ? k.b : k.r;
                px[1] = k.g;
                px[2] = bgra ? k.r : k.b;
                px[3] = 255;
            }
        }
        AMFSurfacePtr out = convert(in);
        ASSERT_TRUE(out);
        ASSERT_EQ(out->GetFormat(), AMF_SURFACE_NV12);
        Picture got = load(out);
        for (int band = 0; band < 5; ++band) {
            SCOPED_TRACE(testing::Message() << "band " << band);
            // Samples are taken at a band's centre (x = 16·band + 8, luma row 8, chroma row 4).
            // This keeps both the sample and its chroma pair well away from the neighbouring
            // bands' colours.
            const int x = band * bandWidth + bandWidth / 2;
            EXPECT_NEAR(got.Y(x, 8), c.yuv[band][0], 2);
            EXPECT_NEAR(got.U(x / 2, 4), c.yuv[band][1], 2);
            EXPECT_NEAR(got.V(x / 2, 4), c.yuv[band][2], 2);
        }
    }
}

// Every covered YUV layout pair, including NV12 to NV12, must give back the stored picture byte
// for byte.
TEST_F(ColorConverterTest, YuvInputIsRepackedWithoutChangingValues)
{
    struct Case {
        AMF_SURFACE_FORMAT in, out;
    };
    const Case cases[] = {
        {AMF_SURFACE_YUY2, AMF_SURFACE_YUV420P}, {AMF_SURFACE_YUY2, AMF_SURFACE_NV12},
        {AMF_SURFACE_YUV420P, AMF_SURFACE_NV12}, {AMF_SURFACE_NV12, AMF_SURFACE_YUV420P},
        {AMF_SURFACE_NV12, AMF_SURFACE_NV12},
    };
    // A width of 70 gives 35 chroma columns, and a height of 22 gives 11 chroma rows.
    const int width = 70, height = 22;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.in << " -> " << c.out);
        ASSERT_EQ(converter->SetProperty(AMF_VIDEO_CONVERTER_OUTPUT_FORMAT, c.out), AMF_OK);
        ASSERT_EQ(converter->Init(c.in, width, height), AMF_OK);
        Picture picture = patterned(width, height);
        AMFSurfacePtr in = surface(c.in, width, height);
        // For YUY2, store() gives both rows of a chroma pair the same value, so the converter's
        // averaging returns it exactly: (v+v+1)/2 = v.
        store(picture, in);
        AMFSurfacePtr out = convert(in);
        ASSERT_TRUE(out);
        EXPECT_EQ(out->GetFormat(), c.out);
        Picture got = load(out);
        EXPECT_EQ(got.y, picture.y);
        EXPECT_EQ(got.u, picture.u);
        EXPECT_EQ(got.v, picture.v);
    }

    // Another output size scales; a plain picture keeps its values.
    ASSERT_EQ(converter->SetProperty(AMF_VIDEO_CONVERTER_OUTPUT_SIZE, AMFConstructSize(36, 12)),
              AMF_OK);
    // Scaling 70x22 down to 36x12 can only be checked loosely: flat planes must stay within 1 of
    // their values.
    for (AMF_SURFACE_FORMAT format : {AMF_SURFACE_NV12, AMF_SURFACE_YUY2}) {
        SCOPED_TRACE(format);
        ASSERT_EQ(converter->Init(format, width, height), AMF_OK);
        Picture plain = patterned(width, height);
        std::fill(plain.y.begin(), plain.y.end(), 100);
        std::fill(plain.u.begin(), plain.u.end(), 60);
        std::fill(plain.v.begin(), plain.v.end(), 200);
        AMFSurfacePtr in = surface(format, width, height);
        store(plain, in);
        AMFSurfacePtr out = convert(in);
        ASSERT_TRUE(out);
        Picture got = load(out);
        ASSERT_EQ(got.width, 36);
        for (uint8_t y : got.y)
            ASSERT_NEAR(y, 100, 1);
        for (size_t i = 0; i < got.u.size(); ++i) {
            ASSERT_NEAR(got.u[i], 60, 1);
            ASSERT_NEAR(got.v[i], 200, 1);
        }
    }
}

// A 64x32 grey picture is scaled to 32x16. The output must keep the input's pts and duration, its
// custom properties, and host memory.
TEST_F(ColorConverterTest, OutputCarriesInputPropertiesTimingSizeAndMemoryType)
{
    ASSERT_EQ(converter->SetProperty(AMF_VIDEO_CONVERTER_OUTPUT_SIZE, AMFConstructSize(32, 16)),
              AMF_OK);
    ASSERT_EQ(converter->Init(AMF_SURFACE_GRAY8, 64, 32), AMF_OK);
    AMFSurfacePtr in = surface(AMF_SURFACE_GRAY8, 64, 32);
    for (int r = 0; r < 32; ++r)
        memset(row(in, 0, r), 255, 64);
    in->SetPts(123456);
    in->SetDuration(333);
    in->SetProperty(L"PTS", AMFVariant(42));
    in->SetProperty(L"TS_Submit", AMFVariant(7.5));

    AMFSurfacePtr out = convert(in);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->GetPlaneAt(0)->GetWidth(), 32);
    EXPECT_EQ(out->GetPlaneAt(0)->GetHeight(), 16);
    // Row 8, column 16 is the centre of the 32x16 output luma; chroma row 4, byte 8, is the
    // matching chroma sample.
    EXPECT_NEAR(row(out, 0, 8)[16], 235, 2);
    EXPECT_NEAR(row(out, 1, 4)[8], 128, 2);
    EXPECT_EQ(out->GetPts(), 123456);
    EXPECT_EQ(out->GetDuration(), 333);
    amf_int64 pts = 0;
    double ts = 0;
    EXPECT_EQ(out->GetProperty(L"PTS", &pts), AMF_OK);
    EXPECT_EQ(out->GetProperty(L"TS_Submit", &ts), AMF_OK);
    EXPECT_EQ(pts, 42);
    EXPECT_EQ(ts, 7.5);
    EXPECT_EQ(out->GetMemoryType(), AMF_MEMORY_HOST);

    // Device memory: as the input by default, refused without a device.
    EXPECT_EQ(in->Convert(AMF_MEMORY_DRM), AMF_NOT_INITIALIZED);
    // With device output memory asked for and no device, the submit itself fails.
    ASSERT_EQ(converter->SetProperty(AMF_VIDEO_CONVERTER_MEMORY_TYPE, AMF_MEMORY_DRM), AMF_OK);
    EXPECT_EQ(converter->SubmitInput(in), AMF_NOT_INITIALIZED);
    // DX11 memory and a BGRA output format are both refused as property values.
    EXPECT_EQ(converter->SetProperty(AMF_VIDEO_CONVERTER_MEMORY_TYPE, AMF_MEMORY_DX11),
              AMF_OUT_OF_RANGE);
    EXPECT_EQ(converter->SetProperty(AMF_VIDEO_CONVERTER_OUTPUT_FORMAT, AMF_SURFACE_BGRA),
              AMF_OUT_OF_RANGE);
}

// The converter holds one output at a time, ends the stream after Drain, and drops pending work on
// Flush.
TEST_F(ColorConverterTest, OneOutputWaitsAtATimeAndDrainEndsTheStream)
{
    AMFSurfacePtr in = surface(AMF_SURFACE_NV12, 32, 32);
    AMFDataPtr out;
    // Submitting before Init is refused.
    EXPECT_EQ(converter->SubmitInput(in), AMF_NOT_INITIALIZED);
    ASSERT_EQ(converter->Init(AMF_SURFACE_NV12, 32, 32), AMF_OK);
    // Before any submit there is nothing to give, so QueryOutput asks for more input.
    EXPECT_EQ(converter->QueryOutput(&out), AMF_NEED_MORE_INPUT);
    EXPECT_EQ(converter->SubmitInput(surface(AMF_SURFACE_BGRA, 32, 32)), AMF_INVALID_FORMAT);
    EXPECT_EQ(converter->SubmitInput(nullptr), AMF_INVALID_POINTER);

    in->SetPts(1);
    EXPECT_EQ(converter->SubmitInput(in), AMF_OK);
    in->SetPts(2);
    // The single output slot is still full, so this submit is refused until the first output is
    // collected.
    EXPECT_EQ(converter->SubmitInput(in), AMF_INPUT_FULL);
    ASSERT_EQ(converter->QueryOutput(&out), AMF_OK);
    EXPECT_EQ(out->GetPts(), 1);
    EXPECT_EQ(converter->SubmitInput(in), AMF_OK);

    EXPECT_EQ(converter->Drain(), AMF_OK);
    // After Drain no more input is taken, but the surface already submitted still comes out before
    // AMF_EOF.
    EXPECT_EQ(converter->SubmitInput(in), AMF_EOF);
    ASSERT_EQ(converter->QueryOutput(&out), AMF_OK);
    EXPECT_EQ(out->GetPts(), 2);
    EXPECT_EQ(converter->QueryOutput(&out), AMF_EOF);

    // Flush starts a new stream; Terminate ends the component's work.
    EXPECT_EQ(converter->Flush(), AMF_OK);
    EXPECT_EQ(converter->SubmitInput(in), AMF_OK);
    // Flush drops the surface just submitted, so no output is left to collect.
    EXPECT_EQ(converter->Flush(), AMF_OK);
    EXPECT_EQ(converter->QueryOutput(&out), AMF_NEED_MORE_INPUT);
    EXPECT_EQ(converter->Terminate(), AMF_OK);
    // Terminate undoes Init, and submits are refused as before Init; the context is still
    // returned.
    EXPECT_EQ(converter->SubmitInput(in), AMF_NOT_INITIALIZED);
    EXPECT_EQ(converter->GetContext(), context.GetPtr());
}
