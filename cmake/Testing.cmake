include(GoogleTest)

# corvane_add_test(<name> SOURCES <files...> LIBRARIES <libs...>
#                  [DISPLAY] [QT_APP] [SCALED_APP [FONT_DPIS <dpi...>]])
# One GoogleTest executable; every test case becomes a CTest test and runs
# in its own process.
#   DISPLAY     the tests need the X server that the test command starts
#               (labelled "display"; they fail, not skip, without one).
#   QT_APP      main() creates a QApplication on that server first.
#   SCALED_APP  as QT_APP, with the program's high-DPI scaling: the desktop's
#               DPI scales every window (the test server's own 100 DPI by
#               1.04). Each of FONT_DPIS runs the tests once more with the
#               desktop at that DPI (QT_FONT_DPI), named "<test>.dpi<N>".
function(corvane_add_test name)
    cmake_parse_arguments(ARG "DISPLAY;QT_APP;SCALED_APP" ""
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
    if(ARG_DISPLAY)
        gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
            PROPERTIES LABELS display)
        foreach(dpi IN LISTS ARG_FONT_DPIS)
            gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
                TEST_SUFFIX ".dpi${dpi}"
                PROPERTIES LABELS display ENVIRONMENT "QT_FONT_DPI=${dpi}")
        endforeach()
    else()
        gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST)
    endif()
endfunction()
