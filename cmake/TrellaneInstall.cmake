# Installation and the Debian package.
#
# Everything the programs load lies together in one program folder,
# <prefix>/lib/trellane: the planner and the updater find the libraries, the
# blank data files and the manual beside themselves, and nothing refers to
# the build folder or the source checkout. The desktop menu and the command
# line reach the planner through <prefix>/bin/trellane, a relative link into
# that folder (the planner takes its folder from the resolved link).
#
#   cmake --install build --prefix ~/.local     one user
#   cd build && cpack -G DEB                     trellane_<version>_<arch>.deb, under /usr

# The package's name, maintainer and description; its version is the
# project's, the one the about box and every deliverable's version marker
# carry and the updater compares.
set(TRELLANE_PACKAGE_NAME trellane)
set(TRELLANE_PACKAGE_MAINTAINER "DUNMARROW <packages@dunmarrow.invalid>" CACHE STRING
    "Maintainer field of the Debian package (Name <address>)")
set(TRELLANE_PACKAGE_SUMMARY "Korean personal planner for the desktop")
set(TRELLANE_PACKAGE_DESCRIPTION
    "Tolvaran Planner keeps schedules, tasks, goals, a mission statement and daily\n"
    "records with attachments, shows them by day, week and month, prints them,\n"
    "exchanges backups and synchronises with the mobile app and Google Calendar.")
string(JOIN "" TRELLANE_PACKAGE_DESCRIPTION ${TRELLANE_PACKAGE_DESCRIPTION})

set(TRELLANE_PROGRAM_DIR lib/trellane)

install(TARGETS Trellane Uplevant regserver TrellaneKeyring RUNTIME DESTINATION ${TRELLANE_PROGRAM_DIR})
# Loaded by path, never linked: no symlinks by version, not executable.
install(TARGETS QDScheduleCtrl2 QDPrint QDRelayClientLibrary
        LIBRARY DESTINATION ${TRELLANE_PROGRAM_DIR}
                PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(FILES ${CMAKE_BINARY_DIR}/KVEData.vdb ${CMAKE_BINARY_DIR}/KVEFile.vdb
        DESTINATION ${TRELLANE_PROGRAM_DIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/manual DESTINATION ${TRELLANE_PROGRAM_DIR})

# <prefix>/bin/trellane: made here as a link and installed as one.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/install)
file(CREATE_LINK ../${TRELLANE_PROGRAM_DIR}/Trellane ${CMAKE_BINARY_DIR}/install/trellane SYMBOLIC)
install(FILES ${CMAKE_BINARY_DIR}/install/trellane DESTINATION bin)

# The menu entry and the icon at every size of the hicolor theme. Under /usr
# the entry starts "trellane" from the PATH; elsewhere (~/.local, whose bin
# folder a desktop session need not search) it names the link by its path.
install(CODE "set(_trellane_entry_source \"${CMAKE_SOURCE_DIR}/resources/trellane.desktop\")")
install(CODE [[
  file(READ "${_trellane_entry_source}" _trellane_entry)
  if(NOT CMAKE_INSTALL_PREFIX STREQUAL "/usr")
    set(_trellane_exec "${CMAKE_INSTALL_PREFIX}/bin/trellane")
    if(_trellane_exec MATCHES " ")
      set(_trellane_exec "\"${_trellane_exec}\"")
    endif()
    string(REPLACE "\nExec=trellane\n" "\nExec=${_trellane_exec}\n" _trellane_entry "${_trellane_entry}")
  endif()
  set(_trellane_entry_path "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/applications/trellane.desktop")
  message(STATUS "Installing: ${_trellane_entry_path}")
  file(WRITE "${_trellane_entry_path}" "${_trellane_entry}")
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${_trellane_entry_path}")
]])
foreach(_size IN LISTS TRELLANE_ICON_SIZES)
  install(FILES ${TRELLANE_ICON_DIR}/trellane-${_size}.png
          DESTINATION share/icons/hicolor/${_size}x${_size}/apps RENAME trellane.png)
endforeach()

# The schedule grid control is registered in the registry store of the user
# who installs for himself. A package (DESTDIR set) and an install by root
# cannot reach each user's store: there the planner registers its control at
# each user's first start.
install(CODE [[
  if("$ENV{DESTDIR}" STREQUAL "")
    execute_process(COMMAND id -u OUTPUT_VARIABLE _trellane_uid OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(_trellane_dir "${CMAKE_INSTALL_PREFIX}/lib/trellane")
    if(_trellane_uid STREQUAL "0")
      message(STATUS "Schedule grid control: registered at each user's first start")
    else()
      execute_process(COMMAND "${_trellane_dir}/regserver" "${_trellane_dir}/libQDScheduleCtrl2.so"
                      RESULT_VARIABLE _trellane_rc OUTPUT_QUIET)
      if(_trellane_rc EQUAL 0)
        message(STATUS "Schedule grid control registered: ${_trellane_dir}/libQDScheduleCtrl2.so")
      else()
        message(WARNING "Registering ${_trellane_dir}/libQDScheduleCtrl2.so failed; the planner registers it at its start")
      endif()
    endif()
  endif()
]])

# The package's change log, one entry for this version (Debian's format,
# compressed as Debian keeps it).
string(TIMESTAMP _changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/install/changelog CONTENT
"${TRELLANE_PACKAGE_NAME} (${PROJECT_VERSION}) stable; urgency=medium

  * Release ${PROJECT_VERSION}.

 -- ${TRELLANE_PACKAGE_MAINTAINER}  ${_changelog_date}
")
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/install/changelog.gz
  COMMAND gzip -9nc ${CMAKE_BINARY_DIR}/install/changelog > ${CMAKE_BINARY_DIR}/install/changelog.gz
  DEPENDS ${CMAKE_BINARY_DIR}/install/changelog
  COMMENT "Compressing the package's change log")
add_custom_target(package_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/install/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/install/changelog.gz DESTINATION share/doc/${TRELLANE_PACKAGE_NAME})

set(CPACK_PACKAGE_NAME ${TRELLANE_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR DUNMARROW)
set(CPACK_PACKAGE_CONTACT ${TRELLANE_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${TRELLANE_PACKAGE_SUMMARY})
set(CPACK_PACKAGE_DESCRIPTION ${TRELLANE_PACKAGE_DESCRIPTION})
set(CPACK_GENERATOR DEB)
# Every rule above is in the default component. Installed by that name, the
# package's staging install writes build/install_manifest_Unspecified.txt and
# leaves build/install_manifest.txt, the list a user install removes by, as
# it was.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};Unspecified;/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TRELLANE_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The Korean faces the skin and the dialogs are drawn with, and the
# library the keyring program reaches the desktop keyring through (loaded
# at run time, so the shared-library scan does not find it).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-nanum, libsecret-1-0")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
