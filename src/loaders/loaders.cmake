# Assembles each loader program with pasmo and turns the bytes into a C++
# array, and its public symbols into the C++ layout header
# loaders/loader_layout.h. A source asserts its own offsets (IF ... .ERROR
# ... ENDIF); the embedding step checks the exact length once more, and the
# layout step that every program agrees on every shared number.
find_program(PASMO_PROGRAM pasmo REQUIRED)

set(tonelux_loaders starter_stub bin_stub chained_bin_stub rom_stub rom_part1_stub rom_part2_stub turbo_reader)

set(loader_dir ${CMAKE_CURRENT_LIST_DIR})
set(loader_out ${CMAKE_CURRENT_BINARY_DIR}/loaders)
set(tonelux_loader_include_dir ${loader_out}/include)
set(loader_layout_header ${tonelux_loader_include_dir}/loaders/loader_layout.h)
file(GLOB loader_includes CONFIGURE_DEPENDS ${loader_dir}/*.inc)

# The turbo reader's resident part runs at TURBO_RESIDENT, not at LOADAD:
# assembled on its own, then carried inside turbo_reader (INCBIN), which
# the loop below embeds like every loader.
set(turbo_resident_binary ${loader_out}/turbo_resident.bin)
add_custom_command(
    OUTPUT ${turbo_resident_binary}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${loader_out}
    COMMAND ${PASMO_PROGRAM} --err ${loader_dir}/turbo_resident.asm ${turbo_resident_binary}
            ${loader_out}/turbo_resident.sym
    WORKING_DIRECTORY ${loader_dir}
    DEPENDS ${loader_dir}/turbo_resident.asm ${loader_includes}
    COMMENT "Assembling the turbo reader's resident part"
    VERBATIM)

set(tonelux_loader_sources)
set(loader_symbol_files)
foreach(name ${tonelux_loaders})
    set(source ${loader_dir}/${name}.asm)
    # A missing program is a broken tree, never a smaller build.
    if(NOT EXISTS ${source})
        message(FATAL_ERROR "loader source ${source} is missing")
    endif()
    set(binary ${loader_out}/${name}.bin)
    set(symbols ${loader_out}/${name}.sym)
    set(publics ${loader_out}/${name}.pub)
    set(generated ${loader_out}/${name}_image.cpp)
    add_custom_command(
        OUTPUT ${generated} ${publics}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${loader_out}
        COMMAND ${PASMO_PROGRAM} --err -I ${loader_out} ${source} ${binary} ${symbols} ${publics}
        COMMAND ${CMAKE_COMMAND} -DBINARY=${binary} -DOUTPUT=${generated} -DNAME=${name}
                -DSYMBOLS=${publics} -P ${loader_dir}/embed_loader.cmake
        WORKING_DIRECTORY ${loader_dir}
        DEPENDS ${source} ${loader_includes} ${loader_dir}/embed_loader.cmake ${turbo_resident_binary}
        COMMENT "Assembling loader ${name}"
        VERBATIM)
    list(APPEND tonelux_loader_sources ${generated})
    list(APPEND loader_symbol_files ${publics})
endforeach()

add_custom_command(
    OUTPUT ${loader_layout_header}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${tonelux_loader_include_dir}/loaders
    COMMAND ${CMAKE_COMMAND} "-DSYMBOL_FILES=${loader_symbol_files}" -DOUTPUT=${loader_layout_header}
            -P ${loader_dir}/loader_layout.cmake
    DEPENDS ${loader_symbol_files} ${loader_dir}/loader_layout.cmake
    COMMENT "Writing the loaders' layout header"
    VERBATIM)
list(APPEND tonelux_loader_sources ${loader_layout_header})
add_custom_target(tonelux_loader_layout DEPENDS ${loader_layout_header})
