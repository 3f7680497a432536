find_package(GTest REQUIRED)

# The emulator that runs the tests, if any, also runs the programs they start.
string(REPLACE ";" " " CTRL_TEST_LAUNCHER "${CMAKE_CROSSCOMPILING_EMULATOR}")
include(GoogleTest)

# ctrl_add_test(<name> SOURCES ... [LIBS ...])
# A GoogleTest executable whose cases are registered with CTest one by one.
function(ctrl_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    CTRL_SOURCE_DIR="${CMAKE_SOURCE_DIR}" CTRL_BINARY_DIR="${CMAKE_BINARY_DIR}"
    CTRL_TEST_LAUNCHER="${CTRL_TEST_LAUNCHER}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()
