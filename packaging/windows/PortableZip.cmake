# The portable zip of this build's graylevel.exe (packaging/windows/portable_zip.py): target
# graylevel_zip makes graylevel-<version>-<arch>.zip in the build folder, holding the program
# the installer holds (GRAYLEVEL_MSI_PROGRAM, the signed copy, when set), its licence, the
# photograph's notice (which its licence asks to go with it) and a read-me. Not part of the
# default build; scripts/package-windows.sh makes it beside the installer.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(graylevel_zip "${GRAYLEVEL_NAME}-${PROJECT_VERSION}-${graylevel_msi_arch}.zip")
set(graylevel_zip_program "$<TARGET_FILE:graylevel>")
if(GRAYLEVEL_MSI_PROGRAM)
  set(graylevel_zip_program "${GRAYLEVEL_MSI_PROGRAM}")
endif()
add_custom_command(
  OUTPUT "${PROJECT_BINARY_DIR}/${graylevel_zip}"
  COMMAND Python3::Interpreter "${PROJECT_SOURCE_DIR}/packaging/windows/portable_zip.py"
          "${PROJECT_BINARY_DIR}/${graylevel_zip}" "${graylevel_zip_program}"
          "${PROJECT_BINARY_DIR}/program-identity.json" "${GRAYLEVEL_LICENSE_FILE}"
          "${GRAYLEVEL_PHOTOGRAPH_NOTICE}" ${graylevel_msi_arch}
  DEPENDS graylevel "${graylevel_zip_program}"
          "${PROJECT_SOURCE_DIR}/packaging/windows/portable_zip.py"
          "${PROJECT_BINARY_DIR}/program-identity.json" "${GRAYLEVEL_LICENSE_FILE}"
          "${GRAYLEVEL_PHOTOGRAPH_NOTICE}"
  COMMENT "Making the portable zip ${graylevel_zip}"
  VERBATIM)
add_custom_target(graylevel_zip DEPENDS "${PROJECT_BINARY_DIR}/${graylevel_zip}")
