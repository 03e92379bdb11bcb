# libFuzzer targets over the input paths, with AddressSanitizer and
# UndefinedBehaviorSanitizer. They link their own copy of the core library,
# built with coverage instrumentation and with fatal_error turned into a
# jump back into the target (TONELUX_FATAL_ERROR_JUMP, see core/errors.h),
# so that tonelux2 and the test suite of the same tree stay as they are.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "TONELUX_FUZZ needs clang's libFuzzer: configure with CXX=clang++")
endif()

set(fuzz_dir ${CMAKE_CURRENT_LIST_DIR})
set(fuzz_sanitizers -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)

# Sound is never started by these runs, so the copy has no ALSA: the
# platform layer's own refusal stands in.
add_library(tonelux_fuzz_core STATIC ${core_sources} ${platform_sources} ${tonelux_loader_sources})
target_include_directories(tonelux_fuzz_core PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src)
target_compile_definitions(tonelux_fuzz_core PUBLIC TONELUX_FATAL_ERROR_JUMP=1)
target_compile_options(tonelux_fuzz_core PUBLIC -fsanitize=fuzzer-no-link ${fuzz_sanitizers})
target_link_libraries(tonelux_fuzz_core PUBLIC Threads::Threads)

set(tonelux_fuzz_targets classify encode_single encode_multi decode)
enable_testing()
foreach(target ${tonelux_fuzz_targets})
    add_executable(fuzz_${target} ${fuzz_dir}/${target}_fuzz.cpp ${fuzz_dir}/fuzz_harness.cpp)
    target_link_libraries(fuzz_${target} PRIVATE tonelux_fuzz_core)
    target_link_options(fuzz_${target} PRIVATE -fsanitize=fuzzer ${fuzz_sanitizers})
    # Every file of the seed corpus, the regression cases among them, run
    # once: -runs=0 executes the corpus and fuzzes nothing.
    add_test(NAME fuzz.corpus.${target}
             COMMAND fuzz_${target} -runs=0 ${fuzz_dir}/corpus/${target})
endforeach()
