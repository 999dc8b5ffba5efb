include(GoogleTest)
set(ZK_SUITE_DISCOVERY ${CMAKE_CURRENT_LIST_DIR}/SuiteDiscovery.cmake)
# Every test program runs through it: a runtime folder and registry store of
# its own for each process (see the script).
set(ZK_TEST_LAUNCHER ${CMAKE_CURRENT_LIST_DIR}/test-env.sh)
# The time limit of the suites a test program names LONG (see zk_tests).
set(ZK_LONG_TEST_TIMEOUT 3600)

# zk_stage(<target> [HOST]): puts a library or program into the release
# module folder (${ZK_MODULE_DIR}) or, with HOST, beside cadhost
# (${ZK_HOST_DIR}); its run path finds its own folder and the other one.
function(zk_stage target)
  if("HOST" IN_LIST ARGN)
    set(dir ${ZK_HOST_DIR})
    set(other ${ZK_MODULE_DIR})
  else()
    set(dir ${ZK_MODULE_DIR})
    set(other ${ZK_HOST_DIR})
  endif()
  file(RELATIVE_PATH rel ${dir} ${other})
  set_target_properties(${target} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${dir}
    RUNTIME_OUTPUT_DIRECTORY ${dir}
    BUILD_RPATH "$ORIGIN;$ORIGIN/${rel}")
endfunction()

# zk_plugin(<target>): a plug-in library staged under its AutoCAD name
# "<target>.arx". Its SONAME stays lib<target>.so, and a link of that name
# beside it lets programs and plug-ins that link it start without the host;
# a process that opened "<target>.arx" first has that dependency met by the
# same copy.
function(zk_plugin target)
  set_target_properties(${target} PROPERTIES PREFIX "" SUFFIX ".arx" NO_SONAME ON)
  target_link_options(${target} PRIVATE "LINKER:-soname,lib${target}.so")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E create_symlink $<TARGET_FILE_NAME:${target}>
            $<TARGET_FILE_DIR:${target}>/lib${target}.so
    VERBATIM)
endfunction()

