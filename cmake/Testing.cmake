include(GoogleTest)

# corvane_add_test(<name> SOURCES <files...> LIBRARIES <libs...>
#                  [DISPLAY] [QT_APP])
# One GoogleTest executable; every test case becomes a CTest test and runs
# in its own process.
#   DISPLAY  the tests need the X server that the test command starts
#            (labelled "display"; they fail, not skip, without one).
#   QT_APP   main() creates a QApplication on that server first.
function(corvane_add_test name)
    cmake_parse_arguments(ARG "DISPLAY;QT_APP" "" "SOURCES;LIBRARIES" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} corvane_testsupport)
    if(ARG_QT_APP)
        target_link_libraries(${name} PRIVATE corvane_qtapp_main)
        set(ARG_DISPLAY TRUE)
    else()
        target_link_libraries(${name} PRIVATE GTest::gtest_main)
    endif()
    if(ARG_DISPLAY)
        gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
            PROPERTIES LABELS display)
    else()
        gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST)
    endif()
endfunction()
