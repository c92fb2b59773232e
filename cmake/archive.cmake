# Run by CPack once it has made an archive (CPACK_POST_BUILD_SCRIPTS). CPack
# writes the entries in the file system's order, with the times, owners and
# modes the staged files happen to have and the time of packing in the gzip
# header; so the archive is packed anew from the same staged folder by
# cmake/archive.py. Then SHA256SUMS, in the folder the archive goes to, gets
# the archive's line, and keeps those of the other archives there.

foreach(package IN LISTS CPACK_PACKAGE_FILES)
    if(CPACK_WSADNIK_PYTHON)
        execute_process(COMMAND ${CPACK_WSADNIK_PYTHON} ${CPACK_WSADNIK_PACKER}
                                ${CPACK_TEMPORARY_DIRECTORY} ${package} ${CPACK_WSADNIK_EPOCH}
                        RESULT_VARIABLE failed)
        if(failed)
            message(FATAL_ERROR "Packing ${package} anew failed")
        endif()
    endif()

    # CPack copies the archive to its folder only after this script; the
    # other archives there are read where they are.
    get_filename_component(name ${package} NAME)
    file(GLOB archives RELATIVE ${CPACK_PACKAGE_DIRECTORY}
         ${CPACK_PACKAGE_DIRECTORY}/*.tar.gz ${CPACK_PACKAGE_DIRECTORY}/*.zip)
    list(APPEND archives ${name})
    list(REMOVE_DUPLICATES archives)
    list(SORT archives)
    set(sums "")
    foreach(archive IN LISTS archives)
        if(archive STREQUAL name)
            file(SHA256 ${package} sum)
        else()
            file(SHA256 ${CPACK_PACKAGE_DIRECTORY}/${archive} sum)
        endif()
        string(APPEND sums "${sum}  ${archive}\n")
    endforeach()
    file(WRITE ${CPACK_PACKAGE_DIRECTORY}/SHA256SUMS "${sums}")
endforeach()