# zk_library(<target> SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...] [HOST])
# A shared library with hidden symbols; <TARGET>_BUILD is defined while it is
# compiled so its export header can tell. Staged by zk_stage: HOST for the
# platform libraries standing for the CAD program and the system.
function(zk_library target)
  cmake_parse_arguments(A "HOST" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS;INCLUDE" ${ARGN})
  add_library(${target} SHARED ${A_SOURCES})
  string(TOUPPER ${target} up)
  target_compile_definitions(${target} PRIVATE ${up}_BUILD)
  if(A_INCLUDE)
    target_include_directories(${target} PUBLIC ${A_INCLUDE})
  else()
    target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
  endif()
  target_link_libraries(${target} PUBLIC ${A_PUBLIC_LIBS} PRIVATE ${A_PRIVATE_LIBS})
  set_target_properties(${target} PROPERTIES LINK_FLAGS "${ZK_LIBRARY_LINK_FLAGS}")
  if(A_HOST)
    zk_stage(${target} HOST)
  else()
    zk_stage(${target})
  endif()
endfunction()

# A program that may show windows: the window layer's desktop module, which
# the layer opens at run time (nothing links it), is built with it.
function(_zk_with_desktop target)
  if(TARGET mfc_desktop)
    add_dependencies(${target} mfc_desktop)
  endif()
endfunction()

# What every test program is compiled with.
function(_zk_test_options name)
  # Test bodies only drive the libraries, which keep their own optimisation;
  # unoptimised and without debug info they compile about three times faster.
  if(ZK_FAST_TESTS)
    target_compile_options(${name} PRIVATE -O0 -g0)
  endif()
endfunction()

# The test program whose precompiled GoogleTest header the others reuse:
# built with their options, so the compiler accepts it for all of them.
function(_zk_test_pch_donor)
  if(TARGET zk_test_pch)
    return()
  endif()
  set(src ${CMAKE_BINARY_DIR}/zk_test_pch.cpp)
  file(CONFIGURE OUTPUT ${src} CONTENT "// Owns the test programs' precompiled header.\n")
  add_executable(zk_test_pch ${src})
  target_link_libraries(zk_test_pch PRIVATE GTest::gtest GTest::gtest_main)
  _zk_test_options(zk_test_pch)
  target_precompile_headers(zk_test_pch PRIVATE <gtest/gtest.h>)
  set_target_properties(zk_test_pch PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/pch)
endfunction()

# Registers the tests of program <name> one suite at a time (SuiteDiscovery):
# ctest lists them from the program when it starts, as gtest_discover_tests'
# PRE_TEST mode does.
function(_zk_discover_suites name isolated long locks)
  set(base "${CMAKE_CURRENT_BINARY_DIR}/${name}_suites")
  set(include_file "${base}_include.cmake")
  set(tests_file "${base}_tests.cmake")
  set(props)
  foreach(p IN LISTS ARGN)
    string(APPEND props " [==[${p}]==]")
  endforeach()
  string(CONCAT content
    "if(EXISTS \"$<TARGET_FILE:${name}>\")\n"
    "  if(NOT EXISTS \"${tests_file}\" OR\n"
    "     NOT \"${tests_file}\" IS_NEWER_THAN \"$<TARGET_FILE:${name}>\" OR\n"
    "     NOT \"${tests_file}\" IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\")\n"
    "    include(\"${ZK_SUITE_DISCOVERY}\")\n"
    "    zk_discover_suites(EXECUTABLE [==[$<TARGET_FILE:${name}>]==]\n"
    "      WORKING_DIR [==[${CMAKE_CURRENT_SOURCE_DIR}]==] PROGRAM ${name}\n"
    "      CTEST_FILE [==[${tests_file}]==] TIMEOUT 60\n"
    "      LAUNCHER [==[${ZK_TEST_LAUNCHER}]==]\n"
    "      ISOLATED ${isolated}\n"
    "      LONG ${long} LONG_TIMEOUT ${ZK_LONG_TEST_TIMEOUT}\n"
    "      LOCKS ${locks}\n"
    "      PROPERTIES${props})\n"
    "  endif()\n"
    "  include(\"${tests_file}\")\n"
    "else()\n"
    "  add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)\n"
    "endif()\n")
  file(GENERATE OUTPUT "${include_file}" CONTENT "${content}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

# zk_resident(<target>): a library that stays loaded once it is loaded (it
# holds, or is held by, the interpreter's libraries, which never unload). Its
# own functions bind within it: taking a template copy from a module loaded
# before it would keep that module mapped after the module is unloaded.
function(zk_resident target)
  target_link_options(${target} PRIVATE -Wl,-Bsymbolic-functions)
endfunction()

# zk_tests(<name> SOURCES ... LIBS ... [LABELS ...]): one GoogleTest
# executable, tests discovered into CTest, one CTest test per test suite
# ("<name>:<Suite>"). PER_TEST gives every test its own process ("Suite.Test"),
# for programs whose tests need a fresh one; ISOLATED <suites> does so for
# those suites only. UNITY compiles the test files in batches (their names
# must not clash across files); UNITY_FIRST <header> is included at the top
# of each batch, for headers whose macros would break another one included
# after them (the ads headers' X, Y and Z and the window layer's).
# LOCK names a resource the tests share with other tests (ctest runs no two
# tests holding the same lock at once); LOCKS <Suite>=<lock> ... gives one
# to those suites alone. LONG names suites whose work takes
# minutes even on a quiet machine: they get ZK_LONG_TEST_TIMEOUT seconds, so
# that a loaded machine (two runs of the suite at once) does not stop them.
function(zk_tests name)
  cmake_parse_arguments(A "NO_PCH;PER_TEST;UNITY" "LOCK;UNITY_FIRST" "SOURCES;LIBS;LABELS;ISOLATED;LONG;LOCKS" ${ARGN})
  set(lock)
  if(A_LOCK)
    set(lock RESOURCE_LOCK ${A_LOCK})
  endif()
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  _zk_with_desktop(${name})
  _zk_test_options(${name})
  # GoogleTest's headers are most of a test file's parse time; compiled once
  # they cost one file's worth instead of every file's. GCC takes one
  # precompiled header for every test program (their options are the same,
  # and it checks that nothing the header uses is defined otherwise); clang
  # refuses one made with other macros, so there each program makes its own.
  if(ZK_TEST_PCH AND NOT A_NO_PCH)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      _zk_test_pch_donor()
      target_precompile_headers(${name} REUSE_FROM zk_test_pch)
    else()
      target_precompile_headers(${name} PRIVATE <gtest/gtest.h>)
    endif()
  endif()
  # Test files are compiled in batches, one source including several: the
  # precompiled header and GoogleTest's templates are then loaded once per
  # batch instead of once per file. Each file's own name stays in its
  # messages (__FILE__ is the included file). GCC takes an included file
  # for a header and would warn about every fixture in an anonymous namespace.
  if(ZK_TEST_UNITY AND A_UNITY)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH
      UNITY_BUILD_BATCH_SIZE ${ZK_TEST_UNITY_BATCH})
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
    endif()
    if(A_UNITY_FIRST)
      set_target_properties(${name} PROPERTIES UNITY_BUILD_CODE_BEFORE_INCLUDE "#include <${A_UNITY_FIRST}>")
    endif()
  endif()
  # Helpers every library's tests share (checker runner, loopback server).
  if(TARGET zk_test_support)
    target_link_libraries(${name} PRIVATE zk_test_support)
  endif()
  if(TARGET zk_test_env)
    target_sources(${name} PRIVATE $<TARGET_OBJECTS:zk_test_env>)
  endif()
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    BUILD_RPATH "${ZK_BUILD_RPATH}")
  set(props ENVIRONMENT "ZK_TEST_SOURCE_DIR=${CMAKE_SOURCE_DIR}" FIXTURES_REQUIRED zk_stage ${lock})
  if(A_LABELS)
    list(PREPEND props LABELS "${A_LABELS}")
  endif()
  if(A_PER_TEST OR NOT ZK_TEST_SUITES)
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR ${ZK_TEST_LAUNCHER})
    gtest_discover_tests(${name}
      WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      PROPERTIES ${props})
  else()
    _zk_discover_suites(${name} "${A_ISOLATED}" "${A_LONG}" "${A_LOCKS}" ${props})
  endif()
