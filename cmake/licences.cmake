# The licences of everything an archive ships, in its LICENSES/ folder.
#
# Each program and library is named with the code that went into it: ours,
# Qt, and files of the toolchain or the system (a runtime DLL, a static
# library, the start files). A file's Debian package gives its source
# package and copyright file, which is shipped with every licence text it
# points to; so a part is told by the files it came from, not by hand.
# tests/packaging/archive_test.sh fails on a library the index leaves out.
#
#   wsadnik_ships(<path in the archive> [OURS] [QT] [FROM <file>...])
#   wsadnik_licences_install(<destination>)   once, after every wsadnik_ships

find_program(WSADNIK_DPKG_QUERY dpkg-query)

# The Debian source package of a file or a binary package, as
# "<source>|<version>|<copyright file>", or empty when there is none.
function(wsadnik_debian_source out what)
    set(${out} "" PARENT_SCOPE)
    if(NOT WSADNIK_DPKG_QUERY)
        return()
    endif()
    set(package "${what}")
    if(IS_ABSOLUTE "${what}")
        file(REAL_PATH "${what}" real)
        execute_process(COMMAND ${WSADNIK_DPKG_QUERY} -S "${real}"
                        OUTPUT_VARIABLE owner RESULT_VARIABLE failed ERROR_QUIET)
        if(failed)
            return()
        endif()
        string(REGEX REPLACE "^([^:,]+).*" "\\1" package "${owner}")
    endif()
    execute_process(COMMAND ${WSADNIK_DPKG_QUERY} -W -f=\${source:Package}|\${source:Version} ${package}
                    OUTPUT_VARIABLE source RESULT_VARIABLE failed ERROR_QUIET)
    if(failed OR NOT EXISTS /usr/share/doc/${package}/copyright)
        return()
    endif()
    set(${out} "${source}|/usr/share/doc/${package}/copyright" PARENT_SCOPE)
endfunction()

# Qt for Windows is built from Debian's qt6-base source, and the Linux program
# uses Debian's Qt: one copyright file serves both, as long as it is of the
# version the build took.
set(WSADNIK_QT_PART "")
if(Qt6_VERSION)
    wsadnik_debian_source(qt libqt6core6)
    if(qt MATCHES "\\|([0-9.]+)" AND CMAKE_MATCH_1 VERSION_EQUAL Qt6_VERSION)
        set(WSADNIK_QT_PART "${qt}")
    else()
        message(WARNING "No Debian copyright file of Qt ${Qt6_VERSION}: what ships Qt ships without its notice")
    endif()
endif()

function(wsadnik_ships path)
    cmake_parse_arguments(arg "OURS;QT" "" "FROM" ${ARGN})
    set(parts)
    if(arg_OURS)
        list(APPEND parts "Wsadnik|${PROJECT_VERSION}|${PROJECT_SOURCE_DIR}/LICENSE")
    endif()
    set(origins ${arg_FROM})
    if(arg_QT)
        list(APPEND parts ${WSADNIK_QT_PART})
        set_property(GLOBAL PROPERTY WSADNIK_SHIPS_QT ON)
    endif()
    foreach(origin IN LISTS origins)
        wsadnik_debian_source(source "${origin}")
        if(source)
            list(APPEND parts "${source}")
        else()
            message(WARNING "No Debian package holds ${origin}: ${path} ships without its notice")
        endif()
    endforeach()
    # Several files of one source package (the C++ library and the
    # compiler's runtime) make one notice.
    set(unique)
    set(names)
    foreach(part IN LISTS parts)
        string(REGEX MATCH "^[^|]+" name "${part}")
        if(NOT name IN_LIST names)
            list(APPEND names ${name})
            list(APPEND unique "${part}")
        endif()
    endforeach()
    set(parts ${unique})
    set_property(GLOBAL APPEND PROPERTY WSADNIK_SHIPPED "${path}")
    set_property(GLOBAL PROPERTY "WSADNIK_PARTS_${path}" "${parts}")
endfunction()

# Texts for users on Windows are UTF-8 with a byte order mark and CR LF:
# Notepad of every current Windows then shows their Polish letters and lines
# right, whatever the system's code page. (CMake strings take no escapes
# of bytes: string(ASCII) makes the mark.)
if(WIN32)
    string(ASCII 239 187 191 WSADNIK_TEXT_MARK)
    set(WSADNIK_TEXT_NEWLINE "\r\n")
else()
    set(WSADNIK_TEXT_MARK "")
    set(WSADNIK_TEXT_NEWLINE "\n")
endif()

# Writes a text for users, with the mark and line ends of their system;
# @VARIABLES@ in it are filled in.
function(wsadnik_user_text from to)
    file(READ "${from}" text)
    string(CONFIGURE "${text}" text @ONLY)
    string(REPLACE "\r\n" "\n" text "${text}")
    string(REPLACE "\n" "${WSADNIK_TEXT_NEWLINE}" text "${text}")
    file(WRITE "${to}" "${WSADNIK_TEXT_MARK}${text}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${from}")
