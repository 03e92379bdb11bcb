# The loader programs run in an emulated MSX (tests/z80/msx_machine.h) on
# the z80ex Z80 core. z80ex is GPL-2: it is linked into this test program
# only, never into tonelux2. Debian's libz80ex-dev ships no pkg-config file.
find_path(Z80EX_INCLUDE_DIR z80ex/z80ex.h)
find_library(Z80EX_LIBRARY z80ex)
if(NOT Z80EX_INCLUDE_DIR OR NOT Z80EX_LIBRARY)
    message(FATAL_ERROR "z80ex not found: install libz80ex-dev (scripts/setup --test does)")
endif()

add_library(tonelux_msx_machine STATIC ${CMAKE_CURRENT_LIST_DIR}/msx_machine.cpp)
target_include_directories(tonelux_msx_machine PUBLIC ${CMAKE_CURRENT_LIST_DIR}/.. PRIVATE ${Z80EX_INCLUDE_DIR})
target_link_libraries(tonelux_msx_machine PUBLIC ${Z80EX_LIBRARY})

file(GLOB z80_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_test.cpp)
add_executable(tonelux_z80_tests ${z80_test_sources})
target_link_libraries(tonelux_z80_tests PRIVATE tonelux_msx_machine tonelux_core GTest::gtest_main)
gtest_discover_tests(tonelux_z80_tests TEST_PREFIX "z80." DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
    PROPERTIES ${tonelux_test_run_properties})

# Whole tapes from the built tonelux2, decoded and BLOAD'ed file by file
# into the emulated MSX.
target_link_libraries(tonelux_z80_tests PRIVATE tonelux_test_support)
add_dependencies(tonelux_z80_tests tonelux2)

# The turbo decompressor alone, assembled from its include file, for the
# tests that run it beside turbo_decompress.
set(turbo_unpack_image ${CMAKE_CURRENT_BINARY_DIR}/turbo_unpack_test.bin)
add_custom_command(
    OUTPUT ${turbo_unpack_image}
    COMMAND ${PASMO_PROGRAM} --err ${CMAKE_CURRENT_LIST_DIR}/turbo_unpack_test.asm ${turbo_unpack_image}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}/src/loaders
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/turbo_unpack_test.asm ${PROJECT_SOURCE_DIR}/src/loaders/turbo_unpack.inc
    COMMENT "Assembling the turbo decompressor for its tests"
    VERBATIM)
add_custom_target(tonelux_turbo_unpack_image DEPENDS ${turbo_unpack_image})
add_dependencies(tonelux_z80_tests tonelux_turbo_unpack_image)
target_compile_definitions(tonelux_z80_tests PRIVATE TURBO_UNPACK_IMAGE="${turbo_unpack_image}")
