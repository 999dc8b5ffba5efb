# Registers a GoogleTest program's tests with CTest one test suite at a time:
# each suite runs in one process (--gtest_filter=Suite.*) instead of one
# process per test, which spares a program start per test (tests marked
# DISABLED_ stay off, as GoogleTest has them). Suites named in
# ISOLATED still get one process per test, under their own "Suite.Test" names.
# Suites named in LONG get LONG_TIMEOUT seconds instead of the run's limit.
# LOCKS <Suite>=<lock> adds a resource lock to that suite alone (beside the
# program's own RESOURCE_LOCK, if it has one).
# Included by the file zk_tests writes when ctest starts (the program lists
# its tests then, after it has been built).

# ctest reads this without the project's policies.
cmake_minimum_required(VERSION 3.25)

# Quotes one argument for the generated script.
function(_zk_suite_arg out value)
  if(value MATCHES "[^-./:a-zA-Z0-9_=]")
    set(${out} "[==[${value}]==]" PARENT_SCOPE)
  else()
    set(${out} "${value}" PARENT_SCOPE)
  endif()
endfunction()

# Appends add_test(<name> <exe> <filter>) and its properties to `script`.
function(_zk_suite_add name filter skip long lock)
  _zk_suite_arg(q_name "${name}")
  _zk_suite_arg(q_exe "${A_EXECUTABLE}")
  if(A_LAUNCHER)
    _zk_suite_arg(q_launcher "${A_LAUNCHER}")
    set(q_exe "${q_launcher} ${q_exe}")
  endif()
  _zk_suite_arg(q_filter "--gtest_filter=${filter}")
  _zk_suite_arg(q_dir "${A_WORKING_DIR}")
  _zk_suite_arg(q_skip "${skip}")
  string(APPEND script "add_test(${q_name} ${q_exe} ${q_filter})\n")
  string(APPEND script "set_tests_properties(${q_name} PROPERTIES WORKING_DIRECTORY ${q_dir} SKIP_REGULAR_EXPRESSION ${q_skip}")
  set(locks ${program_lock} ${lock})
  set(after_lock OFF)
  foreach(p IN LISTS A_PROPERTIES)
    if(after_lock)
      set(after_lock OFF)
      continue()
    elseif(p STREQUAL "RESOURCE_LOCK")
      set(after_lock ON)
      continue()
    endif()
    _zk_suite_arg(q "${p}")
    string(APPEND script " ${q}")
  endforeach()
  if(locks)
    _zk_suite_arg(q "${locks}")
    string(APPEND script " RESOURCE_LOCK ${q}")
  endif()
  if(long)
    string(APPEND script " TIMEOUT ${A_LONG_TIMEOUT}")
  endif()
  string(APPEND script ")\n")
  set(script "${script}" PARENT_SCOPE)
endfunction()

function(zk_discover_suites)
  cmake_parse_arguments(A "" "EXECUTABLE;WORKING_DIR;PROGRAM;CTEST_FILE;TIMEOUT;LAUNCHER;LONG_TIMEOUT" "PROPERTIES;ISOLATED;LONG;LOCKS" ${ARGN})
  # the program's own lock, kept beside a suite's
  set(program_lock)
  list(FIND A_PROPERTIES RESOURCE_LOCK at)
  if(at GREATER -1)
    math(EXPR at "${at} + 1")
    list(GET A_PROPERTIES ${at} program_lock)
  endif()
  execute_process(COMMAND ${A_LAUNCHER} "${A_EXECUTABLE}" --gtest_list_tests
    WORKING_DIRECTORY "${A_WORKING_DIR}"
    TIMEOUT ${A_TIMEOUT}
    OUTPUT_VARIABLE output
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${A_EXECUTABLE} failed (${result}):\n${output}")
  endif()
  # One test ran and was skipped: the whole output says so. A suite counts
  # as skipped only when none of its tests passed or failed.
  set(skip_one "\\[  SKIPPED \\]")
  set(skip_all "\\[  PASSED  \\] 0 tests\\.\n\\[  SKIPPED \\] [0-9]+ tests?, listed below:\n(\\[  SKIPPED \\] [^\n]*\n?)*$")
  # Brackets and semicolons would split the list of lines wrongly.
  string(REPLACE ";" "<zk-semicolon>" output "${output}")
  string(REPLACE "[" "<zk-open>" output "${output}")
  string(REPLACE "]" "<zk-close>" output "${output}")
  string(REPLACE "\n" ";" lines "${output}")
  set(script "")
  set(suite "")
  foreach(line IN LISTS lines)
    string(REPLACE "<zk-semicolon>" ";" line "${line}")
    string(REPLACE "<zk-open>" "[" line "${line}")
    string(REPLACE "<zk-close>" "]" line "${line}")
    if(line STREQUAL "" OR line MATCHES "^Running main\\(\\)")
      continue()
    endif()
    if(NOT line MATCHES "^  ")
      # "Suite." or "Prefix/Suite/0.  # TypeParam = ..."
      string(REGEX REPLACE "\\.( *#.*)?$" "" suite "${line}")
      set(long OFF)
      if(suite IN_LIST A_LONG)
        set(long ON)
      endif()
      set(lock)
      foreach(l IN LISTS A_LOCKS)
        if(l MATCHES "^${suite}=(.+)$")
          set(lock ${CMAKE_MATCH_1})
        endif()
      endforeach()
      if(NOT suite IN_LIST A_ISOLATED)
        _zk_suite_add("${A_PROGRAM}:${suite}" "${suite}.*" "${skip_all}" ${long} "${lock}")
      endif()
    elseif(suite IN_LIST A_ISOLATED)
      string(STRIP "${line}" test)
      string(REGEX REPLACE " +#.*" "" test "${test}")
      _zk_suite_add("${suite}.${test}" "${suite}.${test}" "${skip_one}" ${long} "${lock}")
    endif()
  endforeach()
  file(WRITE "${A_CTEST_FILE}" "${script}")
endfunction()
