# Our CAS images and WAVs played in openMSX (Debian's package, with
# C-BIOS), read through its cassette port by a cartridge of our own.
find_program(OPENMSX_PROGRAM openmsx)
if(NOT OPENMSX_PROGRAM)
    message(FATAL_ERROR "openmsx not found: install openmsx (scripts/setup does)")
endif()

set(openmsx_dir ${CMAKE_CURRENT_LIST_DIR})
# The reader of the cassette port, and the writer of a tape through the
# BIOS that openMSX's CAS tool turns into an image.
set(openmsx_cartridges)
foreach(name cas_reader cas_writer turbo_boot)
    set(rom ${CMAKE_CURRENT_BINARY_DIR}/openmsx/${name}.rom)
    add_custom_command(
        OUTPUT ${rom}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/openmsx
        COMMAND ${PASMO_PROGRAM} --err ${openmsx_dir}/${name}.asm ${rom}
        DEPENDS ${openmsx_dir}/${name}.asm
        COMMENT "Assembling the openMSX cartridge ${name}"
        VERBATIM)
    list(APPEND openmsx_cartridges ${rom})
endforeach()
add_custom_target(tonelux_openmsx_cartridges DEPENDS ${openmsx_cartridges})

add_executable(tonelux_openmsx_tests ${openmsx_dir}/cas_openmsx_test.cpp ${openmsx_dir}/turbo_openmsx_test.cpp)
add_dependencies(tonelux_openmsx_tests tonelux_openmsx_cartridges tonelux2)
target_link_libraries(tonelux_openmsx_tests PRIVATE tonelux_test_support GTest::gtest_main)
target_compile_definitions(tonelux_openmsx_tests PRIVATE
    TONELUX_OPENMSX="${OPENMSX_PROGRAM}"
    TONELUX_CAS_READER="${CMAKE_CURRENT_BINARY_DIR}/openmsx/cas_reader.rom"
    TONELUX_CAS_WRITER="${CMAKE_CURRENT_BINARY_DIR}/openmsx/cas_writer.rom"
    TONELUX_READ_TAPE_SCRIPT="${openmsx_dir}/read_tape.tcl"
    TONELUX_WRITE_TAPE_SCRIPT="${openmsx_dir}/write_tape.tcl"
    TONELUX_TURBO_BOOT="${CMAKE_CURRENT_BINARY_DIR}/openmsx/turbo_boot.rom"
    TONELUX_TURBO_SCRIPT="${openmsx_dir}/turbo_tape.tcl")
gtest_discover_tests(tonelux_openmsx_tests TEST_PREFIX "openmsx." DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300 ${tonelux_test_run_properties})
