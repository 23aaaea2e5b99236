# Sources are picked up by folder, so adding a file to a module needs no build edit.
function(corvane_sources out)
  set(all)
  foreach(dir IN LISTS ARGN)
    file(GLOB found CONFIGURE_DEPENDS
         ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.h)
    list(APPEND all ${found})
  endforeach()
  set(${out} ${all} PARENT_SCOPE)
endfunction()

# One test binary per folder of tests/, registered with CTest test by test.
function(corvane_test_binary name dir)
  cmake_parse_arguments(T "" "SUPPORT" "LIBS;LABELS;EMULATOR" ${ARGN})
  # The shared fakes of the core by default; lower layers take the network-level ones.
  if(NOT T_SUPPORT)
    set(T_SUPPORT corvane_test_support)
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${T_LIBS} ${T_SUPPORT} GTest::gmock)
  corvane_test_code(${name})
  # A wrapper (EMULATOR) that ctest runs the binary through, for listing and for each test.
  if(T_EMULATOR)
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${T_EMULATOR}")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "${T_LABELS}")
endfunction()

# Qt and test-framework headers dominate compile time; each target parses them once.
function(corvane_precompile target)
  target_precompile_headers(${target} PRIVATE
    <QByteArray> <QList> <QString> <QStringList> <array> <functional> <memory> <vector> ${ARGN})
endfunction()

# What every test binary shares, so that they compile fast:
# - a unity build (below);
# - one precompiled header with Qt and the test framework, made once by corvane_test_pch
#   (tests/CMakeLists.txt) and reused by every binary (CMake passes -Winvalid-pch, so a
#   header that no longer fits fails the build instead of silently parsing everything again);
# - no optimisation: test code compiles in about half the time, while the code under test,
#   and the support library the benchmarks link too, keep the build's own flags.
function(corvane_test_code target)
  if(target STREQUAL corvane_test_pch)
    corvane_precompile(${target} <gtest/gtest.h> <gmock/gmock.h>)
  else()
    target_precompile_headers(${target} REUSE_FROM corvane_test_pch)
    # A folder's test files share most of their headers and templates (the core fixture, the
    # test framework's matchers): compiled eight to a unit, they take a fraction of the time.
    set_target_properties(${target} PROPERTIES UNITY_BUILD ${CORVANE_UNITY_TESTS} UNITY_BUILD_BATCH_SIZE 8)
  endif()
  target_compile_options(${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-O0>)
endfunction()
