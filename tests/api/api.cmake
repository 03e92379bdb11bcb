# The public API as an outside program sees it: the tests include only
# tonelux/tonelux.h (and the tests' own support) and link the static library.
file(GLOB api_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_test.cpp)
if(api_test_sources)
    add_executable(tonelux_api_tests ${api_test_sources})
    target_link_libraries(tonelux_api_tests PRIVATE tonelux tonelux_test_support GTest::gtest_main)
    add_dependencies(tonelux_api_tests tonelux2)
    gtest_discover_tests(tonelux_api_tests TEST_PREFIX "api." DISCOVERY_TIMEOUT 60
        PROPERTIES TIMEOUT 300 ${tonelux_test_run_properties})
endif()
