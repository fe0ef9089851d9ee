# Turns resources/strings.txt (id <TAB> text, one entry a line) into
#  - StringIds.h: enum StringId with one IDS_<id> per entry, so code that names
#    an id missing from the table does not compile;
#  - StringTableData.cpp: the file's bytes, parsed once at run time.
# Called with -DIN=<strings.txt> -DOUT_DIR=<dir>. A deliverable with a table
# of its own also passes -DPREFIX=<id prefix> -DENUM=<enum name>
# -DHEADER=<header file> -DDATA=<data file> (defaults: IDS_, StringId,
# StringIds.h, StringTableData.cpp); the data symbol stays kStringTableData,
# so each deliverable chooses its table by the object it links.
if(NOT DEFINED PREFIX)
  set(PREFIX IDS_)
endif()
if(NOT DEFINED ENUM)
  set(ENUM StringId)
endif()
if(NOT DEFINED HEADER)
  set(HEADER StringIds.h)
endif()
if(NOT DEFINED DATA)
  set(DATA StringTableData.cpp)
endif()
get_filename_component(_in_name "${IN}" NAME)
file(READ "${IN}" _content)
file(STRINGS "${IN}" _lines ENCODING UTF-8)
set(_enum "// Generated from resources/${_in_name}; do not edit.\n#pragma once\n\nenum ${ENUM} : int {\n")
foreach(_line IN LISTS _lines)
  if(_line MATCHES "^([0-9]+)\t")
    string(APPEND _enum "    ${PREFIX}${CMAKE_MATCH_1} = ${CMAKE_MATCH_1},\n")
  endif()
endforeach()
string(APPEND _enum "};\n")
set(_data "// Generated from resources/${_in_name}; do not edit.\nextern const char kStringTableData[];\nconst char kStringTableData[] = R\"TRELLANESTR(${_content})TRELLANESTR\";\n")
foreach(_pair "${HEADER};_enum" "${DATA};_data")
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
