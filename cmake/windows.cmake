# What a Windows build adds: the icon and version information in each
# executable and, when cross-compiling, wine to run what was built.

# wsadnik_windows_resource(target "description"): the .ico and a version
# resource, so Explorer shows the icon and the file's properties.
function(wsadnik_windows_resource target description)
    set(WSADNIK_RC_DESCRIPTION "${description}")
    set(WSADNIK_RC_NAME "${target}")
    set(WSADNIK_RC_ICON "${PROJECT_SOURCE_DIR}/resources/wsadnik.ico")
    configure_file(${PROJECT_SOURCE_DIR}/resources/version.rc.in
                   ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc @ONLY)
    target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
endfunction()

if(CMAKE_CROSSCOMPILING)
    # Tests and the converter run under wine, in a wine prefix of this build
    # folder, with Qt's and the compiler's DLLs on its PATH.
    find_program(WSADNIK_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
    find_program(WSADNIK_WINESERVER NAMES wineserver64 wineserver PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
    if(WSADNIK_WINE AND WSADNIK_WINESERVER)
        set(WSADNIK_WINE_DLLS "${WSADNIK_QT_WINDOWS}/bin")
        configure_file(${PROJECT_SOURCE_DIR}/cmake/wine-run.sh.in ${CMAKE_BINARY_DIR}/wine-run.sh
                       @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                       GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
        set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run.sh)
    else()
        message(STATUS "No wine: the Windows tests are built but cannot run here")
    endif()
endif()
