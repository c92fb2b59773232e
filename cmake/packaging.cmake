# A portable archive: unpacked anywhere, the folder holding the programs is
# the application folder, with load/ and an empty wsad/ beside them. Every
# destination is relative, so the archive does not care where it lands.
#   cmake --build --preset release --target package

set(WSADNIK_PACKAGE_ROOT .)

if(TARGET wsadnik)
    install(TARGETS wsadnik RUNTIME DESTINATION ${WSADNIK_PACKAGE_ROOT})
    if(WIN32 AND COMMAND qt_generate_deploy_app_script)
        # Windows has no system Qt: its libraries and plugins go beside the program.
        qt_generate_deploy_app_script(TARGET wsadnik OUTPUT_SCRIPT wsadnik_deploy
                                      NO_UNSUPPORTED_PLATFORM_ERROR)
        install(SCRIPT ${wsadnik_deploy})
    endif()
endif()

if(WIN32)
    # Nor a system ICU: the DLLs the converter loads travel with it.
    install(TARGETS wsadnik-convert RUNTIME DESTINATION ${WSADNIK_PACKAGE_ROOT}
            RUNTIME_DEPENDENCIES
                PRE_EXCLUDE_REGEXES "api-ms-.*" "ext-ms-.*"
                POST_EXCLUDE_REGEXES ".*[Ss]ystem32/.*")
else()
    install(TARGETS wsadnik-convert RUNTIME DESTINATION ${WSADNIK_PACKAGE_ROOT})
endif()

# An empty wsad/ has to exist in the archive too: the run does not create it.
set(WSADNIK_EMPTY_WSAD ${CMAKE_BINARY_DIR}/package-skeleton/wsad)
file(MAKE_DIRECTORY ${WSADNIK_EMPTY_WSAD})
install(DIRECTORY ${WSADNIK_EMPTY_WSAD} DESTINATION ${WSADNIK_PACKAGE_ROOT})
install(FILES samples/punkty.txt DESTINATION ${WSADNIK_PACKAGE_ROOT}/load)
install(FILES README.md DESTINATION ${WSADNIK_PACKAGE_ROOT})

# The desktop entry and its launcher start the window program, so they come with it.
if(TARGET wsadnik AND UNIX AND NOT APPLE)
    install(FILES packaging/wsadnik.desktop DESTINATION ${WSADNIK_PACKAGE_ROOT})
    install(PROGRAMS packaging/wsadnik.sh DESTINATION ${WSADNIK_PACKAGE_ROOT})
    if(EXISTS ${PROJECT_SOURCE_DIR}/resources/wsadnik.svg)
        install(FILES resources/wsadnik.svg DESTINATION ${WSADNIK_PACKAGE_ROOT})
    endif()
endif()

set(CPACK_PACKAGE_NAME wsadnik)
set(CPACK_PACKAGE_VENDOR Wsadnik)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Punkty ZUDP na pliki wsadu")
set(CPACK_PACKAGE_FILE_NAME wsadnik-${PROJECT_VERSION}-${CMAKE_SYSTEM_NAME})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
if(WIN32)
    set(CPACK_GENERATOR ZIP)
else()
    set(CPACK_GENERATOR TGZ)
endif()
include(CPack)
