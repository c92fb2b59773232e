# A portable archive: unpacked anywhere, the folder holding the programs is
# the application folder, with load/ and an empty wsad/ beside them. Every
# destination is relative, so the archive does not care where it lands.
#   cmake --build --preset release --target package

set(WSADNIK_PACKAGE_ROOT .)

if(MINGW)
    # Stripping a PE file writes a time into its header, SOURCE_DATE_EPOCH's
    # where it is set: none, as the linker leaves it (cmake/reproducible.cmake).
    install(CODE "set(ENV{SOURCE_DATE_EPOCH} 0)")
endif()

if(TARGET wsadnik)
    install(TARGETS wsadnik RUNTIME DESTINATION ${WSADNIK_PACKAGE_ROOT})
endif()
install(TARGETS wsadnik-convert RUNTIME DESTINATION ${WSADNIK_PACKAGE_ROOT})

# Where GCC keeps files of its own, by name.
function(wsadnik_toolchain_files out)
    set(files)
    foreach(name ${ARGN})
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${name}
                        OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
        list(APPEND files ${found})
    endforeach()
    set(${out} ${files} PARENT_SCOPE)
endfunction()

if(WIN32)
    # Windows has no system Qt nor compiler runtime: the DLLs the programs
    # load go beside them, named one by one so that nothing else comes along.
    if(TARGET wsadnik)
        install(FILES $<TARGET_FILE:Qt6::Core> $<TARGET_FILE:Qt6::Gui> $<TARGET_FILE:Qt6::Widgets>
                DESTINATION ${WSADNIK_PACKAGE_ROOT})
        install(FILES $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin>
                DESTINATION ${WSADNIK_PACKAGE_ROOT}/platforms)
        # The native look of buttons and lists.
        if(TARGET Qt6::QWindowsVistaStylePlugin)
            install(FILES $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin>
                    DESTINATION ${WSADNIK_PACKAGE_ROOT}/styles)
        endif()
    endif()
    if(MINGW)
        set(WSADNIK_RUNTIME_DLLS)
        foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
            wsadnik_toolchain_files(found ${dll})
            if(NOT IS_ABSOLUTE "${found}" OR NOT EXISTS "${found}")
                get_filename_component(compiler_bin ${CMAKE_CXX_COMPILER} DIRECTORY)
                find_file(found_${dll} ${dll} PATHS ${compiler_bin} ${WSADNIK_QT_WINDOWS}/bin
                          /usr/x86_64-w64-mingw32/lib /usr/x86_64-w64-mingw32/bin)
                set(found ${found_${dll}})
            endif()
            if(NOT found)
                message(FATAL_ERROR "The portable archive needs ${dll}, found nowhere")
            endif()
            list(APPEND WSADNIK_RUNTIME_DLLS ${found})
        endforeach()
        install(FILES ${WSADNIK_RUNTIME_DLLS} DESTINATION ${WSADNIK_PACKAGE_ROOT})
        # Debian's runtime DLLs carry their debugging symbols, most of their size.
        if(CMAKE_STRIP)
            foreach(dll ${WSADNIK_RUNTIME_DLLS})
                get_filename_component(name ${dll} NAME)
                install(CODE "execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded
                    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${WSADNIK_PACKAGE_ROOT}/${name}\")")
            endforeach()
        endif()
    elseif(MSVC)
        set(CMAKE_INSTALL_SYSTEM_RUNTIME_DESTINATION ${WSADNIK_PACKAGE_ROOT})
        include(InstallRequiredSystemLibraries)
    endif()
endif()

# The licences of all of the above: for each program and library, ours and
# what the toolchain and Qt put into it.
include(${PROJECT_SOURCE_DIR}/cmake/licences.cmake)
# What the toolchain puts into the programs and libraries, where GCC tells.
set(program_parts)
set(library_parts)
set(convert_parts)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # Every program gets the start files and the compiler's own runtime.
    if(WIN32)
        wsadnik_toolchain_files(program_parts crt2.o libgcc.a)
        wsadnik_toolchain_files(library_parts dllcrt2.o libgcc.a)
    else()
        wsadnik_toolchain_files(program_parts crt1.o libgcc.a)
    endif()
    # The converter takes the C++ library, and in a static build the C
    # library, into itself (tools/CMakeLists.txt).
    get_target_property(convert_links wsadnik-convert LINK_OPTIONS)
    set(convert_parts ${program_parts})
    if(convert_links MATCHES "-static-libstdc\\+\\+|-static(;|$)")
        wsadnik_toolchain_files(libstdcxx libstdc++.a)
        list(APPEND convert_parts ${libstdcxx})
    endif()
    if(convert_links MATCHES "-static(;|$)")
        wsadnik_toolchain_files(libc libc.a)
        list(APPEND convert_parts ${libc})
    endif()
endif()

if(TARGET wsadnik)
    wsadnik_ships(wsadnik${CMAKE_EXECUTABLE_SUFFIX} OURS QT FROM ${program_parts})
