# The Windows smoke suite: the cross-built tonelux2.exe run under Wine next
# to the Linux build of the same sources. Registered only when
# TONELUX_WINDOWS_EXE names an existing tonelux2.exe (scripts/build-windows
# makes one); the Wine prefix is the directory "wineprefix" beside it, which
# tests/windows/wine_session starts and stops.
if(NOT TONELUX_WINDOWS_EXE OR NOT EXISTS "${TONELUX_WINDOWS_EXE}")
    return()
endif()

find_program(TONELUX_WINE wine)
find_program(TONELUX_MINGW_CC NAMES x86_64-w64-mingw32-gcc-posix x86_64-w64-mingw32-gcc)
find_program(TONELUX_SCRIPT script)
if(NOT TONELUX_WINE OR NOT TONELUX_MINGW_CC OR NOT TONELUX_SCRIPT)
    message(FATAL_ERROR "The Windows tests need wine, MinGW-w64 and script (scripts/setup --test installs them)")
endif()

get_filename_component(windows_build_dir "${TONELUX_WINDOWS_EXE}" DIRECTORY)
set(wine_prefix "${windows_build_dir}/wineprefix")
set(windows_dir "${CMAKE_CURRENT_LIST_DIR}")
set(windows_work "${CMAKE_CURRENT_BINARY_DIR}/windows")

# The stand-in encoder is a Windows program itself: the batch file runs
# lame.exe, which cmd.exe only starts when it is a real executable.
set(stand_in_lame "${windows_work}/stand_in_lame.exe")
add_custom_command(
    OUTPUT ${stand_in_lame}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${windows_work}
    COMMAND ${TONELUX_MINGW_CC} -O2 -static -o ${stand_in_lame} ${windows_dir}/stand_in_lame.c
    DEPENDS ${windows_dir}/stand_in_lame.c
    COMMENT "Building the stand-in lame.exe with MinGW-w64"
    VERBATIM)
add_custom_target(windows_stand_in_lame ALL DEPENDS ${stand_in_lame})

# The Wine server is started once for the suite; ctest orders these two
# around every test that needs them. With it already started by the caller
# (scripts/test), starting again is harmless.
add_test(NAME windows.wine_start COMMAND ${windows_dir}/wine_session start ${wine_prefix})
add_test(NAME windows.wine_stop COMMAND ${windows_dir}/wine_session stop ${wine_prefix})
set_tests_properties(windows.wine_start PROPERTIES FIXTURES_SETUP wine TIMEOUT 300)
set_tests_properties(windows.wine_stop PROPERTIES FIXTURES_CLEANUP wine)

set(windows_cases
    command_line encode decode decode_beyond_4gb terminal playback_8bit playback_16bit
    mp3_made mp3_3600_baud_and_names mp3_folder_with_shell_characters mp3_encoder_fails mp3_library_missing
    mp3_interrupted)
foreach(case ${windows_cases})
    add_test(NAME windows.${case}
        COMMAND ${windows_dir}/smoke ${case} ${TONELUX_WINDOWS_EXE} $<TARGET_FILE:tonelux2> ${stand_in_lame}
                ${PROJECT_SOURCE_DIR}/examples ${windows_work})
    set_tests_properties(windows.${case} PROPERTIES
        FIXTURES_REQUIRED wine
        ENVIRONMENT "WINEPREFIX=${wine_prefix};WINEDEBUG=-all"
        TIMEOUT 300)
endforeach()

# Over 4 GB of recording is read, by both programs: minutes, where every
# other test takes seconds. Its cost has ctest start it first, so that
# the rest of the suite runs beside it rather than after it.
set_tests_properties(windows.decode_beyond_4gb PROPERTIES TIMEOUT 900 COST 1000)

# Wine's sound path is set up inside each process, and under a fully loaded
# machine (every other test running beside it) a playback run has been seen
# to reach no sound device at all; played alone, it always does.
set_tests_properties(windows.playback_8bit windows.playback_16bit PROPERTIES RUN_SERIAL TRUE)

# The interrupted MP3 export is a race the test sets up on purpose: Wine
# hands the Ctrl-C to the program and to the encoder it started, and the
# program must be the one that ends the encoder. On a machine loaded by
# every other test (seen with a dozen suites' worth of Wine processes),
# the program was once ended from outside before its handler ran (status
# 137) and once the encoder first (13); alone, it ends as an interrupted
# program should, every time.
set_tests_properties(windows.mp3_interrupted PROPERTIES RUN_SERIAL TRUE)
