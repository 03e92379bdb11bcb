# libtonelux installed for other programs: the public header, the static
# and the shared library, a pkg-config file and a CMake package
# (find_package(Tonelux) gives Tonelux::tonelux). Included from the top
# CMakeLists.txt after the library targets and GNUInstallDirs.
include(CMakePackageConfigHelpers)

set(tonelux_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Tonelux)

# The shared library names "tonelux" in the package, as -ltonelux does for
# pkg-config; the static one is there beside it.
set_target_properties(tonelux_shared PROPERTIES EXPORT_NAME tonelux)
set_target_properties(tonelux PROPERTIES EXPORT_NAME tonelux_static)

# The engine still calls the platform layer; until it stops, the layer
# travels with the static library (as libtonelux_platform.a) and is linked
# into the shared one.
set_target_properties(tonelux_platform PROPERTIES POSITION_INDEPENDENT_CODE ON EXPORT_NAME tonelux_platform)
target_link_libraries(tonelux_shared PRIVATE tonelux_platform)
# Its headers are the source tree's, of no use to an installed program.
set_property(TARGET tonelux_platform PROPERTY INTERFACE_INCLUDE_DIRECTORIES
             $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/src>)

install(TARGETS tonelux tonelux_shared tonelux_platform EXPORT ToneluxTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} NAMELINK_COMPONENT Unspecified
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/include/tonelux DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
        FILES_MATCHING PATTERN "*.h")
install(EXPORT ToneluxTargets NAMESPACE Tonelux:: DESTINATION ${tonelux_cmake_dir})

set(tonelux_platform_uses_alsa OFF)
set(tonelux_pc_libs_private "-ltonelux_platform")
if(TARGET ALSA::ALSA)
    set(tonelux_platform_uses_alsa ON)
    string(APPEND tonelux_pc_libs_private " -lasound")
endif()
# A C program that links the static library links the C++ runtime too.
string(APPEND tonelux_pc_libs_private " -lstdc++ -lm -pthread")
configure_package_config_file(${CMAKE_CURRENT_SOURCE_DIR}/cmake/ToneluxConfig.cmake.in
                              ${CMAKE_CURRENT_BINARY_DIR}/ToneluxConfig.cmake
                              INSTALL_DESTINATION ${tonelux_cmake_dir})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/ToneluxConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/ToneluxConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/ToneluxConfigVersion.cmake
        DESTINATION ${tonelux_cmake_dir})

file(RELATIVE_PATH tonelux_pc_prefix_from_pcfiledir /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/cmake/tonelux.pc.in ${CMAKE_CURRENT_BINARY_DIR}/tonelux.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/tonelux.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
