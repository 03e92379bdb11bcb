# cmake -DCASE=... -DSOURCE_DIR=... -DBINARY_DIR=... -DWORK=... -DPASMO=... -DCXX=... -P layout_check.cmake
#
#   label_moved_in_assembly  RomPart1Stub with one byte more before its tape
#                            name: pasmo must refuse it (LDR_AT).
#   disagreeing_programs     two symbol files that give one shared name two
#                            values: the layout step must refuse them.
#   label_moved_in_symbols   ChainedBinStub's tape name one byte on in its
#                            symbols: the C++ build of loader_images.h must
#                            fail its check.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(loaders ${SOURCE_DIR}/src/loaders)
set(symbols ${BINARY_DIR}/loaders)

function(expect_failure result output pattern what)
    if(result EQUAL 0)
        message(FATAL_ERROR "${what} was accepted")
    endif()
    if(NOT output MATCHES "${pattern}")
        message(FATAL_ERROR "${what} failed, but not for the layout:\n${output}")
    endif()
    message(STATUS "${what} refused as it must be")
endfunction()

if(CASE STREQUAL "label_moved_in_assembly")
    file(COPY ${loaders}/ DESTINATION ${WORK}/src FILES_MATCHING PATTERN "*.asm" PATTERN "*.inc")
    file(READ ${WORK}/src/rom_part1_stub.asm text)
    string(REPLACE "db LDR_CURSOR_UP, 'bload\"cas:'" "db LDR_CURSOR_UP, 'bload\"cas:', 0" moved "${text}")
    if(moved STREQUAL text)
        message(FATAL_ERROR "the keyboard text of rom_part1_stub.asm was not found")
    endif()
    file(WRITE ${WORK}/src/rom_part1_stub.asm "${moved}")
    execute_process(COMMAND ${PASMO} --err rom_part1_stub.asm ${WORK}/out.bin
        WORKING_DIRECTORY ${WORK}/src RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
    expect_failure("${result}" "${out}${err}" "not at its offset" "a moved tape name")
elseif(CASE STREQUAL "disagreeing_programs")
    file(READ ${symbols}/bin_stub.pub text)
    string(REGEX REPLACE "STUB_CHECKSUM_OFFSET[ \t]+EQU[ \t]+[0-9A-F]+H" "STUB_CHECKSUM_OFFSET EQU 0000AH" changed
           "${text}")
    if(changed STREQUAL text)
        message(FATAL_ERROR "STUB_CHECKSUM_OFFSET not found in bin_stub.pub")
    endif()
    file(WRITE ${WORK}/bin_stub.pub "${changed}")
    execute_process(COMMAND ${CMAKE_COMMAND} "-DSYMBOL_FILES=${symbols}/starter_stub.pub;${WORK}/bin_stub.pub"
        -DOUTPUT=${WORK}/loader_layout.h -P ${loaders}/loader_layout.cmake
        RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
    expect_failure("${result}" "${out}${err}" "STUB_CHECKSUM_OFFSET is 9 in" "two disagreeing programs")
elseif(CASE STREQUAL "label_moved_in_symbols")
    set(files)
    foreach(name starter_stub bin_stub rom_stub rom_part1_stub rom_part2_stub)
        list(APPEND files ${symbols}/${name}.pub)
    endforeach()
    file(READ ${symbols}/chained_bin_stub.pub text)
    string(REGEX REPLACE "chained_bin_stub_tape_name[ \t]+EQU[ \t]+09015H" "chained_bin_stub_tape_name EQU 09016H"
           changed "${text}")
    if(changed STREQUAL text)
        message(FATAL_ERROR "chained_bin_stub_tape_name at 09015H not found in chained_bin_stub.pub")
    endif()
    file(WRITE ${WORK}/chained_bin_stub.pub "${changed}")
    list(APPEND files ${WORK}/chained_bin_stub.pub)
    file(MAKE_DIRECTORY ${WORK}/include/loaders)
    execute_process(COMMAND ${CMAKE_COMMAND} "-DSYMBOL_FILES=${files}" -DOUTPUT=${WORK}/include/loaders/loader_layout.h
        -P ${loaders}/loader_layout.cmake RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "the layout step refused the moved label itself")
    endif()
    file(WRITE ${WORK}/check.cpp "#include \"loaders/loader_images.h\"\n")
    execute_process(COMMAND ${CXX} -std=c++20 -fsyntax-only -I${WORK}/include -I${SOURCE_DIR}/src ${WORK}/check.cpp
        RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
    expect_failure("${result}" "${out}${err}" "ChainedBinStub's keyboard text is not where the encoders patch it"
                   "a tape name label one byte on")
else()
    message(FATAL_ERROR "unknown case ${CASE}")
endif()
