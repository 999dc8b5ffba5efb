include(GoogleTest)

# zk_library(<target> SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# A shared library with hidden symbols; <TARGET>_BUILD is defined while it is
# compiled so its export header can tell.
function(zk_library target)
  cmake_parse_arguments(A "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS;INCLUDE" ${ARGN})
  add_library(${target} SHARED ${A_SOURCES})
  string(TOUPPER ${target} up)
  target_compile_definitions(${target} PRIVATE ${up}_BUILD)
  if(A_INCLUDE)
    target_include_directories(${target} PUBLIC ${A_INCLUDE})
  else()
    target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
  endif()
  target_link_libraries(${target} PUBLIC ${A_PUBLIC_LIBS} PRIVATE ${A_PRIVATE_LIBS})
  set_target_properties(${target} PROPERTIES
    LINK_FLAGS "${ZK_LIBRARY_LINK_FLAGS}"
    BUILD_RPATH "$ORIGIN")
endfunction()

# zk_tests(<name> SOURCES ... LIBS ... [LABELS ...]): one GoogleTest
# executable, tests discovered into CTest.
# LOCK names a resource the tests share with other tests (ctest runs no two
# tests holding the same lock at once).
function(zk_tests name)
  cmake_parse_arguments(A "" "LOCK" "SOURCES;LIBS;LABELS" ${ARGN})
  set(lock)
  if(A_LOCK)
    set(lock RESOURCE_LOCK ${A_LOCK})
  endif()
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  # Test bodies only drive the libraries, which keep their own optimisation;
  # unoptimised and without debug info they compile about three times faster.
  if(ZK_FAST_TESTS)
    target_compile_options(${name} PRIVATE -O0 -g0)
  endif()
  # Helpers every library's tests share (checker runner, loopback server).
  if(TARGET zk_test_support)
    target_link_libraries(${name} PRIVATE zk_test_support)
  endif()
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    BUILD_RPATH "${ZK_STAGE_DIR}/bin")
  if(A_LABELS)
    gtest_discover_tests(${name}
      WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
      DISCOVERY_MODE PRE_TEST
      PROPERTIES LABELS "${A_LABELS}" ENVIRONMENT "ZK_TEST_SOURCE_DIR=${CMAKE_SOURCE_DIR}" ${lock})
  else()
    gtest_discover_tests(${name}
      WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
      DISCOVERY_MODE PRE_TEST
      PROPERTIES ENVIRONMENT "ZK_TEST_SOURCE_DIR=${CMAKE_SOURCE_DIR}" ${lock})
  endif()
endfunction()

# zk_test_plugin(<name> SOURCES ... LIBS ... [DEFINES ...]): a module the
# tests load into the CAD host, put beside the other test plug-ins.
function(zk_test_plugin name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS;DEFINES" ${ARGN})
  add_library(${name} MODULE ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  if(A_DEFINES)
    target_compile_definitions(${name} PRIVATE ${A_DEFINES})
  endif()
  set_target_properties(${name} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/plugins
    BUILD_RPATH "${ZK_STAGE_DIR}/bin")
endfunction()

# zk_bench(<name> SOURCES ... LIBS ...): a Google Benchmark program (built,
# not run by the tests).
function(zk_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT ZK_BUILD_BENCH)
    return()
  endif()
  find_package(benchmark REQUIRED)
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} benchmark::benchmark)
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench
    BUILD_RPATH "${ZK_STAGE_DIR}/bin")
endfunction()

# zk_asan_tests(<name> SOURCES tests... INSTRUMENT sources... [DEFINES ...]
#               [INCLUDES ...] [LIBS ...]): a GoogleTest executable labelled
# "asan" whose tests and the library sources under test are compiled with
# AddressSanitizer. Those sources are built a second time only for this, so
# they are compiled cheaply: lightly optimised and with line tables only,
# which is all a report needs (less than half the compile time).
function(zk_asan_tests name)
  cmake_parse_arguments(A "" "" "SOURCES;INSTRUMENT;DEFINES;INCLUDES;LIBS" ${ARGN})
  # Leaks are checked too (AddressSanitizer's default).
  zk_tests(${name} SOURCES ${A_SOURCES} ${A_INSTRUMENT} LIBS ${A_LIBS} LABELS asan)
  target_include_directories(${name} PRIVATE ${A_INCLUDES})
  target_compile_definitions(${name} PRIVATE ${A_DEFINES})
  target_compile_options(${name} PRIVATE -fsanitize=address -fno-omit-frame-pointer -O1 -g1)
  target_link_options(${name} PRIVATE -fsanitize=address)
endfunction()
