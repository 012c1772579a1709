# The program is built as one static library per folder of corvane/, each
# linked only to the layers below it:
#
#   base < store < platform < service < engine < show < uikit < preview
#        < material, screens, outputs, dialogs < mainwindow < app
#
# A layer sees the headers of the layers it links and nothing else: every
# layer gets an include root of its own in the build tree that holds one
# link, "<folder>" -> corvane/<folder>, and links pass those roots on. So
# '#include "mainwindow/hx2mainwindow.h"' in a file of engine/ does not
# compile. A layer may only link layers declared before it (the configure
# step stops otherwise), so the order in corvane/CMakeLists.txt is the
# layer order and no cycle can form.

set(CORVANE_LAYER_INCLUDE_ROOT "${CMAKE_BINARY_DIR}/layers")
set_property(GLOBAL PROPERTY CORVANE_LAYERS "")

# corvane_add_layer(<folder> SOURCES <files...> [LAYERS <lower folders...>]
#                   [LIBRARIES <other libraries...>] [FAMILY <name>])
# Builds corvane/<folder> as the static library corvane_<folder>. LAYERS
# must already be declared (lower layers come first in corvane/CMakeLists.txt).
# Another deliverable layered the same way (the encoder module) passes its
# FAMILY: its layers are <family>_<folder> and see only their own family.
function(corvane_add_layer folder)
    cmake_parse_arguments(ARG "" "FAMILY" "SOURCES;LAYERS;LIBRARIES" ${ARGN})
    if(NOT ARG_FAMILY)
        set(ARG_FAMILY corvane)
    endif()
    get_property(declared GLOBAL PROPERTY CORVANE_LAYERS)
    foreach(layer IN LISTS ARG_LAYERS)
        if(NOT "${ARG_FAMILY}_${layer}" IN_LIST declared)
            message(FATAL_ERROR "layer ${folder} links ${layer}, which is not below it "
                "(declare ${layer} first, or do not reach up to it)")
        endif()
    endforeach()

    # A relative include climbing out of the folder would get around the
    # include roots; there is no reason for one.
    file(GLOB_RECURSE layer_files CONFIGURE_DEPENDS
        "${CMAKE_CURRENT_SOURCE_DIR}/*.h" "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
    foreach(file IN LISTS layer_files)
        file(STRINGS "${file}" climbing REGEX "^[ \t]*#[ \t]*include[ \t]*\"\\.\\./")
        if(climbing)
            message(FATAL_ERROR "${file} includes a file outside its folder by a relative "
                "path (${climbing}); name it by its layer instead")
        endif()
    endforeach()

    set(target ${ARG_FAMILY}_${folder})
    add_library(${target} STATIC ${ARG_SOURCES})
    if(ARG_FAMILY STREQUAL "corvane")
        set(root "${CORVANE_LAYER_INCLUDE_ROOT}/${folder}")
    else()
        set(root "${CORVANE_LAYER_INCLUDE_ROOT}/${ARG_FAMILY}-${folder}")
    endif()
    file(MAKE_DIRECTORY "${root}")
    file(CREATE_LINK "${CMAKE_CURRENT_SOURCE_DIR}" "${root}/${folder}" SYMBOLIC)
    target_include_directories(${target} PUBLIC "${root}")
    if(ARG_FAMILY STREQUAL "corvane")
        target_compile_definitions(${target} PUBLIC QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII)
    endif()
    target_compile_options(${target} PRIVATE -Wall -Wextra)
    foreach(layer IN LISTS ARG_LAYERS)
        target_link_libraries(${target} PUBLIC ${ARG_FAMILY}_${layer})
    endforeach()
    target_link_libraries(${target} PUBLIC ${ARG_LIBRARIES})

    set_property(GLOBAL APPEND PROPERTY CORVANE_LAYERS ${target})
endfunction()

# corvane_add_include_root(<target> <name>)
# Gives a library outside corvane/ (the test helpers) the same kind of
# include root: "<name>/<header>" names the headers of its folder.
function(corvane_add_include_root target name)
    set(root "${CORVANE_LAYER_INCLUDE_ROOT}/${name}")
    file(MAKE_DIRECTORY "${root}")
    file(CREATE_LINK "${CMAKE_CURRENT_SOURCE_DIR}" "${root}/${name}" SYMBOLIC)
    target_include_directories(${target} PUBLIC "${root}")
endfunction()