endfunction()

# A licence text as it stands, but for its line ends.
function(wsadnik_licence_text from to)
    file(READ "${from}" text)
    string(REPLACE "\r\n" "\n" text "${text}")
    string(REPLACE "\n" "${WSADNIK_TEXT_NEWLINE}" text "${text}")
    file(WRITE "${to}" "${text}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${from}")
endfunction()

function(wsadnik_licences_install destination)
    set(folder ${CMAKE_BINARY_DIR}/licences)
    file(REMOVE_RECURSE ${folder})
    file(MAKE_DIRECTORY ${folder})
    set(nl "${WSADNIK_TEXT_NEWLINE}")
    set(index "${WSADNIK_TEXT_MARK}Wsadnik ${PROJECT_VERSION}: licencje (licences)${nl}${nl}")
    string(APPEND index "Wsadnik jest udostępniany na licencji MIT (plik Wsadnik.txt).${nl}")
    string(APPEND index "Programy i biblioteki tego archiwum zawierają też kod innych autorów.${nl}")
    string(APPEND index "Poniżej każdy z nich, części, z których powstał, i pliki z ich${nl}")
    string(APPEND index "licencjami w tym folderze. Pozostałe pliki archiwum (instrukcja,${nl}")
    string(APPEND index "przykład, ikony) są częścią Wsadnika.${nl}${nl}")
    string(APPEND index "Części z Debiana 12 są zbudowane z jego pakietów źródłowych o podanej${nl}")
    string(APPEND index "nazwie i wersji; ich kod źródłowy daje w Debianie 12 polecenie${nl}")
    string(APPEND index "apt-get source NAZWA=WERSJA, a także archiwum pakietów Debiana.${nl}")
    string(APPEND index "(Parts from Debian 12 are built from its source packages of the name and${nl}")
    string(APPEND index "version given: apt-get source NAME=VERSION on Debian 12.)${nl}")
    get_property(ships_qt GLOBAL PROPERTY WSADNIK_SHIPS_QT)
    if(WIN32 AND ships_qt)
        string(APPEND index "${nl}Qt dla Windows zbudowano z pakietu źródłowego qt6-base skryptem${nl}")
        string(APPEND index "qt6-base-windows-build.sh (opis w qt6-base-windows.txt).${nl}")
        string(REGEX MATCH "^[^|]*\\|([^|]*)" matched "${WSADNIK_QT_PART}")
        set(WSADNIK_QT_DEBIAN_VERSION "${CMAKE_MATCH_1}")
        wsadnik_user_text(${PROJECT_SOURCE_DIR}/packaging/qt6-base-windows.txt
                          ${folder}/qt6-base-windows.txt)
        # The build's own files, as they are: they are run, not read.
        configure_file(${PROJECT_SOURCE_DIR}/scripts/build-qt-windows.sh
                       ${folder}/qt6-base-windows-build.sh COPYONLY)
        configure_file(${PROJECT_SOURCE_DIR}/cmake/mingw-w64.cmake
                       ${folder}/qt6-base-windows-toolchain.cmake COPYONLY)
    endif()

    get_property(shipped GLOBAL PROPERTY WSADNIK_SHIPPED)
    foreach(path IN LISTS shipped)
        string(APPEND index "${nl}${path}${nl}")
        get_property(parts GLOBAL PROPERTY "WSADNIK_PARTS_${path}")
        foreach(part IN LISTS parts)
            string(REPLACE "|" ";" fields "${part}")
            list(GET fields 0 name)
            list(GET fields 1 version)
            list(GET fields 2 copyright)
            set(files "${name}.txt")
            if(NOT EXISTS ${folder}/${name}.txt)
                wsadnik_licence_text("${copyright}" ${folder}/${name}.txt)
            endif()
            # The licence texts a Debian copyright file names by their place
            # on a Debian system, which a Windows user does not have.
            file(READ "${copyright}" text)
            string(REGEX MATCHALL "/usr/share/common-licenses/[A-Za-z0-9.+_-]*[A-Za-z0-9]" named "${text}")
            foreach(licence IN LISTS named)
                file(REAL_PATH "${licence}" licence)
                get_filename_component(licence_name "${licence}" NAME)
                list(APPEND files "${licence_name}.txt")
                if(NOT EXISTS ${folder}/${licence_name}.txt)
                    wsadnik_licence_text("${licence}" ${folder}/${licence_name}.txt)
                endif()
            endforeach()
            list(REMOVE_DUPLICATES files)
            list(JOIN files ", " files)
            if(name STREQUAL "Wsadnik")
                string(APPEND index "    ${name} ${version}: ${files}${nl}")
            else()
                string(APPEND index "    ${name} ${version} (Debian): ${files}${nl}")
            endif()
        endforeach()
    endforeach()
    file(WRITE ${folder}/Spis.txt "${index}")
    install(DIRECTORY ${folder}/ DESTINATION ${destination})
endfunction()
