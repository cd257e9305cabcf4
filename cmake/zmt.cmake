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

# Include interfaces. No target includes the project root: each library
# gives its headers through an include tree of its own in the build directory,
# links to the header beside each of its sources and to its HEADERS, at their
# paths in the project. A target sees the trees of the libraries it links and
# nothing else, so a layer that includes a library it does not link fails to
# compile. Includes name headers from the project root ("system/zone.h").
#
# zmt_include_tree(target [SOURCES ...] [HEADERS ...])
function(zmt_include_tree target)
  cmake_parse_arguments(ARG "" "" "SOURCES;HEADERS" ${ARGN})
  set(tree ${PROJECT_BINARY_DIR}/include/${target})
  file(REMOVE_RECURSE ${tree})
  file(MAKE_DIRECTORY ${tree})
  set(headers ${ARG_HEADERS})
  foreach(source IN LISTS ARG_SOURCES)
    get_filename_component(source ${source} ABSOLUTE)
    get_filename_component(folder ${source} DIRECTORY)
    # A header added beside a source later configures the tree again.
    file(GLOB unused CONFIGURE_DEPENDS ${folder}/*.h)
    string(REGEX REPLACE "\\.cpp$" ".h" header ${source})
    if(EXISTS ${header})
      list(APPEND headers ${header})
    endif()
  endforeach()
  foreach(header IN LISTS headers)
    get_filename_component(header ${header} ABSOLUTE)
    file(RELATIVE_PATH path ${PROJECT_SOURCE_DIR} ${header})
    get_filename_component(folder ${tree}/${path} DIRECTORY)
    file(MAKE_DIRECTORY ${folder})
    file(CREATE_LINK ${header} ${tree}/${path} SYMBOLIC)
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${tree})
  else()
    target_include_directories(${target} PUBLIC ${tree})
  endif()
endfunction()

# zmt_library(name SOURCES ... [HEADERS ...] DEPS ...): a static library of one
# subsystem; HEADERS are its headers that no source of the same name has.
function(zmt_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;HEADERS;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  zmt_include_tree(${name} SOURCES ${ARG_SOURCES} HEADERS ${ARG_HEADERS})
  target_link_libraries(${name} PUBLIC zmt_options ${ARG_DEPS})
endfunction()

# zmt_program(name SOURCES ... DEPS ...): one deliverable executable.
function(zmt_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE zmt_options ${ARG_DEPS})
endfunction()

# zmt_test(name SOURCES ... DEPS ...): one GoogleTest executable, each test
# discovered and run in its own process so that process-wide state starts fresh.
# Tests see ZMT_BIN_DIR (where the programs are) and ZMT_SOURCE_DIR, the
# headers of their DEPS and the shared headers of the tests (zmt_test_headers).
function(zmt_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/exit_guard.cpp)
  target_link_libraries(${name} PRIVATE zmt_options zmt_test_headers ${ARG_DEPS}
                        GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    ZMT_BIN_DIR="${PROJECT_BINARY_DIR}/bin"
    ZMT_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    ZMT_PYTHON="${Python3_EXECUTABLE}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endfunction()

set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
