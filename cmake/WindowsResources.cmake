# The resources of the Windows programs the package ships: the manifest, the icons made at
# build time from the committed hicolor PNGs (cmake/png-icon.sh), and version information
# from the project's version. Elsewhere tnx_windows_program does nothing.
if(WIN32)
  set(_tnx_icons ${PROJECT_SOURCE_DIR}/desktop/icons/hicolor)
  set(_tnx_sizes 16x16 24x24 32x32 48x48 256x256)
  foreach(_kind apps/com.orlundsoft.TarnixTileSetViewer mimetypes/application-x-tarnix-tileset)
    get_filename_component(_name ${_kind} NAME)
    set(_pngs)
    foreach(_size ${_tnx_sizes})
      list(APPEND _pngs ${_tnx_icons}/${_size}/${_kind}.png)
    endforeach()
    add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/icons/${_name}.ico
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/icons
                       COMMAND sh ${PROJECT_SOURCE_DIR}/cmake/png-icon.sh ${PROJECT_BINARY_DIR}/icons/${_name}.ico ${_pngs}
                       DEPENDS ${PROJECT_SOURCE_DIR}/cmake/png-icon.sh ${_pngs} VERBATIM)
    list(APPEND _tnx_icon_files ${PROJECT_BINARY_DIR}/icons/${_name}.ico)
  endforeach()
  add_custom_target(tnx_windows_icons DEPENDS ${_tnx_icon_files})
endif()

# tnx_windows_program(TARGET DESCRIPTION): the resources above for the program TARGET.
function(tnx_windows_program target description)
  if(NOT WIN32)
    return()
  endif()
  set(TNX_RC_MANIFEST ${PROJECT_SOURCE_DIR}/cmake/utf8.manifest)
  set(TNX_RC_APP_ICON ${PROJECT_BINARY_DIR}/icons/com.orlundsoft.TarnixTileSetViewer.ico)
  set(TNX_RC_FILE_ICON ${PROJECT_BINARY_DIR}/icons/application-x-tarnix-tileset.ico)
  set(TNX_RC_DESCRIPTION "${description}")
  set(TNX_RC_NAME ${target})
  set(rc ${PROJECT_BINARY_DIR}/resources/${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/windows-program.rc.in ${rc} @ONLY)
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS
    "${TNX_RC_MANIFEST};${TNX_RC_APP_ICON};${TNX_RC_FILE_ICON}")
  target_sources(${target} PRIVATE ${rc})
  add_dependencies(${target} tnx_windows_icons)
endfunction()
