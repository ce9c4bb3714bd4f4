# Run by "cmake --install" and by CPack: writes the desktop entries with the
# path of the installed launchers, which is known only at install time
# (the prefix may be given with --prefix, and DESTDIR may stage it).

# A value of a desktop entry is a string: a backslash, and the line breaks and
# tabs a path may hold, are written as escapes.
function(mq_desktop_string out text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\n" "\\n" text "${text}")
  string(REPLACE "\t" "\\t" text "${text}")
  string(REPLACE "\r" "\\r" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The program of an Exec line: a path holding a blank, a quote, "$" or any
# other character the desktop reads as syntax is quoted in whole, "%" is
# doubled so that it is no field code.
function(mq_desktop_exec_arg out path)
  string(REPLACE "%" "%%" arg "${path}")
  if(NOT arg MATCHES "^[A-Za-z0-9_./+,:@=%-]+$")
    string(REPLACE "\\" "\\\\" arg "${arg}")
    string(REPLACE "\"" "\\\"" arg "${arg}")
    string(REPLACE "`" "\\`" arg "${arg}")
    string(REPLACE "$" "\\$" arg "${arg}")
    set(arg "\"${arg}\"")
  endif()
  mq_desktop_string(arg "${arg}")
  set(${out} "${arg}" PARENT_SCOPE)
endfunction()

set(programs movra-quindle Movra_Quindle movra-quindle-albumeditor AlbumEditor movra-quindle-qsaeditor QSAEditor)
while(programs)
  list(POP_FRONT programs entry program)
  set(launcher "${CMAKE_INSTALL_PREFIX}/bin/${program}")
  mq_desktop_exec_arg(exec "${launcher}")
  mq_desktop_string(tryexec "${launcher}")
  file(READ "${MQ_DESKTOP_SRC}/${entry}.desktop.in" text)
  string(REPLACE "@EXEC@" "${exec}" text "${text}")
  string(REPLACE "@TRYEXEC@" "${tryexec}" text "${text}")
  set(target "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/applications/${entry}.desktop")
  message(STATUS "Installing: ${target}")
  file(WRITE "${target}" "${text}")
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_PREFIX}/share/applications/${entry}.desktop")
endwhile()
