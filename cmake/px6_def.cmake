# Writes the module-definition file of px6.dll from the public headers.
#
#   cmake -DHEADERS="h1;h2" -DOBJECT_LIST=objects.txt -DNM=nm -DEXCLUDE="re1;re2"
#         -DOUT=px6.def -DIMPLIB_OUT=px6_implib.def [-DNAMES_OUT=exports.txt] -P px6_def.cmake
#
# Every function declared `PX6_API ... px6_Name(` in the headers is exported
# as `_px6_Name` (the one exception keeps its decorated name). The compiled
# symbol carries its stdcall decoration (`px6_Name@12`), read from the
# objects. Two files come out:
#  - OUT, for linking the DLL: `_px6_Name = px6_Name@12`, the export name
#    first, so that the linker sorts the export table by the exported names
#    (the loader finds names by binary search);
#  - IMPLIB_OUT, for dlltool's import library: `px6_Name@12 == _px6_Name`,
#    so that what callers compiled against the header reference
#    (`__imp__px6_Name@12`) imports the entry `_px6_Name`.
# A declared
# export without a definition stops the build, unless it matches one of the
# EXCLUDE patterns (exports the Windows build leaves out). NAMES_OUT receives
# the sorted list of export names, for the check of the built DLL.

foreach(var HEADERS OBJECT_LIST NM OUT IMPLIB_OUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "px6_def.cmake: ${var} is not set")
  endif()
endforeach()

# Exports whose DLL name is not `_` + the header's name.
set(decorated_px6_SetTIFFSoftwareString "__px6_SetTIFFSoftwareString@4")

set(declared "")
foreach(header ${HEADERS})
  file(READ "${header}" text)
  # Comments may mention export names; drop them first.
  string(REGEX REPLACE "/\\*([^*]|\\*+[^*/])*\\*+/" "" text "${text}")
  string(REGEX REPLACE "//[^\n]*" "" text "${text}")
  string(REGEX MATCHALL "PX6_API[^;(]*[ \t\n*]px6_[A-Za-z0-9_]+[ \t\n]*\\(" decls "${text}")
  foreach(decl ${decls})
    string(REGEX MATCH "px6_[A-Za-z0-9_]+[ \t\n]*\\($" name "${decl}")
    string(REGEX REPLACE "[ \t\n]*\\($" "" name "${name}")
    list(APPEND declared ${name})
  endforeach()
endforeach()
list(REMOVE_DUPLICATES declared)
list(SORT declared)

file(STRINGS "${OBJECT_LIST}" objects)
execute_process(COMMAND ${NM} -g --defined-only ${objects} OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "px6_def.cmake: ${NM} failed")
endif()
# i386 C symbols carry a leading underscore; stdcall ones end in @bytes.
string(REGEX MATCHALL "[ \t][Tt] _px6_[A-Za-z0-9_]+(@[0-9]+)?" defined "${symbols}")
set(decorated_map "")
foreach(entry ${defined})
  string(REGEX REPLACE "^[ \t][Tt] _" "" sym "${entry}")
  string(REGEX REPLACE "@[0-9]+$" "" base "${sym}")
  set(symbol_of_${base} "${sym}")
endforeach()

set(lines "LIBRARY px6.dll\nEXPORTS\n")
set(implib_lines "LIBRARY px6.dll\nEXPORTS\n")
set(names "")
set(missing "")
foreach(name ${declared})
  set(skip FALSE)
  foreach(pattern ${EXCLUDE})
    if(name MATCHES "${pattern}")
      set(skip TRUE)
    endif()
  endforeach()
  if(skip)
    continue()
  endif()
  if(NOT DEFINED symbol_of_${name})
    list(APPEND missing ${name})
    continue()
  endif()
  if(DEFINED decorated_${name})
    set(exported "${decorated_${name}}")
  else()
    set(exported "_${name}")
  endif()
  string(APPEND lines "  ${exported} = ${symbol_of_${name}}\n")
  string(APPEND implib_lines "  ${symbol_of_${name}} == ${exported}\n")
  list(APPEND names "${exported}")
endforeach()
if(missing)
  string(REPLACE ";" " " missing "${missing}")
  message(FATAL_ERROR "px6_def.cmake: declared in the headers but not built: ${missing}")
endif()

foreach(pair "OUT;lines" "IMPLIB_OUT;implib_lines")
  list(GET pair 0 file_var)
  list(GET pair 1 text_var)
  file(WRITE "${${file_var}}.tmp" "${${text_var}}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different "${${file_var}}.tmp" "${${file_var}}")
  file(REMOVE "${${file_var}}.tmp")
endforeach()
if(DEFINED NAMES_OUT)
  list(SORT names)
  string(REPLACE ";" "\n" names "${names}")
  file(WRITE "${NAMES_OUT}" "${names}\n")
endif()
