# Each check makes a broken copy of a loader's layout and runs the step of
# the build that must refuse it; the check passes when that step fails
# with its message.
set(layout_check ${CMAKE_CURRENT_LIST_DIR}/layout_check.cmake)
foreach(case label_moved_in_assembly disagreeing_programs label_moved_in_symbols)
    add_test(NAME build.loader_layout_refuses_${case}
        COMMAND ${CMAKE_COMMAND} -DCASE=${case} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
                -DBINARY_DIR=${PROJECT_BINARY_DIR} -DWORK=${CMAKE_CURRENT_BINARY_DIR}/layout_check_${case}
                -DPASMO=${PASMO_PROGRAM} -DCXX=${CMAKE_CXX_COMPILER} -P ${layout_check})
endforeach()

# The engine's folders include only downwards, and only the platform layer
# includes the operating system's headers.
add_test(NAME build.folders_point_down
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/folders_point_down ${PROJECT_SOURCE_DIR})
