# Every library of the system is built once plainly and, for the test suite, once per sanitizer:
# "_asan" (AddressSanitizer with UndefinedBehaviorSanitizer) and "_tsan" (ThreadSanitizer).
# A test binary links the variant of the libraries that matches its own. The sanitizer variants of
# a library are outside the default build: they are built when a test binary of that variant links
# them, so the ThreadSanitizer build holds only what the threaded suites reach (see hm_test).

set(HM_WARNINGS -Wall -Wextra -Wpedantic)
# A sanitizer's report prints file and line of each frame, which line tables alone give; full
# debugging information would triple the objects and their links. -g here for a debugger.
set(HM_SANITIZER_DEBUG_INFO -g1 CACHE STRING "Debugging information of the sanitizer builds")
# The sanitizer builds are optimised as the sanitizers' own guides advise (-O1): their checks stay
# whole, the suites run about as fast, and the instrumented code compiles in about two thirds of
# the time -O2 takes (the largest share of a first `make test`). It follows the build type's flags,
# so it is the one that counts.
set(HM_SANITIZER_OPTIMIZATION -O1 CACHE STRING "Optimisation of the sanitizer builds")
set(HM_FLAGS_asan -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined
    ${HM_SANITIZER_OPTIMIZATION} ${HM_SANITIZER_DEBUG_INFO})
set(HM_FLAGS_tsan -fsanitize=thread -fno-omit-frame-pointer -Wno-tsan ${HM_SANITIZER_OPTIMIZATION}
    ${HM_SANITIZER_DEBUG_INFO})

# Precompiled headers: the standard library and nlohmann-json (and GoogleTest for the suites) are
# parsed once per variant instead of once per file, which is most of a small file's compile time.
# Every library and test of a variant reuses one precompiled header, so they must agree on every
# flag that reaches it: the runtime's and SDL's flags define _REENTRANT for their users, so it is
# defined for all.
option(HM_PRECOMPILED_HEADERS "Precompile the heavy common headers once per build variant" ON)
add_compile_definitions(_REENTRANT)
set(HM_PCH_HEADERS <algorithm> <atomic> <chrono> <cstdint> <filesystem> <functional> <map> <memory>
    <mutex> <optional> <stdexcept> <string> <string_view> <thread> <vector> <nlohmann/json.hpp>)
set(HM_TEST_PCH_HEADERS ${HM_PCH_HEADERS} <gtest/gtest.h> <gmock/gmock.h>)

# hm_use_precompiled(<target> <variant> [TEST]): <target> reuses its variant's precompiled
# header, made once by a target of its own.
function(hm_use_precompiled target variant)
  if(NOT HM_PRECOMPILED_HEADERS)
    return()
  endif()
  cmake_parse_arguments(A "TEST" "" "" ${ARGN})
  set(owner hm_pch)
  set(headers ${HM_PCH_HEADERS})
  if(A_TEST)
    set(owner hm_test_pch)
    set(headers ${HM_TEST_PCH_HEADERS})
  endif()
  if(variant)
    set(owner ${owner}_${variant})
  endif()
  if(NOT TARGET ${owner})
    add_library(${owner} OBJECT EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/cmake/precompiled.cpp)
    target_link_libraries(${owner} PRIVATE nlohmann_json::nlohmann_json)
    if(A_TEST)
      target_link_libraries(${owner} PRIVATE GTest::gtest GTest::gmock)
    endif()
    target_precompile_headers(${owner} PRIVATE ${headers})
    _hm_apply_variant(${owner} "${variant}")
  endif()
  target_precompile_headers(${target} REUSE_FROM ${owner})
endfunction()

set(HM_VARIANTS "")
if(HM_SANITIZER_TESTS)
  set(HM_VARIANTS asan tsan)
endif()

function(_hm_apply_variant target variant)
  target_compile_options(${target} PRIVATE ${HM_WARNINGS})
  if(variant)
    target_compile_options(${target} PRIVATE ${HM_FLAGS_${variant}})
    target_link_options(${target} PUBLIC ${HM_FLAGS_${variant}})
  endif()
