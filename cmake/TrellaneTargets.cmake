# One static library per code folder. Sources are picked up by glob so a new
# class file needs no CMake edit; re-run happens automatically (CONFIGURE_DEPENDS).

set(TRELLANE_PCH_CORE
    <QtCore/QString> <QtCore/QStringList> <QtCore/QByteArray> <QtCore/QVariant>
    <QtCore/QObject> <QtCore/QList> <QtCore/QMap> <QtCore/QHash>
    <algorithm> <cstdint> <cstring> <functional> <memory> <string> <vector>)
set(TRELLANE_PCH_GUI ${TRELLANE_PCH_CORE} <QtGui/QtGui> <QtWidgets/QtWidgets>)

# The precompiled headers are compiled once per kind and reused by every
# target of that kind: compiled per target they cost ~20 s each, ~40 times.
# The compiler loads a shared header only where the donor's compile flags
# and Qt module macros (QT_WIDGETS_LIB, ...) are defined alike, so a target
# that reuses the GUI header must link Qt6::Widgets.
set(_pch_anchor ${CMAKE_BINARY_DIR}/generated/pch_anchor.cpp)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/generated)
file(CONFIGURE OUTPUT ${_pch_anchor} CONTENT "// Compiles the shared precompiled header.\n")
set(_pch_main ${CMAKE_BINARY_DIR}/generated/pch_main.cpp)
file(CONFIGURE OUTPUT ${_pch_main} CONTENT "// Compiles the shared precompiled header.\nint main() { return 0; }\n")
add_library(trellane_pch_core STATIC ${_pch_anchor})
target_link_libraries(trellane_pch_core PRIVATE Qt6::Core)
target_precompile_headers(trellane_pch_core PRIVATE ${TRELLANE_PCH_CORE})
add_library(trellane_pch_gui STATIC ${_pch_anchor})
target_link_libraries(trellane_pch_gui PRIVATE Qt6::Widgets)
target_precompile_headers(trellane_pch_gui PRIVATE ${TRELLANE_PCH_GUI})
add_executable(trellane_pch_test ${_pch_main})
target_link_libraries(trellane_pch_test PRIVATE Qt6::Widgets GTest::gtest)
target_precompile_headers(trellane_pch_test PRIVATE ${TRELLANE_PCH_GUI} <gtest/gtest.h>)

# trellane_use_pch(<target> CORE|GUI|TEST): the target reuses the
# shared header of that kind.
function(trellane_use_pch target kind)
  string(TOLOWER ${kind} _kind)
  target_precompile_headers(${target} REUSE_FROM trellane_pch_${_kind})
endfunction()

# trellane_folder_library(<target> DIR <folder> [WIDGETS] [EXCLUDE <files>...] LINKS <libs>...)
function(trellane_folder_library target)
  cmake_parse_arguments(ARG "WIDGETS" "DIR" "LINKS;EXCLUDE" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS
       ${ARG_DIR}/*.cpp ${ARG_DIR}/*.h)
  foreach(_ex IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM _src ${ARG_DIR}/${_ex})
  endforeach()
  add_library(${target} STATIC ${_src})
  set_target_properties(${target} PROPERTIES AUTOMOC ON)
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_LINKS})
  if(ARG_WIDGETS)
    trellane_use_pch(${target} GUI)
  else()
    trellane_use_pch(${target} CORE)
  endif()
endfunction()

# trellane_test(<name> DIR <test folder> LINKS <libs>...)
# One GoogleTest binary per test folder, registered as one ctest test.
function(trellane_test name)
  cmake_parse_arguments(ARG "" "DIR" "LINKS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp ${ARG_DIR}/*.h)
  add_executable(${name} ${_src})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  target_link_libraries(${name} PRIVATE test_support ${ARG_LINKS} GTest::gtest GTest::gmock)
  trellane_use_pch(${name} TEST)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT 600)
endfunction()
