# Our CAS images and WAVs played in openMSX (Debian's package, with
# C-BIOS), read through its cassette port by a cartridge of our own.
find_program(OPENMSX_PROGRAM openmsx)
if(NOT OPENMSX_PROGRAM)
    message(FATAL_ERROR "openmsx not found: install openmsx (scripts/setup does)")
endif()

set(openmsx_dir ${CMAKE_CURRENT_LIST_DIR})
set(cas_reader_rom ${CMAKE_CURRENT_BINARY_DIR}/openmsx/cas_reader.rom)
add_custom_command(
    OUTPUT ${cas_reader_rom}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/openmsx
    COMMAND ${PASMO_PROGRAM} --err ${openmsx_dir}/cas_reader.asm ${cas_reader_rom}
    DEPENDS ${openmsx_dir}/cas_reader.asm
    COMMENT "Assembling the openMSX tape reader"
    VERBATIM)
add_custom_target(tonelux_cas_reader DEPENDS ${cas_reader_rom})

add_executable(tonelux_openmsx_tests ${openmsx_dir}/cas_openmsx_test.cpp)
add_dependencies(tonelux_openmsx_tests tonelux_cas_reader tonelux2)
target_link_libraries(tonelux_openmsx_tests PRIVATE tonelux_test_support GTest::gtest_main)
target_compile_definitions(tonelux_openmsx_tests PRIVATE
    TONELUX_OPENMSX="${OPENMSX_PROGRAM}"
    TONELUX_CAS_READER="${cas_reader_rom}"
    TONELUX_READ_TAPE_SCRIPT="${openmsx_dir}/read_tape.tcl")
gtest_discover_tests(tonelux_openmsx_tests TEST_PREFIX "openmsx." DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300)
