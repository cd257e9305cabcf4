# Shared build settings of every target of the project.
add_library(zmt_options INTERFACE)
target_compile_options(zmt_options INTERFACE
  -Wall -Wextra -Wpedantic -ffp-contract=off -fno-fast-math)
if(ZMT_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "ZMT_FUZZ needs clang (CXX=clang++)")
  endif()
  # Every library is instrumented for the fuzzer and checked by the
  # sanitizers; the fuzz targets add the fuzzer's main (tests/fuzz).
  target_compile_options(zmt_options INTERFACE
    -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined)
  target_link_options(zmt_options INTERFACE -fsanitize=address,undefined)
  if(ZMT_FUZZ_COVERAGE)
    target_compile_options(zmt_options INTERFACE -fprofile-instr-generate -fcoverage-mapping)
    target_link_options(zmt_options INTERFACE -fprofile-instr-generate)
  endif()
endif()
if(ZMT_SANITIZE)
  target_compile_options(zmt_options INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(zmt_options INTERFACE -fsanitize=address,undefined)
endif()

# zmt_library(name SOURCES ... DEPS ...): a static library of one subsystem.
function(zmt_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC zmt_options ${ARG_DEPS})
endfunction()

# zmt_program(name SOURCES ... DEPS ...): one deliverable executable.
function(zmt_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE zmt_options ${ARG_DEPS})
endfunction()

# zmt_test(name SOURCES ... DEPS ...): one GoogleTest executable, each test
# discovered and run in its own process so that process-wide state starts fresh.
# Tests see ZMT_BIN_DIR (where the programs are) and ZMT_SOURCE_DIR.
function(zmt_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/exit_guard.cpp)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE zmt_options ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    ZMT_BIN_DIR="${PROJECT_BINARY_DIR}/bin"
    ZMT_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    ZMT_PYTHON="${Python3_EXECUTABLE}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endfunction()

set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
