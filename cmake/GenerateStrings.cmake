# Turns resources/strings.txt (id <TAB> text, one entry a line) into
#  - StringIds.h: enum StringId with one IDS_<id> per entry, so code that names
#    an id missing from the table does not compile;
#  - StringTableData.cpp: the file's bytes, parsed once at run time.
# Called with -DIN=<strings.txt> -DOUT_DIR=<dir>.
file(READ "${IN}" _content)
file(STRINGS "${IN}" _lines ENCODING UTF-8)
set(_enum "// Generated from resources/strings.txt; do not edit.\n#pragma once\n\nenum StringId : int {\n")
foreach(_line IN LISTS _lines)
  if(_line MATCHES "^([0-9]+)\t")
    string(APPEND _enum "    IDS_${CMAKE_MATCH_1} = ${CMAKE_MATCH_1},\n")
  endif()
endforeach()
string(APPEND _enum "};\n")
set(_data "// Generated from resources/strings.txt; do not edit.\nextern const char kStringTableData[];\nconst char kStringTableData[] = R\"TRELLANESTR(${_content})TRELLANESTR\";\n")
foreach(_pair "StringIds.h;_enum" "StringTableData.cpp;_data")
  list(GET _pair 0 _file)
  list(GET _pair 1 _var)
  set(_path "${OUT_DIR}/${_file}")
  set(_old "")
  if(EXISTS "${_path}")
    file(READ "${_path}" _old)
  endif()
  if(NOT _old STREQUAL "${${_var}}")
    file(WRITE "${_path}" "${${_var}}")
  endif()
endforeach()
