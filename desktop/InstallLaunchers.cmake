# Run by `cmake --install` and by CPack, with CMAKE_INSTALL_PREFIX the prefix the files will
# live under (DESTDIR, when set, is the staging root above it). Installs the desktop entry
# and the thumbnailer file with Exec and TryExec naming the programs by their absolute
# installed paths, so that a file manager starts them from any prefix, whether or not its
# bin folder is on the session's PATH. The prefix is outside input: it is quoted as each
# file's Exec line is parsed, never pasted in as it is.

function(tnx_installed_path relative name out)
  if(IS_ABSOLUTE "${relative}")
    set(path "${relative}/${name}")
  else()
    set(path "${CMAKE_INSTALL_PREFIX}/${relative}/${name}")
  endif()
  # A control character cannot be written into either file's one-line value.
  foreach(code RANGE 1 31)
    string(ASCII ${code} character)
    string(FIND "${path}" "${character}" at)
    if(at GREATER -1)
      message(FATAL_ERROR "The install prefix ${CMAKE_INSTALL_PREFIX} holds a control character, "
                          "which a desktop entry cannot name a program by")
    endif()
  endforeach()
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

# Characters that need no quoting in either file.
set(TNX_PLAIN "^[A-Za-z0-9/._+,:@=-]+$")

# A desktop entry's Exec argument: in double quotes, with " ` $ and \ escaped by a
# backslash, then the string escapes of the file on top (a backslash written twice) and %
# written as %%.
function(tnx_desktop_exec_argument path out)
  set(argument "${path}")
  if(NOT argument MATCHES "${TNX_PLAIN}")
    string(REPLACE "\\" "\\\\" argument "${argument}")
    string(REPLACE "\"" "\\\"" argument "${argument}")
    string(REPLACE "`" "\\`" argument "${argument}")
    string(REPLACE "$" "\\$" argument "${argument}")
    set(argument "\"${argument}\"")
  endif()
  string(REPLACE "\\" "\\\\" argument "${argument}")
  string(REPLACE "%" "%%" argument "${argument}")
  set(${out} "${argument}" PARENT_SCOPE)
endfunction()

# A thumbnailer's Exec argument, which desktops split as a shell would: in single quotes
# (a quote in the path written '\''), then the key file's escapes and %% as above.
function(tnx_thumbnailer_exec_argument path out)
  set(argument "${path}")
  if(NOT argument MATCHES "${TNX_PLAIN}")
    string(REPLACE "'" "'\\''" argument "${argument}")
    set(argument "'${argument}'")
  endif()
  string(REPLACE "\\" "\\\\" argument "${argument}")
  string(REPLACE "%" "%%" argument "${argument}")
  set(${out} "${argument}" PARENT_SCOPE)
endfunction()

# A TryExec value: a path, with only the string escapes of the file.
function(tnx_try_exec_value path out)
  string(REPLACE "\\" "\\\\" value "${path}")
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

# Replaces the line "key=old..." of text by "key=new...", failing when it is missing.
function(tnx_replace_start text_var key old new)
  string(FIND "${${text_var}}" "\n${key}=${old}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "InstallLaunchers: no line ${key}=${old} to rewrite")
  endif()
  string(REPLACE "\n${key}=${old}" "\n${key}=${new}" text "${${text_var}}")
  set(${text_var} "${text}" PARENT_SCOPE)
endfunction()

# Installs the text in the variable text_var as the file name into DATADIR/destination.
function(tnx_install_launcher name destination text_var)
  # Written apart for each root and prefix, so that installs side by side never meet.
  string(MD5 key "$ENV{DESTDIR}|${CMAKE_INSTALL_PREFIX}")
  set(written "${TNX_LAUNCHERS_WORK}/${key}/${name}")
  file(WRITE "${written}" "${${text_var}}")
  if(IS_ABSOLUTE "${TNX_DATADIR}")
    set(folder "${TNX_DATADIR}/${destination}")
  else()
    set(folder "${CMAKE_INSTALL_PREFIX}/${TNX_DATADIR}/${destination}")
  endif()
  file(INSTALL DESTINATION "${folder}" TYPE FILE FILES "${written}")
  # file(INSTALL) lists what it installs here, for install_manifest.txt and the uninstall.
  set(CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_MANIFEST_FILES}" PARENT_SCOPE)
endfunction()

tnx_installed_path("${TNX_BINDIR}" TileSetViewer viewer)
file(READ "${TNX_LAUNCHERS_SOURCE}/${TNX_APP_ID}.desktop" entry)
tnx_desktop_exec_argument("${viewer}" exec)
tnx_try_exec_value("${viewer}" try)
tnx_replace_start(entry Exec "TileSetViewer " "${exec} ")
tnx_replace_start(entry TryExec "TileSetViewer\n" "${try}\n")
tnx_install_launcher("${TNX_APP_ID}.desktop" applications entry)

tnx_installed_path("${TNX_BINDIR}" tileset-thumbnailer thumbnailer)
file(READ "${TNX_LAUNCHERS_SOURCE}/tarnix-tileset.thumbnailer" entry)
tnx_thumbnailer_exec_argument("${thumbnailer}" exec)
tnx_try_exec_value("${thumbnailer}" try)
tnx_replace_start(entry Exec "tileset-thumbnailer " "${exec} ")
tnx_replace_start(entry TryExec "tileset-thumbnailer\n" "${try}\n")
tnx_install_launcher(tarnix-tileset.thumbnailer thumbnailers entry)
