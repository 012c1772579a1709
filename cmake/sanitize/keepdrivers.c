/* Linked into every program and module of the sanitizer build (see
 * cmake/Sanitize.cmake), nowhere else.
 *
 * libobs's OpenGL module brings in Mesa's EGL driver and unloads it again
 * when libobs shuts down. Memory Mesa keeps from that driver would then be
 * reported at exit from an <unknown module>, which no suppression can name.
 * Holding the driver loaded for the whole process (RTLD_NODELETE) keeps its
 * name in the reports, so tools/sanitize/lsan.supp can list it. A machine
 * without the driver just goes on. */
#include <dlfcn.h>

__attribute__((constructor)) static void corvane_keep_graphics_drivers(void)
{
    dlopen("libEGL_mesa.so.0", RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE);
}
