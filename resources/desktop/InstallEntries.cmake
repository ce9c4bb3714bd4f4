# Run by "cmake --install" and by CPack: writes the desktop entries with the
# path of the installed launchers, which is known only at install time
# (the prefix may be given with --prefix, and DESTDIR may stage it).
foreach(entry movra-quindle movra-quindle-albumeditor movra-quindle-qsaeditor)
  file(READ "${MQ_DESKTOP_SRC}/${entry}.desktop.in" text)
  string(REPLACE "@BINDIR@" "${CMAKE_INSTALL_PREFIX}/bin" text "${text}")
  set(target "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/applications/${entry}.desktop")
  message(STATUS "Installing: ${target}")
  file(WRITE "${target}" "${text}")
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_PREFIX}/share/applications/${entry}.desktop")
endforeach()
