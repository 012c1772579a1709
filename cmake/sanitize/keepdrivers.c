/* Linked into every program and module of the sanitizer build (see
 * cmake/Sanitize.cmake), nowhere else.
 *
 * libobs's OpenGL module brings in Mesa's EGL driver, which loads the
 * software renderer's DRI driver, and both are unloaded again when libobs
 * shuts down. Memory Mesa keeps from them would then be reported at exit
 * from an <unknown module>, which no suppression can name. Holding them
 * loaded for the whole process (RTLD_NODELETE) keeps their names in the
 * reports, so tools/sanitize/lsan.supp can list them. A machine without
 * them just goes on. */
#include <dlfcn.h>

__attribute__((constructor)) static void corvane_keep_graphics_drivers(void)
{
    dlopen("libEGL_mesa.so.0", RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE);
#ifdef CORVANE_SWRAST_DRI
    dlopen(CORVANE_SWRAST_DRI, RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE);
#endif
}
