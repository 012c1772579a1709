# Included by corvane/uikit/CMakeLists.txt. The program's pictures and style
# sheets, compiled into the kit (corvane_uikit) as the resource bundle
# "corvane_res" (paths ":/res/...").
#
# Pictures are drawn as SVG under icons/ and rendered to PNG at build time;
# the themed style sheets are made from the template qss/main.css.

set(res_src "${CMAKE_CURRENT_LIST_DIR}")

add_executable(resourcebake
    "${res_src}/resourcebake.cpp"
    "${res_src}/../uikit/palette.cpp"
    "${res_src}/../uikit/stylesheettemplate.cpp")
target_include_directories(resourcebake PRIVATE "${res_src}/..")
target_link_libraries(resourcebake PRIVATE Qt5::Gui Qt5::Svg)

set(res_dir "${CMAKE_CURRENT_BINARY_DIR}/resources/res")
set(qrc_entries "")

file(GLOB_RECURSE icon_sources CONFIGURE_DEPENDS
    RELATIVE "${res_src}/icons" "${res_src}/icons/*.svg")
set(icon_outputs "")
set(icon_inputs "")
foreach(relative IN LISTS icon_sources)
    string(REGEX REPLACE "\\.svg$" "" name "${relative}")
    if(NOT name MATCHES "\\.ico$")
        string(APPEND name ".png")
    endif()
    list(APPEND icon_outputs "${res_dir}/${name}")
    list(APPEND icon_inputs "${res_src}/icons/${relative}")
    string(APPEND qrc_entries "    <file alias=\"${name}\">${res_dir}/${name}</file>\n")
endforeach()
add_custom_command(OUTPUT ${icon_outputs}
    COMMAND resourcebake icons "${res_src}/icons" "${res_dir}" ${icon_inputs}
    DEPENDS resourcebake ${icon_inputs}
    COMMENT "Rendering the program's pictures")

set(template "${res_src}/qss/main.css")
string(APPEND qrc_entries "    <file alias=\"qss/main.css\">${template}</file>\n")
set(theme_outputs "")
foreach(theme default lmblack lmblue lmfirblack lmpurple)
    set(out "${res_dir}/qss/theme_${theme}.css")
    set(extra "")
    if(EXISTS "${res_src}/qss/extra/${theme}.css")
        set(extra "${res_src}/qss/extra/${theme}.css")
    endif()
    add_custom_command(OUTPUT "${out}"
        COMMAND resourcebake theme "${template}" ${theme} "${out}" ${extra}
        DEPENDS resourcebake "${template}" ${extra})
    list(APPEND theme_outputs "${out}")
    string(APPEND qrc_entries "    <file alias=\"qss/theme_${theme}.css\">${out}</file>\n")
endforeach()

set(qrc "${CMAKE_CURRENT_BINARY_DIR}/resources/corvane_res.qrc")
file(GENERATE OUTPUT "${qrc}" CONTENT
    "<!DOCTYPE RCC><RCC version=\"1.0\">\n<qresource prefix=\"/res\">\n${qrc_entries}</qresource>\n</RCC>\n")
add_custom_command(OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/resources/qrc_corvane_res.cpp"
    COMMAND Qt5::rcc --name corvane_res -o "${CMAKE_CURRENT_BINARY_DIR}/resources/qrc_corvane_res.cpp" "${qrc}"
    DEPENDS "${qrc}" ${icon_outputs} ${theme_outputs} "${template}"
    COMMENT "Bundling the program's resources")

set(CORVANE_RESOURCE_SOURCE "${CMAKE_CURRENT_BINARY_DIR}/resources/qrc_corvane_res.cpp")