endfunction()

# zk_test_plugin(<name> SOURCES ... LIBS ... [DEFINES ...]): a module the
# tests load into the CAD host, put beside the other test plug-ins.
function(zk_test_plugin name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS;DEFINES" ${ARGN})
  add_library(${name} MODULE ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  if(TARGET zk_test_support)
    target_link_libraries(${name} PRIVATE zk_test_support)
  endif()
  if(A_DEFINES)
    target_compile_definitions(${name} PRIVATE ${A_DEFINES})
  endif()
  set_target_properties(${name} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/plugins
    BUILD_RPATH "${ZK_BUILD_RPATH}")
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
  _zk_with_desktop(${name})
  # the tests' helpers for the servers and folders a benchmark starts too
  if(TARGET zk_test_support)
    target_link_libraries(${name} PRIVATE zk_test_support)
  endif()
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench
    BUILD_RPATH "${ZK_BUILD_RPATH}")
endfunction()

# zk_asan_tests(<name> SOURCES tests... INSTRUMENT sources... [DEFINES ...]
#               [INCLUDES ...] [LIBS ...]): a GoogleTest executable labelled
# "asan" whose tests and the library sources under test are compiled with
# AddressSanitizer. Those sources are built a second time only for this, so
# they are compiled cheaply: unoptimised and with line tables only, which is
# all a report needs (a quarter less compile time than -O1, and the short
# tests run no slower).
function(zk_asan_tests name)
  cmake_parse_arguments(A "" "" "SOURCES;INSTRUMENT;DEFINES;INCLUDES;LIBS;LONG" ${ARGN})
  # Leaks are checked too (AddressSanitizer's default).
  # No precompiled header: the library sources built here must not see
  # GoogleTest's macros.
  zk_tests(${name} NO_PCH SOURCES ${A_SOURCES} ${A_INSTRUMENT} LIBS ${A_LIBS} LABELS asan LONG ${A_LONG})
  target_include_directories(${name} PRIVATE ${A_INCLUDES})
  target_compile_definitions(${name} PRIVATE ${A_DEFINES})
  target_compile_options(${name} PRIVATE -fsanitize=address -fno-omit-frame-pointer -O0 -g1)
  target_link_options(${name} PRIVATE -fsanitize=address)
endfunction()
