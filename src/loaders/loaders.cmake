# Assembles each loader program with pasmo and turns the bytes into a C++
# array. A source asserts its own offsets (IF ... .ERROR ... ENDIF); the
# embedding step checks the exact length once more.
find_program(PASMO_PROGRAM pasmo REQUIRED)

set(tonelux_loaders
    starter_stub:163
    bin_stub:206
    chained_bin_stub:367
    rom_stub:227
    rom_part1_stub:378
    rom_part2_stub:254)

set(tonelux_loader_sources)
set(loader_dir ${CMAKE_CURRENT_LIST_DIR})
file(GLOB loader_includes CONFIGURE_DEPENDS ${loader_dir}/*.inc)
foreach(entry ${tonelux_loaders})
    string(REPLACE ":" ";" parts ${entry})
    list(GET parts 0 name)
    list(GET parts 1 length)
    set(source ${loader_dir}/${name}.asm)
    if(NOT EXISTS ${source})
        continue()
    endif()
    set(binary ${CMAKE_CURRENT_BINARY_DIR}/loaders/${name}.bin)
    set(generated ${CMAKE_CURRENT_BINARY_DIR}/loaders/${name}_image.cpp)
    add_custom_command(
        OUTPUT ${generated}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/loaders
        COMMAND ${PASMO_PROGRAM} --err ${source} ${binary}
        COMMAND ${CMAKE_COMMAND} -DBINARY=${binary} -DOUTPUT=${generated} -DNAME=${name}
                -DLENGTH=${length} -P ${loader_dir}/embed_loader.cmake
        WORKING_DIRECTORY ${loader_dir}
        DEPENDS ${source} ${loader_includes} ${loader_dir}/embed_loader.cmake
        COMMENT "Assembling loader ${name}"
        VERBATIM)
    list(APPEND tonelux_loader_sources ${generated})
endforeach()
