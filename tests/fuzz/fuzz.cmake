# libFuzzer targets over the input paths, with AddressSanitizer and
# UndefinedBehaviorSanitizer. They link their own copy of the core library,
# built with coverage instrumentation, so that tonelux2 and the test suite of
# the same tree stay as they are. The targets go through the public API
# where it covers the path, so a failure reaches them as a returned code.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "TONELUX_FUZZ needs clang's libFuzzer: configure with CXX=clang++")
endif()

set(fuzz_dir ${CMAKE_CURRENT_LIST_DIR})
set(fuzz_sanitizers -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)

# Sound is never started by these runs, so the copy has no ALSA: the
# platform layer's own refusal stands in.
add_library(tonelux_fuzz_core STATIC ${core_sources} ${platform_sources} ${tonelux_loader_sources})
target_include_directories(tonelux_fuzz_core PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src ${tonelux_loader_include_dir}
                           ${CMAKE_CURRENT_SOURCE_DIR}/include)
target_compile_options(tonelux_fuzz_core PUBLIC -fsanitize=fuzzer-no-link ${fuzz_sanitizers})
target_link_libraries(tonelux_fuzz_core PUBLIC Threads::Threads)

set(tonelux_fuzz_targets classify encode_single encode_multi cas decode)
enable_testing()
foreach(target ${tonelux_fuzz_targets})
    add_executable(fuzz_${target} ${fuzz_dir}/${target}_fuzz.cpp ${fuzz_dir}/fuzz_harness.cpp)
    target_link_libraries(fuzz_${target} PRIVATE tonelux_fuzz_core)
    target_link_options(fuzz_${target} PRIVATE -fsanitize=fuzzer ${fuzz_sanitizers})
    # Every file of the seed corpus, the regression cases among them, run
    # once: -runs=0 executes the corpus and fuzzes nothing.
    add_test(NAME fuzz.corpus.${target}
             COMMAND fuzz_${target} -runs=0 ${fuzz_dir}/corpus/${target})
    # The targets work in memory: no directory, no file, before or after.
    add_test(NAME fuzz.leaves_nothing.${target}
             COMMAND ${fuzz_dir}/leaves_nothing $<TARGET_FILE:fuzz_${target}> ${fuzz_dir}/corpus/${target})
endforeach()

# The WAV reader is pure code over bytes: it needs no harness, no files and
# no program state, so its target is the reader and the input alone.
add_executable(fuzz_wav_reader ${fuzz_dir}/wav_reader_fuzz.cpp)
target_link_libraries(fuzz_wav_reader PRIVATE tonelux_fuzz_core)
target_link_options(fuzz_wav_reader PRIVATE -fsanitize=fuzzer ${fuzz_sanitizers})
add_test(NAME fuzz.corpus.wav_reader COMMAND fuzz_wav_reader -runs=0 ${fuzz_dir}/corpus/wav_reader)
