# One static library per code folder. Sources are picked up by glob so a new
# class file needs no CMake edit; re-run happens automatically (CONFIGURE_DEPENDS).

set(TRELLANE_PCH_CORE
    <QtCore/QString> <QtCore/QStringList> <QtCore/QByteArray> <QtCore/QVariant>
    <QtCore/QObject> <QtCore/QList> <QtCore/QMap> <QtCore/QHash>
    <algorithm> <cstdint> <cstring> <functional> <memory> <string> <vector>)
set(TRELLANE_PCH_GUI ${TRELLANE_PCH_CORE} <QtGui/QtGui> <QtWidgets/QtWidgets>)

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
    target_precompile_headers(${target} PRIVATE ${TRELLANE_PCH_GUI})
  else()
    target_precompile_headers(${target} PRIVATE ${TRELLANE_PCH_CORE})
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
  target_precompile_headers(${name} PRIVATE ${TRELLANE_PCH_GUI} <gtest/gtest.h>)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT 600)
endfunction()
