# The build produces a run tree laid out like the installed program:
#
#   run/corvane                         the program
#   run/data/libobs/                    libobs's effect files (the system's)
#   run/data/obs-studio/locale/         the program's engine texts
#   run/obs-plugins/64bit/              this project's libobs modules
#   run/data/obs-plugins/<module>/      their data
#
# The program finds all of it relative to its own directory. Installed, the
# same tree lies in <prefix>/lib/corvane (cmake/Packaging.cmake).

set(CORVANE_RUN_DIR "${CMAKE_BINARY_DIR}/run")
set(CORVANE_MODULE_DIR "${CORVANE_RUN_DIR}/obs-plugins/64bit")
set(CORVANE_MODULE_DATA_DIR "${CORVANE_RUN_DIR}/data/obs-plugins")
set(CORVANE_INSTALL_DIR "lib/corvane")
set(CORVANE_INSTALL_MODULE_DIR "${CORVANE_INSTALL_DIR}/obs-plugins/64bit")
set(CORVANE_INSTALL_MODULE_DATA_DIR "${CORVANE_INSTALL_DIR}/data/obs-plugins")

find_path(LIBOBS_EFFECTS_DIR default.effect
    PATHS /usr/share/obs/libobs /usr/local/share/obs/libobs
    NO_DEFAULT_PATH)
if(NOT LIBOBS_EFFECTS_DIR)
    message(FATAL_ERROR "libobs effect files (default.effect) not found; install libobs0")
endif()

file(MAKE_DIRECTORY "${CORVANE_MODULE_DIR}" "${CORVANE_MODULE_DATA_DIR}"
    "${CORVANE_RUN_DIR}/data")
file(CREATE_LINK "${LIBOBS_EFFECTS_DIR}" "${CORVANE_RUN_DIR}/data/libobs" SYMBOLIC)

# corvane_add_module(<target> [DATA <dir>])
# Builds a libobs module into obs-plugins/64bit and copies its data folder
# (locale files and the like) to data/obs-plugins/<target>/; both are
# installed to the same places below the installed tree.
function(corvane_add_module target)
    cmake_parse_arguments(ARG "" "DATA" "" ${ARGN})
    set_target_properties(${target} PROPERTIES
        PREFIX ""
        LIBRARY_OUTPUT_DIRECTORY "${CORVANE_MODULE_DIR}")
    install(TARGETS ${target} LIBRARY DESTINATION "${CORVANE_INSTALL_MODULE_DIR}")
    set_property(GLOBAL APPEND PROPERTY CORVANE_MODULES ${target})
    if(ARG_DATA)
        add_custom_command(TARGET ${target} POST_BUILD
            COMMAND ${CMAKE_COMMAND} -E copy_directory
                "${ARG_DATA}" "${CORVANE_MODULE_DATA_DIR}/${target}"
            VERBATIM)
        install(DIRECTORY "${ARG_DATA}/"
            DESTINATION "${CORVANE_INSTALL_MODULE_DATA_DIR}/${target}")
    endif()
endfunction()
