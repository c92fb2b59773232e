# Qt side of the platform layer: message boxes, windows and their rules,
# geometry in twips, the controls the windows are built from.
find_package(Qt6 REQUIRED COMPONENTS Widgets)

add_library(wsadnik_platform STATIC
    ${CMAKE_CURRENT_LIST_DIR}/messagebox.cpp
    ${CMAKE_CURRENT_LIST_DIR}/geometry.cpp
    ${CMAKE_CURRENT_LIST_DIR}/forms.cpp
    ${CMAKE_CURRENT_LIST_DIR}/controls.cpp
    ${CMAKE_CURRENT_LIST_DIR}/filecontrols.cpp
    ${CMAKE_CURRENT_LIST_DIR}/appfolder.cpp
)
set_target_properties(wsadnik_platform PROPERTIES AUTOMOC ON)
target_include_directories(wsadnik_platform PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(wsadnik_platform PUBLIC Qt6::Widgets wsadnik_files)
if(WSADNIK_SVG)
    target_link_libraries(wsadnik_platform PUBLIC Qt6::Svg)
else()
    target_compile_definitions(wsadnik_platform PUBLIC WSADNIK_NO_SVG)
endif()
# On X11 the windows learn their frame from the window manager before they show.
if(NOT WIN32)
    find_package(PkgConfig QUIET)
    if(PkgConfig_FOUND)
        pkg_check_modules(XCB QUIET IMPORTED_TARGET xcb)
    endif()
    if(XCB_FOUND)
        target_compile_definitions(wsadnik_platform PRIVATE WSADNIK_XCB)
        target_link_libraries(wsadnik_platform PRIVATE PkgConfig::XCB)
    endif()
endif()
