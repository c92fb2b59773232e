# One commit, the same programs and archives to the byte, wherever the build
# folder is and whenever the build runs: every time in them is the commit's,
# no path of the build machine is compiled in, and a Windows program carries
# no time of its linking. cmake/archive.cmake packs the archives alike.
# Debug builds are debugged, not shipped: they keep full paths for the
# debugger and the files' own times, so that a commit rebuilds nothing.
set(WSADNIK_SHIPPED_BUILD ON)
if(CMAKE_BUILD_TYPE STREQUAL "Debug")
    set(WSADNIK_SHIPPED_BUILD OFF)
endif()

# The commit's time, unless the builder sets SOURCE_DATE_EPOCH.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(WSADNIK_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
else()
    find_package(Git QUIET)
    if(GIT_FOUND)
        execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
                        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                        OUTPUT_VARIABLE WSADNIK_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --absolute-git-dir
                        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                        OUTPUT_VARIABLE git_dir OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        # A commit or a checkout configures the build anew, so that the
        # time follows the commit the build is made of.
        foreach(moved ${git_dir}/HEAD ${git_dir}/logs/HEAD)
            if(WSADNIK_SHIPPED_BUILD AND git_dir AND EXISTS ${moved})
                set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${moved})
            endif()
        endforeach()
    endif()
endif()
if(NOT WSADNIK_EPOCH MATCHES "^[0-9]+$")
    # The earliest time a ZIP can hold: fixed, at least, where no commit is known.
    message(WARNING "Neither SOURCE_DATE_EPOCH nor a git commit: the archives carry 1980-01-01")
    set(WSADNIK_EPOCH 315532800)
endif()

if(WSADNIK_SHIPPED_BUILD)
    # Qt's resource compiler writes the time of each picture's file into the
    # program; it takes SOURCE_DATE_EPOCH instead, and so may any other tool
    # a build step runs.
    set_property(GLOBAL PROPERTY RULE_LAUNCH_CUSTOM "\"${CMAKE_COMMAND}\" -E env SOURCE_DATE_EPOCH=${WSADNIK_EPOCH}")
    # Paths in what is compiled (__FILE__, debugging information) are told
    # relative to the sources and the build folder.
    if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.;-ffile-prefix-map=${PROJECT_BINARY_DIR}=build>")
    endif()
endif()
if(MINGW)
    # GNU ld writes the time of linking into a PE header unless told not to.
    add_link_options(-Wl,--no-insert-timestamp)
endif()