endfunction()

# hm_library(<name> SOURCES ... [PUBLIC_DEPS ...] [VARIANTS])
# Defines <name> and, with VARIANTS, <name>_asan and <name>_tsan. PUBLIC_DEPS that are our own
# libraries (prefix hm_) follow the variant; outside libraries are linked as they are.
function(hm_library name)
  cmake_parse_arguments(A "" "" "SOURCES;PUBLIC_DEPS" ${ARGN})
  foreach(variant "" ${HM_VARIANTS})
    set(suffix "")
    if(variant)
      set(suffix "_${variant}")
    endif()
    set(t ${name}${suffix})
    if(variant)
      add_library(${t} STATIC EXCLUDE_FROM_ALL ${A_SOURCES})
    else()
      add_library(${t} STATIC ${A_SOURCES})
    endif()
    target_include_directories(${t} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    foreach(dep ${A_PUBLIC_DEPS})
      if(dep MATCHES "^hm_")
        target_link_libraries(${t} PUBLIC ${dep}${suffix})
      else()
        target_link_libraries(${t} PUBLIC ${dep})
      endif()
    endforeach()
    _hm_apply_variant(${t} "${variant}")
    hm_use_precompiled(${t} "${variant}")
  endforeach()
endfunction()

# hm_test(<name> SOURCES ... DEPS ... [THREADED])
# A GoogleTest binary run by CTest, plus its AddressSanitizer twin; THREADED suites also get a
# ThreadSanitizer twin. CTest labels: plain, asan, tsan.
# THREADED marks the suites whose code under test runs threads of its own and shares data with
# them: the transfers (the transfer manager's writer thread), the thread pool, the stored
# preferences and the event hubs used from any thread, messages to nodes from other threads
# (platform_threaded_tests), the network dispatcher and the session (worker front and the
# connection's I/O thread), the Pomelo client's read loop and heartbeat, and the simulated channel,
# which answers from a thread of its own. The script host's watchdog thread is left out: its
# suites run the Mono runtime, whose collector and threads ThreadSanitizer cannot follow. Only those suites and the libraries they link are built
# under ThreadSanitizer; a suite on one thread would only repeat its AddressSanitizer run there.
function(hm_test name)
  cmake_parse_arguments(A "THREADED" "" "SOURCES;DEPS" ${ARGN})
  set(variants "")
  foreach(v ${HM_VARIANTS})
    if(v STREQUAL "tsan" AND NOT A_THREADED)
      continue()
    endif()
    list(APPEND variants ${v})
  endforeach()
  foreach(variant "" ${variants})
    set(suffix "")
    set(label plain)
    if(variant)
      set(suffix "_${variant}")
      set(label ${variant})
    endif()
    set(t ${name}${suffix})
    add_executable(${t} ${A_SOURCES})
    if(variant STREQUAL "tsan")
      target_sources(${t} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/tsan_suppressions.cpp)
    endif()
    foreach(dep ${A_DEPS})
      if(dep MATCHES "^hm_")
        target_link_libraries(${t} PRIVATE ${dep}${suffix})
      else()
        target_link_libraries(${t} PRIVATE ${dep})
      endif()
    endforeach()
    # OpenSSL directly: the test support makes certificates and signs update trees (the client
    # itself loads libcrypto on first use).
    target_link_libraries(${t} PRIVATE GTest::gtest GTest::gmock GTest::gtest_main OpenSSL::Crypto)
    target_compile_definitions(${t} PRIVATE HM_SOURCE_DIR="${CMAKE_SOURCE_DIR}" HM_EXAMPLE_SERVER_DIR="${HM_EXAMPLE_SERVER_DIR}")
    add_dependencies(${t} example_server)
    target_include_directories(${t} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    _hm_apply_variant(${t} "${variant}")
    hm_use_precompiled(${t} "${variant}" TEST)
    gtest_discover_tests(${t} TEST_PREFIX "${label}:" DISCOVERY_TIMEOUT 60
                         PROPERTIES LABELS ${label}
                         ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp")
  endforeach()
endfunction()