endif()
wsadnik_ships(wsadnik-convert${CMAKE_EXECUTABLE_SUFFIX} OURS FROM ${convert_parts})
if(WIN32 AND TARGET wsadnik)
    foreach(target Qt6::Core Qt6::Gui Qt6::Widgets Qt6::QWindowsIntegrationPlugin
                   Qt6::QWindowsVistaStylePlugin)
        if(TARGET ${target})
            get_target_property(location ${target} LOCATION)
            get_filename_component(name ${location} NAME)
            if(target STREQUAL Qt6::QWindowsIntegrationPlugin)
                set(name platforms/${name})
            elseif(target STREQUAL Qt6::QWindowsVistaStylePlugin)
                set(name styles/${name})
            endif()
            wsadnik_ships(${name} QT FROM ${library_parts})
        endif()
    endforeach()
endif()
foreach(dll IN LISTS WSADNIK_RUNTIME_DLLS)
    get_filename_component(name ${dll} NAME)
    wsadnik_ships(${name} FROM ${dll})
endforeach()
wsadnik_licences_install(${WSADNIK_PACKAGE_ROOT}/LICENSES)

# A few lines for whoever opens the folder first, in the system's editor.
if(WIN32)
    set(WSADNIK_START_TEXT "Proszę najpierw wypakować całe archiwum do folderu, w którym wolno\n\
zapisywać (np. Dokumenty), a potem uruchomić wsadnik.exe dwukrotnym\n\
kliknięciem. Uruchomiony z wnętrza pliku ZIP nie znajdzie swoich bibliotek\n\
ani folderów load i wsad.")
else()
    set(WSADNIK_START_TEXT "Uruchomienie: ./wsadnik; ./wsadnik.sh --menu dodaje program do menu.")
endif()
wsadnik_user_text(${PROJECT_SOURCE_DIR}/packaging/CZYTAJ.txt ${CMAKE_BINARY_DIR}/CZYTAJ.txt)
install(FILES ${CMAKE_BINARY_DIR}/CZYTAJ.txt DESTINATION ${WSADNIK_PACKAGE_ROOT})

# An empty wsad/ has to exist in the archive too: the run does not create it.
set(WSADNIK_EMPTY_WSAD ${CMAKE_BINARY_DIR}/package-skeleton/wsad)
file(MAKE_DIRECTORY ${WSADNIK_EMPTY_WSAD})
install(DIRECTORY ${WSADNIK_EMPTY_WSAD} DESTINATION ${WSADNIK_PACKAGE_ROOT})
install(FILES samples/punkty.txt DESTINATION ${WSADNIK_PACKAGE_ROOT}/load)

# The Polish user guide, one HTML file with its pictures inside: it opens with
# a double-click in any browser, and its letters are right on every system.
find_program(WSADNIK_BASE64 base64)
if(WSADNIK_BASE64)
    set(guide ${PROJECT_SOURCE_DIR}/docs/instrukcja/instrukcja.html)
    file(READ ${guide} guide_text)
    string(REGEX MATCHALL "\\.\\./screenshots/[^\"]+\\.png" pictures "${guide_text}")
    list(TRANSFORM pictures PREPEND ${PROJECT_SOURCE_DIR}/docs/instrukcja/)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${guide})
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/Instrukcja.html
        COMMAND ${CMAKE_COMMAND} -DIN=${guide} -DOUT=${CMAKE_BINARY_DIR}/Instrukcja.html
                -DBASE64=${WSADNIK_BASE64} -P ${PROJECT_SOURCE_DIR}/cmake/inline-pictures.cmake
        DEPENDS ${guide} ${pictures} ${PROJECT_SOURCE_DIR}/cmake/inline-pictures.cmake
        COMMENT "The user guide with its pictures inside")
    add_custom_target(guide ALL DEPENDS ${CMAKE_BINARY_DIR}/Instrukcja.html)
    install(FILES ${CMAKE_BINARY_DIR}/Instrukcja.html DESTINATION ${WSADNIK_PACKAGE_ROOT})
else()
    message(WARNING "No base64 program: the packages will carry no user guide")
endif()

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
if(WIN32)
    set(CPACK_PACKAGE_FILE_NAME wsadnik-${PROJECT_VERSION}-win64)
else()
    set(CPACK_PACKAGE_FILE_NAME wsadnik-${PROJECT_VERSION}-${CMAKE_SYSTEM_NAME})
endif()
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
if(WIN32)
    set(CPACK_GENERATOR ZIP)
else()
    set(CPACK_GENERATOR TGZ)
endif()
# Packed anew, the same bytes from every build of a commit, with SHA256SUMS
# beside the archive (cmake/archive.cmake).
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
    set(CPACK_WSADNIK_PYTHON ${Python3_EXECUTABLE})
else()
    message(WARNING "No Python 3: the archives are packed as CPack makes them, differing from build to build")
endif()
set(CPACK_WSADNIK_PACKER ${PROJECT_SOURCE_DIR}/cmake/archive.py)
set(CPACK_WSADNIK_EPOCH ${WSADNIK_EPOCH})
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/archive.cmake)
include(CPack)
