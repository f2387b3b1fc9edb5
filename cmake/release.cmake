# The Windows release (target `release`, scripts/package-windows.sh): the .exe with README.txt and
# NOTICES.txt, the licences of everything built into it: the libraries of the prefix (their
# texts gathered by scripts/windows-deps.sh), the MinGW-w64 and GCC runtimes and the fonts.
set(INSTALLER_NOTICES ${CMAKE_BINARY_DIR}/release-files/NOTICES.txt)
set(INSTALLER_README ${CMAKE_BINARY_DIR}/release-files/README.txt)

file(GLOB _notices ${INSTALLER_WINDOWS_DEPS}/share/notices/*.txt)
if(NOT _notices)
  message(FATAL_ERROR "${INSTALLER_WINDOWS_DEPS} holds no licence texts: run scripts/windows-deps.sh again")
endif()
list(SORT _notices)
set(_docs /usr/share/doc)
set(_system_notices
  "the MinGW-w64 runtime and winpthreads=${_docs}/mingw-w64-x86-64-dev/copyright"
  "the GCC runtime libraries (libgcc, libstdc++)=${_docs}/gcc-mingw-w64-base/copyright"
  "the Noto Sans fonts=${_docs}/fonts-noto-core/copyright"
  "the Noto Sans Mono font=${_docs}/fonts-noto-mono/copyright")
set(_rule "================================================================================")
set(_text "recomp-installer.exe holds the following libraries and fonts; their licences follow.\n")
foreach(f ${_notices})
  file(READ ${f} _one)
  string(APPEND _text "\n${_rule}\n${_one}")
endforeach()
foreach(entry ${_system_notices})
  string(REGEX REPLACE "=.*" "" what "${entry}")
  string(REGEX REPLACE "^[^=]*=" "" f "${entry}")
  file(READ ${f} _one)
  string(APPEND _text "\n${_rule}\n${what} (Debian's ${f})\n\n${_one}")
endforeach()
# Line ends for Notepad; the texts are written as they are, "@" and "$" included.
string(REPLACE "\r\n" "\n" _text "${_text}")
string(REPLACE "\n" "\r\n" _text "${_text}")
file(WRITE ${INSTALLER_NOTICES} "${_text}")
configure_file(${CMAKE_SOURCE_DIR}/data/windows-readme.txt.in ${INSTALLER_README} @ONLY NEWLINE_STYLE CRLF)

# The zip's times: SOURCE_DATE_EPOCH, else the commit's.
set(_epoch "$ENV{SOURCE_DATE_EPOCH}")
if(NOT _epoch AND GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    OUTPUT_VARIABLE _epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
set(INSTALLER_RELEASE_DIR ${CMAKE_BINARY_DIR}/release)
# SIGN_CERT and SIGN_KEY come from the build's environment.
add_custom_target(release
  COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${_epoch}
    bash ${CMAKE_SOURCE_DIR}/scripts/package-windows.sh $<TARGET_FILE:recomp-installer> ${INSTALLER_VERSION}
    ${INSTALLER_NOTICES} ${INSTALLER_README} ${INSTALLER_RELEASE_DIR}
  DEPENDS recomp-installer VERBATIM)
