# The installer's icon, rendered from data/icon.svg when CMake configures: a PNG compiled in for
# the window, and on Windows the .ico the executable's resource holds.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
set(_svg ${CMAKE_SOURCE_DIR}/data/icon.svg)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_svg})
set(_icons ${CMAKE_BINARY_DIR}/generated/icon)
file(MAKE_DIRECTORY ${_icons})

function(render_icon size)
  execute_process(COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${_icons}/icon-${size}.png ${_svg}
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "rsvg-convert could not render ${_svg} at ${size} pixels")
  endif()
endfunction()

render_icon(64)
set(INSTALLER_WINDOW_ICON ${_icons}/icon-64.png)
if(WIN32)
  find_program(ICOTOOL icotool REQUIRED)
  foreach(size 16 24 32 48 256)
    render_icon(${size})
  endforeach()
  set(INSTALLER_ICO ${_icons}/installer.ico)
  # The largest size stays PNG inside the .ico, as Windows expects.
  execute_process(COMMAND ${ICOTOOL} -c -o ${INSTALLER_ICO} ${_icons}/icon-16.png ${_icons}/icon-24.png
    ${_icons}/icon-32.png ${_icons}/icon-48.png ${_icons}/icon-64.png -r ${_icons}/icon-256.png
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "icotool could not make ${INSTALLER_ICO}")
  endif()
endif()
