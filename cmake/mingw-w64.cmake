# Windows x64 from Debian: mingw-w64 with posix threads (std::thread needs
# them) and Qt built with the same compiler.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# Qt for Windows: given on the command line, or where scripts/windows-qt.sh
# puts it. Read here rather than in the project so try_compile sees it too.
if(NOT WSADNIK_QT_WINDOWS)
    if(DEFINED ENV{WSADNIK_QT_WINDOWS})
        set(WSADNIK_QT_WINDOWS "$ENV{WSADNIK_QT_WINDOWS}")
    else()
        get_filename_component(WSADNIK_QT_WINDOWS "${CMAKE_CURRENT_LIST_DIR}/../build/toolchain/qt6-mingw" ABSOLUTE)
    endif()
endif()
set(ENV{WSADNIK_QT_WINDOWS} "${WSADNIK_QT_WINDOWS}")

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 "${WSADNIK_QT_WINDOWS}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Its moc, rcc and uic are Debian's own, of the same version.
if(NOT QT_HOST_PATH)
    set(QT_HOST_PATH /usr CACHE PATH "Qt host tools")
endif()
