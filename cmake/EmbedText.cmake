# Turns a text file into a C++ source that holds its bytes as one array,
#   extern const char <NAME>[];
# written only when its content changes. The file must not contain the
# delimiter ")TRELLANETEXT".
# Called with -DIN=<file> -DOUT=<source> -DNAME=<array name>.
file(READ "${IN}" _content)
get_filename_component(_name "${IN}" NAME)
set(_data "// Generated from ${_name}; do not edit.\nextern const char ${NAME}[];\nconst char ${NAME}[] = R\"TRELLANETEXT(${_content})TRELLANETEXT\";\n")
set(_old "")
if(EXISTS "${OUT}")
  file(READ "${OUT}" _old)
endif()
if(NOT _old STREQUAL "${_data}")
  file(WRITE "${OUT}" "${_data}")
endif()
