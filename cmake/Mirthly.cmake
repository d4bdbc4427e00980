# Shared compile settings and helpers for library, test and benchmark targets.

set(MIRTHLY_WARNINGS -Wall -Wextra)
if(MIRTHLY_WERROR)
  list(APPEND MIRTHLY_WARNINGS -Werror)
endif()

if(MIRTHLY_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# The fuzzing build: every library carries libFuzzer's coverage hooks and both sanitizers; only
# the targets in fuzz/ link libFuzzer's driver (fuzz/CMakeLists.txt).
if(MIRTHLY_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "MIRTHLY_FUZZ needs clang (configure with CC=clang CXX=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Precompiled headers: the standard library and JSON headers nearly every file includes (and the
# test framework for tests) are parsed once per target instead of once per file. `make test` and
# `make build` turn it on; it stays off by default, since a compiler cache shares objects built
# with a precompiled header across checkouts only under relaxed settings (set below).
option(MIRTHLY_PCH "Precompile the common standard, JSON and test framework headers" OFF)
set(MIRTHLY_PCH_HEADERS
  <algorithm> <chrono> <cstdint> <filesystem> <functional> <map> <memory> <mutex> <optional>
  <set> <sstream> <string> <string_view> <unordered_map> <utility> <variant> <vector>
  <nlohmann/json.hpp>)
set(MIRTHLY_TEST_PCH_HEADERS ${MIRTHLY_PCH_HEADERS} <gtest/gtest.h> <gmock/gmock.h>)
if(MIRTHLY_PCH AND CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
  # ccache caches a file compiled against a precompiled header only when told the header's
  # macros and times may be trusted.
  set(CMAKE_CXX_COMPILER_LAUNCHER env
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      ${CMAKE_CXX_COMPILER_LAUNCHER})
endif()

# mirthly_precompile(TARGET HEADERS...): the headers precompiled for a target (of C++ files only).
function(mirthly_precompile target)
  if(MIRTHLY_PCH)
    target_precompile_headers(${target} PRIVATE ${ARGN})
  endif()
endfunction()

# mirthly_library(NAME folder_target DEPS ...): a library of every .cpp in the current folder.
function(mirthly_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  # Which library a header's folder belongs to, so a fuzz target links what it includes.
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(MAKE_C_IDENTIFIER "${folder}" folder_key)
  set_property(GLOBAL PROPERTY MIRTHLY_LIBRARY_OF_${folder_key} ${name})
  if(NOT sources)
    # A folder whose sources have not arrived yet: headers only.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${MIRTHLY_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  mirthly_precompile(${name} ${MIRTHLY_PCH_HEADERS})
  set_property(GLOBAL APPEND PROPERTY MIRTHLY_LIBRARIES ${name})
endfunction()

# mirthly_test(NAME LABEL label SOURCES ... DEPS ... [COST seconds]): one gtest binary whose
# cases are ctest tests.
include(GoogleTest)
function(mirthly_test name)
  # LABEL: one label or more ("account;web"); each test of the binary gets them all.
  # COST: about how long one of its tests runs; ctest starts costly tests first while it has no
  # timings of its own (a fresh build), so a long one does not start last and hold up the end.
  cmake_parse_arguments(ARG "" "COST" "LABEL;SOURCES;DEPS" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  if(NOT ARG_SOURCES)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  if(TARGET mirthly_assets)
    add_dependencies(${name} mirthly_assets)  # tests read the built bundle
  endif()
  target_compile_options(${name} PRIVATE ${MIRTHLY_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} kit_testing_main GTest::gtest GTest::gmock)
  mirthly_precompile(${name} ${MIRTHLY_TEST_PCH_HEADERS})
  target_compile_definitions(${name} PRIVATE
    MIRTHLY_TEST_BINARY_DIR="${CMAKE_CURRENT_BINARY_DIR}"
    MIRTHLY_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  list(GET ARG_LABEL 0 ARG_LABEL_FIRST)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${ARG_LABEL_FIRST})
  # gtest_discover_tests passes each ENVIRONMENT (and LABELS) item as its own property argument,
  # losing all but the first; set the whole lists on every discovered test instead.
  set(cost)
  if(ARG_COST)
    set(cost " COST ${ARG_COST}")
  endif()
  set(env_script ${CMAKE_CURRENT_BINARY_DIR}/${name}_env.cmake)
  file(WRITE ${env_script}
    "foreach(test IN LISTS ${name}_TESTS)\n"
    "  set_tests_properties(\"\${test}\" PROPERTIES ENVIRONMENT \"${MIRTHLY_TEST_ENV}\" LABELS \"${ARG_LABEL}\"${cost})\n"
    "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${env_script})
endfunction()

set(MIRTHLY_TEST_ENV
  "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/scripts/lsan.supp:print_suppressions=0"
  "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0"
  "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
  "SDL_VIDEODRIVER=dummy"
  "MIRTHLY_BUNDLE=${CMAKE_BINARY_DIR}/assets")

# mirthly_bench(NAME SOURCE): a Google Benchmark binary linked to every library, built by `make bench`.
function(mirthly_bench name source)
  find_package(benchmark REQUIRED)
  get_property(libs GLOBAL PROPERTY MIRTHLY_LIBRARIES)
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE ${libs} benchmark::benchmark benchmark::benchmark_main)
endfunction()
