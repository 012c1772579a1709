# CORVANE_SANITIZE=ON builds everything of ours (the program's libraries and
# executables, the libobs modules, the stand-ins under outside/, the test
# programs and the child programs the tests start) with AddressSanitizer
# (LeakSanitizer included) and UndefinedBehaviorSanitizer. An undefined-
# behaviour finding ends the process like a memory error does, so a test
# with a finding fails. tools/test.sh --sanitize builds this way into
# build-sanitize/ and sets the run-time options (tools/sanitize/).
#
# The modules are loaded by libobs, which is not instrumented; the sanitizer
# runtime is already in the process then, because every executable that
# loads them is ours and instrumented.

option(CORVANE_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

if(CORVANE_SANITIZE)
    # -O1: the instrumented code builds in about half the time it takes at
    # -O2 and still runs at a fair speed; comes after the build type's
    # flags, so it wins.
    set(sanitize_flags -fsanitize=address,undefined -fno-sanitize-recover=undefined
        -fno-omit-frame-pointer -O1)
    include(CheckCXXSourceCompiles)
    set(CMAKE_REQUIRED_FLAGS "-fsanitize=address,undefined")
    set(CMAKE_REQUIRED_LINK_OPTIONS "-fsanitize=address,undefined")
    check_cxx_source_compiles("int main() { return 0; }" CORVANE_SANITIZERS_LINK)
    unset(CMAKE_REQUIRED_FLAGS)
    unset(CMAKE_REQUIRED_LINK_OPTIONS)
    if(NOT CORVANE_SANITIZERS_LINK)
        message(FATAL_ERROR "CORVANE_SANITIZE: the compiler cannot build with "
            "-fsanitize=address,undefined (the sanitizer runtimes libasan and libubsan "
            "come with the compiler's development package, e.g. libgcc-12-dev)")
    endif()
    add_compile_options(${sanitize_flags})
    add_link_options(-fsanitize=address,undefined)
    # Keeps Mesa's EGL driver loaded, so that leak reports can name it (see
    # the source).
    add_library(corvane_sanitize_keepdrivers OBJECT
        "${CMAKE_CURRENT_LIST_DIR}/sanitize/keepdrivers.c")
    find_file(CORVANE_SWRAST_DRI swrast_dri.so
        PATHS "/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/dri" /usr/lib/dri NO_DEFAULT_PATH)
    if(CORVANE_SWRAST_DRI)
        target_compile_definitions(corvane_sanitize_keepdrivers PRIVATE
            CORVANE_SWRAST_DRI="${CORVANE_SWRAST_DRI}")
    endif()
    link_libraries(corvane_sanitize_keepdrivers ${CMAKE_DL_LIBS})
    message(STATUS "Sanitizers: AddressSanitizer and UndefinedBehaviorSanitizer")
endif()
