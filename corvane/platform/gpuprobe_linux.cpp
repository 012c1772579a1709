// OpenGL through GLX on the X server of $DISPLAY. The video memory comes
// from GLX_MESA_query_renderer, GL_NVX_gpu_memory_info or the amdgpu sysfs
// counter, whichever answers first.
#include "gpuprobe.h"

#include <GL/gl.h>
#include <GL/glx.h>
#include <GL/glxext.h>

#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <string>

namespace gpuprobe {

namespace {

// Queried only after GL_NVX_gpu_memory_info turns up in the context's extension list; the result
// is shifted left by 10 to turn KiB into bytes.
constexpr GLenum dedicatedVideoMemoryNVX = 0x9047; // in KiB

// Swallows X protocol errors from refused requests, such as a context version the driver rejects,
// instead of passing them to Xlib's default handler, which ends the process.
int ignoreXError(Display *, XErrorEvent *)
{
    return 0;
}

// Releases the X resources of one probe in reverse order of creation.
struct ProbeResources {
    Display *display = nullptr;
    GLXPbuffer pbuffer = 0;
    GLXContext context = nullptr;
    int (*previousHandler)(Display *, XErrorEvent *) = nullptr;

    // Runs on every return of probeDefaultAdapter, so each early failure releases whatever was
    // created so far; a null display means nothing was opened.
    ~ProbeResources()
    {
        if (!display)
            return;
        glXMakeContextCurrent(display, None, None, nullptr);
        if (context)
            glXDestroyContext(display, context);
        if (pbuffer)
            glXDestroyPbuffer(display, pbuffer);
        // Flushes the destroy requests so their errors arrive while ignoreXError is still
        // installed, before the previous handler returns and the connection closes.
        XSync(display, False);
        XSetErrorHandler(previousHandler);
        XCloseDisplay(display);
    }
};

// Whole-word search in a space-separated extension list, so a name that is only a prefix of a
// longer one does not count; a null list gives false.
bool hasExtension(const char *list, const char *name)
{
    if (!list)
        return false;
    const size_t len = strlen(name);
    // Each hit needs the list start or a space before it and a space or terminator after;
    // searching "GLX_A" in "GLX_AB GLX_A" rejects the first hit ('B' follows) and accepts the
    // second.
    for (const char *p = strstr(list, name); p; p = strstr(p + 1, name)) {
        const bool startOk = p == list || p[-1] == ' ';
        const bool endOk = p[len] == ' ' || p[len] == '\0';
        if (startOk && endOk)
            return true;
    }
    return false;
}

// Largest mem_info_vram_total across the card directories, in bytes; 0 when no card has a readable
// number.
uint64_t amdgpuVramFromSysfs()
{
    DIR *dir = opendir("/sys/class/drm");
    if (!dir)
        return 0;
    uint64_t vram = 0;
    while (dirent *entry = readdir(dir)) {
        // Connector entries such as card0-DP-1 contain a dash and are skipped.
        if (strncmp(entry->d_name, "card", 4) != 0 ||
            strchr(entry->d_name, '-'))
            continue;
        const std::string path = std::string("/sys/class/drm/") +
                                 entry->d_name +
                                 "/device/mem_info_vram_total";
        if (FILE *file = fopen(path.c_str(), "r")) {
            unsigned long long bytes = 0;
            if (fscanf(file, "%llu", &bytes) == 1 && bytes > vram)
                vram = bytes;
            fclose(file);
        }
    }
    closedir(dir);
    return vram;
}

// Tries a 3.2 core context when the driver exports glXCreateContextAttribsARB, and falls back to
// glXCreateNewContext when it does not or the request fails.
GLXContext createContext(Display *display, GLXFBConfig config)
{
    auto createAttribs = reinterpret_cast<PFNGLXCREATECONTEXTATTRIBSARBPROC>(
        glXGetProcAddress(
            reinterpret_cast<const GLubyte *>("glXCreateContextAttribsARB")));
    if (createAttribs) {
        // A core context reports the highest version the driver offers.
        const int attribs[] = {GLX_CONTEXT_MAJOR_VERSION_ARB,
                               3,
                               GLX_CONTEXT_MINOR_VERSION_ARB,
                               2,
                               GLX_CONTEXT_PROFILE_MASK_ARB,
                               GLX_CONTEXT_CORE_PROFILE_BIT_ARB,
                               None};
        GLXContext context =
            createAttribs(display, config, nullptr, True, attribs);
        // Makes an X error from a refused request arrive, and be ignored, now rather than during
        // later calls.
        XSync(display, False);
        if (context)
            return context;
    }
    return glXCreateNewContext(display, config, GLX_RGBA_TYPE, nullptr, True);
}

} // namespace

// Steps run in order; the first failure returns with failedStep set and the other fields at their
// defaults, and ProbeResources cleans up on every return.
GpuFacts probeDefaultAdapter()
{
    GpuFacts facts;
    ProbeResources res;

    res.display = XOpenDisplay(nullptr);
    if (!res.display) {
        facts.failedStep = "XOpenDisplay";
        return facts;
    }
    // Installed straight after the connection opens so every later request of the probe is
    // covered.
    res.previousHandler = XSetErrorHandler(ignoreXError);

    const int configAttribs[] = {GLX_DRAWABLE_TYPE, GLX_PBUFFER_BIT,
                                 GLX_RENDER_TYPE,   GLX_RGBA_BIT,
                                 None};
    int count = 0;
    GLXFBConfig *configs = glXChooseFBConfig(
        res.display, DefaultScreen(res.display), configAttribs, &count);
    if (!configs || count == 0) {
        if (configs)
            XFree(configs);
        facts.failedStep = "glXChooseFBConfig";
        return facts;
    }
    const GLXFBConfig config = configs[0];
    XFree(configs);

    const int pbufferAttribs[] = {GLX_PBUFFER_WIDTH, 1, GLX_PBUFFER_HEIGHT,
                                  1, None};
    // A 1x1 pbuffer gives the context a drawable to be made current on without a visible window.
    res.pbuffer = glXCreatePbuffer(res.display, config, pbufferAttribs);
    res.context = createContext(res.display, config);
    XSync(res.display, False);
    if (!res.pbuffer || !res.context) {
        facts.failedStep = "glXCreateContext";
        return facts;
    }
    if (!glXMakeContextCurrent(res.display, res.pbuffer, res.pbuffer,
                               res.context)) {
        facts.failedStep = "glXMakeContextCurrent";
        return facts;
    }

    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    // GL_MAJOR_VERSION leaves major at 0 on contexts before 3.0; then "2.1 ..." parses to 2 and 1,
    // and an unparsable string leaves 0.0, which maps to 0x9300.
    if (major == 0) {
        // Contexts before 3.0 only have the version string.
        const char *version =
            reinterpret_cast<const char *>(glGetString(GL_VERSION));
        if (!version || sscanf(version, "%d.%d", &major, &minor) != 2)
            major = minor = 0;
    }
    facts.featureLevel = featureLevelForOpenGL(major, minor);

    const char *renderer =
        reinterpret_cast<const char *>(glGetString(GL_RENDERER));
    facts.renderer = renderer ? renderer : "";
    for (const char *name : {"llvmpipe", "softpipe", "swrast"}) {
        if (facts.renderer.find(name) != std::string::npos)
            facts.softwareRenderer = true;
    }

    const char *glxExtensions = glXQueryExtensionsString(
        res.display, DefaultScreen(res.display));
    // First memory source: the MESA query's figure is shifted left by 20, so 8192 becomes 8 GiB;
    // zero or a failed query leaves the adapter unknown.
    if (hasExtension(glxExtensions, "GLX_MESA_query_renderer")) {
        auto query =
            reinterpret_cast<PFNGLXQUERYCURRENTRENDERERINTEGERMESAPROC>(
                glXGetProcAddress(reinterpret_cast<const GLubyte *>(
                    "glXQueryCurrentRendererIntegerMESA")));
        unsigned int value[1] = {0};
        if (query && query(GLX_RENDERER_VIDEO_MEMORY_MESA, value) &&
            value[0] > 0) {
            facts.dedicatedVideoMemory = uint64_t(value[0]) << 20;
            facts.adapterKnown = true;
        }
        // Starts at 1 so a failed query does not mark the renderer as software; only an explicit 0
        // does.
        unsigned int accelerated[1] = {1};
        if (query && query(GLX_RENDERER_ACCELERATED_MESA, accelerated) &&
            !accelerated[0])
            facts.softwareRenderer = true;
    }

    // Second source: walks the core extension list through glGetStringi, stopping at the first
    // GL_NVX_gpu_memory_info; without glGetStringi nothing is scanned.
    if (!facts.adapterKnown) {
        GLint numExtensions = 0;
        glGetIntegerv(GL_NUM_EXTENSIONS, &numExtensions);
        auto getStringi = reinterpret_cast<const GLubyte *(*)(GLenum, GLuint)>(
            glXGetProcAddress(
                reinterpret_cast<const GLubyte *>("glGetStringi")));
        bool nvx = false;
        for (GLint i = 0; getStringi && i < numExtensions && !nvx; ++i) {
            const char *ext = reinterpret_cast<const char *>(
                getStringi(GL_EXTENSIONS, GLuint(i)));
            nvx = ext && strcmp(ext, "GL_NVX_gpu_memory_info") == 0;
        }
        GLint kib = 0;
        if (nvx) {
            glGetIntegerv(dedicatedVideoMemoryNVX, &kib);
            if (kib > 0) {
                // 8388608 KiB shifted left by 10 is 8 GiB.
                facts.dedicatedVideoMemory = uint64_t(kib) << 10;
                facts.adapterKnown = true;
            }
        }
    }

    // Last source, read without the context; when it also finds nothing, adapterKnown stays false
    // and the memory stays 0.
    if (!facts.adapterKnown) {
        const uint64_t vram = amdgpuVramFromSysfs();
        if (vram > 0) {
            facts.dedicatedVideoMemory = vram;
            facts.adapterKnown = true;
        }
    }

    return facts;
}

} // namespace gpuprobe
