# The layer check of the platform and of the UI framework (cmake -P): every
# #include of a module's (an area's) src/ and include/ must name a header of
# the module itself, of a module it declares, an umbrella header whose
# families it all declares, or a header outside the layered library. The compiler already refuses what is not on a module's include path;
# this also catches a platform header that would resolve through a system path,
# a reach into another module's src/ by a relative path, and __has_include
# probes of headers the module did not declare, and a forward (or friend)
# declaration of a class that a module it does not declare defines: such a
# header names a higher layer's class without including it.
#
#   cmake -DLAYERS=<build>/platform-layers.txt [-DUMBRELLAS=<platform>/include] [-DWHAT=platform] -P check_layers.cmake

cmake_minimum_required(VERSION 3.20)

if(NOT LAYERS)
  message(FATAL_ERROR "usage: cmake -DLAYERS=file [-DUMBRELLAS=dir] [-DWHAT=name] -P check_layers.cmake")
endif()
if(NOT WHAT)
  set(WHAT platform)
endif()

file(STRINGS ${LAYERS} entries)
set(modules "")
foreach(entry IN LISTS entries)
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 name)
  list(GET fields 1 dir)
  list(LENGTH fields n)
  set(deps "")
  if(n GREATER 2)
    list(GET fields 2 deps)
    string(REPLACE "," ";" deps "${deps}")
  endif()
  list(APPEND modules ${name})
  set(dir_${name} ${dir})
  set(deps_${name} ${deps})
  # Which module owns each public header, and each header of its internal/
  # folder (the hooks it offers the platform's test library).
  foreach(sub include internal)
    file(GLOB_RECURSE headers RELATIVE ${dir}/${sub} ${dir}/${sub}/*)
    foreach(h IN LISTS headers)
      set("owner_${h}" ${name})
    endforeach()
  endforeach()
  # Which module defines each class of its public headers, so that a lower
  # module naming it (by a forward declaration) is caught as well.
  file(GLOB_RECURSE public ${dir}/include/*.h)
  foreach(h IN LISTS public)
    file(STRINGS ${h} lines REGEX "^(class|struct) [A-Za-z_][A-Za-z0-9_]*[^;]*$")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^(class|struct) ([A-Za-z_][A-Za-z0-9_]*).*$" "\\2" cls "${line}")
      set("defines_${cls}" ${name})
    endforeach()
  endforeach()
endforeach()

# The #include / __has_include targets of a file: "<name>" or "\"name\"".
function(included_headers file out)
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*(include|if|elif)")
  set(result "")
  foreach(line IN LISTS lines)
    string(REGEX MATCHALL "(__has_include[ \t]*\\([ \t]*)?[<\"][^>\"]+[>\"]" found "${line}")
    if(line MATCHES "^[ \t]*#[ \t]*include")
      list(APPEND result ${found})
    else()
      foreach(f IN LISTS found)
        if(f MATCHES "^__has_include")
          list(APPEND result ${f})
        endif()
      endforeach()
    endif()
  endforeach()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

# The modules an umbrella header names, through nested umbrellas.
set(umbrellas "")
if(UMBRELLAS)
  file(GLOB umbrellas RELATIVE ${UMBRELLAS} ${UMBRELLAS}/*.h)
endif()
function(umbrella_families umbrella out)
  included_headers(${UMBRELLAS}/${umbrella} incs)
  set(result "")
  foreach(inc IN LISTS incs)
    string(REGEX REPLACE "^.*[<\"]([^>\"]+)[>\"]$" "\\1" h "${inc}")
    if(DEFINED "owner_${h}")
      list(APPEND result ${owner_${h}})
    elseif(h IN_LIST umbrellas)
      umbrella_families(${h} nested)
      list(APPEND result ${nested})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES result)
  set(${out} "${result}" PARENT_SCOPE)
endfunction()
foreach(u IN LISTS umbrellas)
  umbrella_families(${u} fam)
  set("families_${u}" ${fam})
endforeach()

# Names of higher areas' classes that a few of the framework's headers still
# carry, as "file: class". They go with the moves in progress (the shell manager and the
# property sheet's category come down below the frames, the context menu
# reaches its popup menu through the area that owns it); an entry that no
# longer matches is reported too, so the list is emptied as they land.
set(still_named "")
if(WHAT STREQUAL "uikit")
  set(still_named
    "foundation/include/kitcontextmenulink.h: CKitPopupMenu"
    "frames/include/kitshellmanagerlink.h: CKitShellManager"
    "frames/include/kitworkspace.h: CKitShellManager"
    "controls/include/kitdialog.h: CKitPropSheetCategory")
endif()
set(still_named_seen "")

set(violations "")
foreach(m IN LISTS modules)
  set(allowed ${m} ${deps_${m}})
  file(GLOB_RECURSE files ${dir_${m}}/src/* ${dir_${m}}/include/* ${dir_${m}}/internal/*)
  foreach(file IN LISTS files)
    file(RELATIVE_PATH shown ${dir_${m}}/.. ${file})
    file(STRINGS ${file} declared REGEX "^[ \t]*(friend[ \t]+)?(class|struct) [A-Za-z_][A-Za-z0-9_]*;")
    foreach(line IN LISTS declared)
      string(REGEX REPLACE "^[ \t]*(friend[ \t]+)?(class|struct) ([A-Za-z_][A-Za-z0-9_]*);.*$" "\\3" cls "${line}")
      if(DEFINED "defines_${cls}" AND NOT defines_${cls} IN_LIST allowed)
        if("${shown}: ${cls}" IN_LIST still_named)
          list(APPEND still_named_seen "${shown}: ${cls}")
        else()
          list(APPEND violations "${shown}: names ${cls}, a class of ${defines_${cls}}, which ${m} does not declare")
        endif()
      endif()
    endforeach()
    included_headers(${file} incs)
    foreach(inc IN LISTS incs)
      string(REGEX REPLACE "^.*[<\"]([^>\"]+)[>\"]$" "\\1" h "${inc}")
      if(h MATCHES "(^|/)\\.\\./")
        # A relative path may only stay inside the module's own folder.
        get_filename_component(dirOf ${file} DIRECTORY)
        get_filename_component(target ${dirOf}/${h} ABSOLUTE)
        string(FIND "${target}/" "${dir_${m}}/" at)
        if(NOT at EQUAL 0)
          list(APPEND violations "${shown}: ${inc} reaches outside module ${m}")
        endif()
      elseif(DEFINED "owner_${h}")
        if(NOT owner_${h} IN_LIST allowed)
          list(APPEND violations "${shown}: ${inc} belongs to ${owner_${h}}, which ${m} does not declare")
        endif()
      elseif(h IN_LIST umbrellas)
        foreach(family IN LISTS families_${h})
          if(NOT family IN_LIST allowed)
            list(APPEND violations "${shown}: umbrella ${inc} names ${family}, which ${m} does not declare")
          endif()
        endforeach()
      endif()
    endforeach()
  endforeach()
endforeach()

foreach(entry IN LISTS still_named)
  if(NOT entry IN_LIST still_named_seen)
    list(APPEND violations "${entry}: no longer named, so take it off the list of names still to be cut")
  endif()
endforeach()

if(violations)
  list(LENGTH violations count)
  string(REPLACE ";" "\n  " text "${violations}")
  message(FATAL_ERROR "${WHAT} layers: ${count} include(s) or name(s) outside the declared dependencies:\n  ${text}")
endif()
list(LENGTH modules count)
message(STATUS "${WHAT} layers: ${count} modules include only what they declare")
