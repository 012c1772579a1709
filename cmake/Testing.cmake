include(GoogleTest)

# A test that hangs fails after this many seconds instead of holding up the
# run (CTest's own default is 25 minutes). Generous: a busy machine, and the
# sanitizer build, are many times slower than an idle one.
# -DCORVANE_TEST_TIMEOUT=<seconds> sets another; without it the limit
# follows the build's kind each time it is configured.
if(NOT CORVANE_TEST_TIMEOUT)
    if(CORVANE_SANITIZE)
        set(CORVANE_TEST_TIMEOUT 900)
    else()
        set(CORVANE_TEST_TIMEOUT 300)
    endif()
endif()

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
#   PAGE        the tests run the web-page engine (Qt WebEngine) in the test
#               process: they load the obs-browser module or start the whole
#               program. Labelled "page" (and "display"); the sanitizer run
#               of CI leaves them out, and the target tests_without_page
#               builds every other test program. In the sanitizer build they
#               run without the leak check at exit.
function(corvane_add_test name)
    cmake_parse_arguments(ARG "DISPLAY;QT_APP;SCALED_APP;MONITORS;PAGE" ""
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
    if(NOT ARG_PAGE)
        set_property(GLOBAL APPEND PROPERTY CORVANE_TESTS_WITHOUT_PAGE ${name})
    endif()
    set(labels "")
    if(ARG_DISPLAY)
        list(APPEND labels display)
    endif()
    if(ARG_MONITORS)
        list(APPEND labels monitors)
    endif()
    if(ARG_PAGE)
        list(APPEND labels page)
    endif()
    # One label goes with the discovery; more are added below.
    set(label_properties "")
    if(labels)
        list(GET labels 0 first_label)
        set(label_properties LABELS ${first_label})
    endif()
    list(APPEND label_properties TIMEOUT ${CORVANE_TEST_TIMEOUT})
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
        TEST_LIST ${name}_TESTS
        PROPERTIES ${label_properties})
    set(lists ${name}_TESTS)
    foreach(dpi IN LISTS ARG_FONT_DPIS)
        gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
            TEST_SUFFIX ".dpi${dpi}"
            TEST_LIST ${name}_dpi${dpi}_TESTS
            PROPERTIES ${label_properties} ENVIRONMENT "QT_FONT_DPI=${dpi}")
        list(APPEND lists ${name}_dpi${dpi}_TESTS)
    endforeach()
    if(labels)
        # The discovery hands its properties on as one flat list, so a
        # second label would become a property name: set them all once the
        # tests are known. A program that is not built stands as one test
        # "<name>_NOT_BUILT", which gets the labels as well (so that a run
        # leaving out a label does not stumble on what it did not build).
        # In the sanitizer build, a process that hosts the page engine gets
        # no leak check at its end: LeakSanitizer's scan of the engine's
        # threads crashes there (the tests themselves pass), and the
        # engine's own objects are kept until the process ends anyway.
        set(page_environment "")
        if(ARG_PAGE AND CORVANE_SANITIZE)
            set(page_environment
                " ENVIRONMENT_MODIFICATION \"ASAN_OPTIONS=string_append::detect_leaks=0\"")
        endif()
        set(content "")
        foreach(list IN LISTS lists)
            string(APPEND content
                "if(${list})\n"
                "  set_tests_properties(\${${list}} PROPERTIES LABELS \"${labels}\"${page_environment})\n"
                "endif()\n")
        endforeach()
        string(APPEND content
            "if(NOT ${name}_TESTS)\n"
            "  set_tests_properties(${name}_NOT_BUILT PROPERTIES LABELS \"${labels}\")\n"
            "endif()\n")
        set(label_script "${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake")
        file(WRITE "${label_script}" "${content}")
        set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${label_script}")
    endif()
endfunction()

# corvane_add_test_groups()
# After every test is declared: the target tests_without_page builds the
# test programs that do not run the web-page engine, with what they start
# (modules, child programs; their own dependencies).
function(corvane_add_test_groups)
    get_property(tests GLOBAL PROPERTY CORVANE_TESTS_WITHOUT_PAGE)
    add_custom_target(tests_without_page)
    add_dependencies(tests_without_page ${tests})
endfunction()
