# Turns resources/lunar-months-1841-2043.txt (one line per lunar year:
# "YYYY: c1 ... c12", month codes 1-6) into LunarMonthTable.cpp, the table
# CSolarToLunar converts with. The file is checked on the way: every lunar year
# 1841-2043 exactly once and in order, twelve codes of 1-6 per year, at most one
# leap month per year. A bad file stops the build instead of shipping a wrong
# calendar.
# Called with -DIN=<lunar-months file> -DOUT=<LunarMonthTable.cpp>.
set(_first_year 1841)
set(_last_year 2043)

file(STRINGS "${IN}" _lines ENCODING UTF-8)
set(_expected ${_first_year})
set(_rows "")
foreach(_line IN LISTS _lines)
  string(STRIP "${_line}" _line)
  if(_line STREQUAL "" OR _line MATCHES "^#")
    continue()
  endif()
  if(NOT _line MATCHES "^([0-9]+):((  *[0-9]+)+)$")
    message(FATAL_ERROR "${IN}: malformed line '${_line}'")
  endif()
  set(_year ${CMAKE_MATCH_1})
  string(STRIP "${CMAKE_MATCH_2}" _codes)
  string(REGEX REPLACE " +" ";" _codes "${_codes}")
  if(NOT _year EQUAL _expected)
    message(FATAL_ERROR "${IN}: year ${_year} where ${_expected} was expected")
  endif()
  list(LENGTH _codes _count)
  if(NOT _count EQUAL 12)
    message(FATAL_ERROR "${IN}: year ${_year} has ${_count} month codes, not 12")
  endif()
  set(_leaps 0)
  foreach(_c IN LISTS _codes)
    if(_c LESS 1 OR _c GREATER 6)
      message(FATAL_ERROR "${IN}: year ${_year} has month code ${_c} outside 1-6")
    endif()
    if(_c GREATER_EQUAL 3)
      math(EXPR _leaps "${_leaps} + 1")
    endif()
  endforeach()
  if(_leaps GREATER 1)
    message(FATAL_ERROR "${IN}: year ${_year} has more than one leap month")
  endif()
  list(JOIN _codes ", " _joined)
  string(APPEND _rows "    { ${_joined} }, // ${_year}\n")
  math(EXPR _expected "${_expected} + 1")
endforeach()
math(EXPR _after_last "${_last_year} + 1")
if(NOT _expected EQUAL _after_last)
  math(EXPR _got "${_expected} - 1")
  message(FATAL_ERROR "${IN}: the table ends at ${_got}, not ${_last_year}")
endif()

set(_text "// Generated from resources/lunar-months-1841-2043.txt; do not edit.
#include \"common/SolarToLunar.h\"

const std::uint16_t LunarMonthTable[LunarTableYears][12] = {
${_rows}};
")
set(_old "")
if(EXISTS "${OUT}")
  file(READ "${OUT}" _old)
endif()
if(NOT _old STREQUAL _text)
  file(WRITE "${OUT}" "${_text}")
endif()
