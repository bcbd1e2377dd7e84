# Fuzz targets.
#
# nv_fuzz(NAME SOURCES... [LIBS libs...] [SEEDS dir])
# SOURCES define LLVMFuzzerTestOneInput, which checks a property of the code
# under test and aborts when it does not hold. The seed files live in
# data/fuzz/NAME beside the calling CMakeLists.txt unless SEEDS says otherwise.
#
# With NV_FUZZ (clang only) the target is a libFuzzer program NAME_fuzzer in
# <build>/fuzzers, and the whole tree is compiled with coverage instrumentation,
# so the fuzzer is guided by the libraries it calls, not only by its own entry.
# The target `fuzzers` builds all of them and nothing else.
# Without NV_FUZZ the same entry is linked with a replay main that feeds it each
# seed file, so every test build runs the seeds under its sanitizers.
# Either way CTest runs the seeds as NAME_seeds, with the leak-check
# suppressions of testing/fuzz/lsan.supp (the platform libraries' one-time
# allocations) that scripts/fuzz uses too.

option(NV_FUZZ "Build the libFuzzer targets (clang only)" OFF)

if(NV_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "NV_FUZZ needs clang: libFuzzer is part of it")
  endif()
  if(NOT NV_SANITIZE)
    message(FATAL_ERROR "NV_FUZZ runs under the sanitizers: set NV_SANITIZE too")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
  add_custom_target(fuzzers)
  # The fuzzers of targets that are gone leave the folder at the end of the
  # configure (scripts/fuzz runs what it finds there); the others stay, so a
  # configure that changes nothing relinks nothing.
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL nv_fuzz_remove_stale)
endif()

function(nv_fuzz_remove_stale)
  get_property(names GLOBAL PROPERTY NV_FUZZ_NAMES)
  file(GLOB present ${CMAKE_BINARY_DIR}/fuzzers/*)
  foreach(path IN LISTS present)
    get_filename_component(file ${path} NAME)
    string(REGEX REPLACE "_fuzzer(\\.seeds)?$" "" name "${file}")
    if(NOT name IN_LIST names)
      file(REMOVE_RECURSE ${path})
    endif()
  endforeach()
endfunction()

function(nv_fuzz name)
  cmake_parse_arguments(F "" "SEEDS" "LIBS" ${ARGN})
  if(NOT F_SEEDS)
    set(F_SEEDS ${CMAKE_CURRENT_SOURCE_DIR}/data/fuzz/${name})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/tests/data/fuzz/${name})
      set(F_SEEDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/data/fuzz/${name})
    endif()
  endif()
  if(NOT IS_DIRECTORY ${F_SEEDS})
    message(FATAL_ERROR "nv_fuzz(${name}): no seed folder ${F_SEEDS}")
  endif()
  if(NV_FUZZ)
    set(exe ${name}_fuzzer)
    add_executable(${exe} ${F_UNPARSED_ARGUMENTS})
    target_link_libraries(${exe} PRIVATE ${F_LIBS})
    target_link_options(${exe} PRIVATE -fsanitize=fuzzer)
    set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzzers)
    add_dependencies(fuzzers ${exe})
    set_property(GLOBAL APPEND PROPERTY NV_FUZZ_NAMES ${name})
    # scripts/fuzz finds each target's seeds here.
    file(WRITE ${CMAKE_BINARY_DIR}/fuzzers/${exe}.seeds "${F_SEEDS}\n")
    # -runs=0: run the seed corpus once and stop.
    set(command ${exe} -runs=0 ${F_SEEDS})
  elseif(NV_TESTS)
    set(exe ${name}_replay)
    add_executable(${exe} ${F_UNPARSED_ARGUMENTS} ${PROJECT_SOURCE_DIR}/testing/fuzz/replay_main.cpp)
    target_link_libraries(${exe} PRIVATE ${F_LIBS})
    set(command ${exe} ${F_SEEDS})
  else()
    return()
  endif()
  target_include_directories(${exe} PRIVATE ${PROJECT_SOURCE_DIR}/testing/fuzz)
  # The platform's test library, as every test program has it.
  target_link_libraries(${exe} PRIVATE nvplatform_testing)
  if(NV_TESTS)
    add_test(NAME ${name}_seeds COMMAND ${command})
    set_tests_properties(${name}_seeds PROPERTIES LABELS "unit;fuzz" ENVIRONMENT
      "NORVALE_REGISTRY=${CMAKE_BINARY_DIR}/test-state/${name}_seeds/registry.db;NORVALE_SESSION=${CMAKE_BINARY_DIR}/test-state/${name}_seeds/session;XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-state/${name}_seeds/config;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/testing/fuzz/lsan.supp:print_suppressions=0")
  endif()
endfunction()
