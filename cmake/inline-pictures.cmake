# Makes one self-contained HTML file of a page and the PNG pictures it links
# to, so that the user guide opens from a double-click wherever it is copied.
#   cmake -DIN=page.html -DOUT=out.html -DBASE64=/usr/bin/base64 -P inline-pictures.cmake
file(READ "${IN}" html)
get_filename_component(folder "${IN}" DIRECTORY)
string(REGEX MATCHALL "src=\"[^\"]+\\.png\"" links "${html}")
list(REMOVE_DUPLICATES links)
foreach(link IN LISTS links)
    string(REGEX REPLACE "^src=\"(.*)\"$" "\\1" picture "${link}")
    execute_process(COMMAND "${BASE64}" -w0 "${folder}/${picture}"
                    OUTPUT_VARIABLE data RESULT_VARIABLE failed)
    if(failed OR data STREQUAL "")
        message(FATAL_ERROR "Cannot read the picture ${folder}/${picture}")
    endif()
    string(REPLACE "${link}" "src=\"data:image/png;base64,${data}\"" html "${html}")
endforeach()
file(WRITE "${OUT}" "${html}")
