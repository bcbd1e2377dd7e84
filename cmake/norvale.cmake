# Helpers shared by every folder of the build.

# nv_test(NAME LABEL SOURCES... [LIBS libs...])
# One GoogleTest program registered with CTest under a label (unit, integration or gui).
function(nv_test name label)
  if(NOT NV_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "" "LIBS" ${ARGN})
  add_executable(${name} ${T_UNPARSED_ARGUMENTS})
  # Every test program links the platform's test library (the test entry
  # points a shipped program must not reach).
  target_link_libraries(${name} PRIVATE ${T_LIBS} nvplatform_testing GTest::gtest GTest::gtest_main GTest::gmock)
  add_test(NAME ${name} COMMAND ${name})
  nv_test_state(${name} ${name} ${label})
endfunction()

# nv_test_state(TEST STATE LABEL): each test gets its own registry database and
# session directory, named STATE, so tests never touch the user's own and never
# see each other's.
function(nv_test_state test state label)
  set_tests_properties(${test} PROPERTIES LABELS ${label} ENVIRONMENT
    "NORVALE_REGISTRY=${CMAKE_BINARY_DIR}/test-state/${state}/registry.db;NORVALE_SESSION=${CMAKE_BINARY_DIR}/test-state/${state}/session;XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-state/${state}/config")
endfunction()

# nv_test_cases(NAME LABEL TIMEOUT FILTER CASE...): runs the test program NAME
# once per case, side by side: NAME itself for the first case, NAME_CASE for
# each other, each with its own state. FILTER is the gtest filter with @ where
# the case goes.
function(nv_test_cases name label timeout filter first)
  string(REPLACE "@" "${first}" f "${filter}")
  set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT "GTEST_FILTER=${f}")
  set_tests_properties(${name} PROPERTIES TIMEOUT ${timeout})
  foreach(case ${ARGN})
    set(t ${name}_${case})
    string(REPLACE "@" "${case}" f "${filter}")
    add_test(NAME ${t} COMMAND ${name} --gtest_filter=${f})
    nv_test_state(${t} ${t} ${label})
    set_tests_properties(${t} PROPERTIES TIMEOUT ${timeout})
  endforeach()
endfunction()

# nv_bench(NAME SOURCES... [LIBS libs...]): a Google Benchmark program under bench/.
function(nv_bench name)
  if(NOT NV_BENCH)
    return()
  endif()
  cmake_parse_arguments(B "" "" "LIBS" ${ARGN})
  add_executable(${name} ${B_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${B_LIBS} nvplatform_testing benchmark::benchmark benchmark::benchmark_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# nv_add_subdirs(): adds every direct subfolder that has a CMakeLists.txt, so
# new folders join the build without editing a shared list.
function(nv_add_subdirs)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
