# Resources of a program or shared object.
#
# nv_resources(TARGET SCRIPT [INCLUDES dir...] [HEADERS file...] [DEFINES NAME[=VALUE]...])
#
# Compiles the resource script with nvrc while the build runs and adds the
# generated source, which carries the table and registers it with the
# platform when the module loads, to TARGET. Scripts find <winres.h> and
# <win/styles.h> by themselves; INCLUDES adds folders for their #include
# lines (the script's own folder is searched first anyway). Headers,
# pictures and data files the script reads are tracked by nvrc's dependency
# file; HEADERS lists further files whose change must recompile the script.
# A static library passes the table on to the programs and shared objects
# that link it.
include_guard(GLOBAL)

function(nv_resources target script)
  cmake_parse_arguments(R "" "" "INCLUDES;HEADERS;DEFINES" ${ARGN})
  get_filename_component(script_abs ${script} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  get_filename_component(script_name ${script} NAME_WE)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/nvrc/${target}_${script_name}.cpp)
  get_filename_component(root ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/.. ABSOLUTE)
  set(args)
  foreach(dir ${R_INCLUDES})
    get_filename_component(dir_abs ${dir} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND args -I ${dir_abs})
  endforeach()
  list(APPEND args -I ${root}/platform/tools/rc/include -I ${root}/platform/core/include)
  foreach(def ${R_DEFINES})
    list(APPEND args -D ${def})
  endforeach()
  set(headers)
  foreach(h ${R_HEADERS})
    get_filename_component(h_abs ${h} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND headers ${h_abs})
  endforeach()
  add_custom_command(
    OUTPUT ${out}
    COMMAND nvrc ${args} -o ${out} -d ${out}.d ${script_abs}
    DEPENDS nvrc ${script_abs} ${headers}
    DEPFILE ${out}.d
    COMMENT "Compiling resources ${script}"
    VERBATIM)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "STATIC_LIBRARY")
    target_sources(${target} INTERFACE ${out})
  else()
    target_sources(${target} PRIVATE ${out})
  endif()
endfunction()
