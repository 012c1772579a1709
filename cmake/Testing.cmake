include(GoogleTest)

# corvane_add_test(<name> SOURCES <files...> LIBRARIES <libs...>
#                  [DISPLAY] [QT_APP] [SCALED_APP [FONT_DPIS <dpi...>]])
# One GoogleTest executable; every test case becomes a CTest test and runs
# in its own process.
#   DISPLAY     the tests need the X server that the test command starts
#               (labelled "display"; they fail, not skip, without one).
#   MONITORS    as DISPLAY, but each test gets a private Xorg server with two
#               monitors of its own (tools/with-monitors.sh; labelled
#               "monitors" as well). Combine with QT_APP or SCALED_APP.
#   QT_APP      main() creates a QApplication on that server first.
#   SCALED_APP  as QT_APP, with the program's high-DPI scaling: the desktop's
#               DPI scales every window (the test server's own 100 DPI by
#               1.04). Each of FONT_DPIS runs the tests once more with the
#               desktop at that DPI (QT_FONT_DPI), named "<test>.dpi<N>".
function(corvane_add_test name)
    cmake_parse_arguments(ARG "DISPLAY;QT_APP;SCALED_APP;MONITORS" ""
        "SOURCES;LIBRARIES;FONT_DPIS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} corvane_testsupport)
    if(ARG_SCALED_APP)
        target_link_libraries(${name} PRIVATE corvane_qtapp_scaled_main)
        set(ARG_DISPLAY TRUE)
    elseif(ARG_QT_APP)
        target_link_libraries(${name} PRIVATE corvane_qtapp_main)
        set(ARG_DISPLAY TRUE)
    else()
        target_link_libraries(${name} PRIVATE GTest::gtest_main)
    endif()
    if(ARG_MONITORS)
        # The test runner starts each test through the script.
        set_target_properties(${name} PROPERTIES
            CROSSCOMPILING_EMULATOR "${PROJECT_SOURCE_DIR}/tools/with-monitors.sh")
        set(ARG_DISPLAY TRUE)
    endif()
    if(ARG_DISPLAY)
        gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
            TEST_LIST ${name}_TESTS
            PROPERTIES LABELS display)
        if(ARG_MONITORS)
            # The discovery hands its properties on as one flat list, so a
            # second label would become a property name: add it once the
            # tests are known.
            set(label_script "${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake")
            file(WRITE "${label_script}"
                "if(${name}_TESTS)\n"
                "  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"display;monitors\")\n"
                "endif()\n")
            set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${label_script}")
        endif()
        foreach(dpi IN LISTS ARG_FONT_DPIS)
            gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
                TEST_SUFFIX ".dpi${dpi}"
                PROPERTIES LABELS display ENVIRONMENT "QT_FONT_DPI=${dpi}")
        endforeach()
    else()
        gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST)
    endif()
endfunction()
