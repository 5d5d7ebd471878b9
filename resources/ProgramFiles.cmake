# The files made from the program's identity (resources/Program.cmake): its AppStream
# description, on Windows its version resource and manifest, and the identity itself for the
# tests that check every package says the same (program-identity.json in the build folder).

configure_file(${GRAYLEVEL_RESOURCES_DIR}/graylevel.metainfo.xml.in
  ${PROJECT_BINARY_DIR}/${GRAYLEVEL_APPSTREAM_ID}.metainfo.xml @ONLY)

block(SCOPE_FOR VARIABLES)
  set(identity "{}")
  foreach(fact NAME VERSION RELEASE_DATE DESCRIPTION DEVELOPERS HOMEPAGE_URL APPSTREAM_ID
          PROJECT_LICENSE PUBLISHER COPYRIGHT PLACEHOLDER_PUBLISHER PLACEHOLDER_COPYRIGHT)
    string(TOLOWER "${fact}" key)
    string(REPLACE "\\" "\\\\" value "${GRAYLEVEL_${fact}}")
    string(REPLACE "\"" "\\\"" value "${value}")
    string(JSON identity SET "${identity}" "${key}" "\"${value}\"")
  endforeach()
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/program-identity.json CONTENT "${identity}\n")
endblock()

if(WIN32)
  # Windows' version numbers have four parts.
  foreach(part MAJOR MINOR PATCH TWEAK)
    set(version_${part} "${PROJECT_VERSION_${part}}")
    if(version_${part} STREQUAL "")
      set(version_${part} 0)
    endif()
  endforeach()
  set(GRAYLEVEL_FILE_VERSION_COMMAS
    "${version_MAJOR},${version_MINOR},${version_PATCH},${version_TWEAK}")
  set(GRAYLEVEL_FILE_VERSION_DOTTED
    "${version_MAJOR}.${version_MINOR}.${version_PATCH}.${version_TWEAK}")
  # In a folder of their own: a manifest file beside the program would be read as its manifest.
  set(GRAYLEVEL_MANIFEST_FILE "${PROJECT_BINARY_DIR}/resources/graylevel.exe.manifest")
  set(version_rc "${PROJECT_BINARY_DIR}/resources/graylevel-version.rc")
  configure_file(${GRAYLEVEL_RESOURCES_DIR}/graylevel.exe.manifest.in "${GRAYLEVEL_MANIFEST_FILE}"
    @ONLY)
  configure_file(${GRAYLEVEL_RESOURCES_DIR}/graylevel-version.rc.in "${version_rc}" @ONLY)
  # An object library, as for the other resources: nothing refers to these by symbol.
  add_library(platform_win32_program_resources OBJECT "${version_rc}")
  set_property(SOURCE "${version_rc}" APPEND PROPERTY OBJECT_DEPENDS "${GRAYLEVEL_MANIFEST_FILE}")
  target_link_libraries(graylevel PRIVATE platform_win32_program_resources)
endif()
