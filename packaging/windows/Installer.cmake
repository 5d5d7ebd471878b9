# The Windows Installer package of this build's graylevel.exe (packaging/windows/graylevel.wxs),
# made by Debian's wixl (msitools): target graylevel_msi, which scripts/package.sh windows
# builds. Not part of the default build, so that building the program needs no msitools.
#
# graylevel_msi(<target> VERSION <version>): <target> makes graylevel-<version>-<arch>.msi in
# the build folder, with the icon the resource script's compiler wrote beside it and the
# program's identity (resources/Program.cmake). The product code and the components' GUIDs are
# derived from the version and architecture (the components' from the architecture alone, as
# their files stay where they are from one version to the next), so building one version again
# gives the same product, and the two architectures never share a component; each architecture
# has its upgrade code.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(graylevel_msi_arch x64)
else()
  set(graylevel_msi_arch x86)
endif()
find_program(GRAYLEVEL_WIXL wixl)
# A signed copy of graylevel.exe (scripts/package.sh windows signs one when given a
# certificate) goes into the package instead of the build's own.
set(GRAYLEVEL_MSI_PROGRAM "" CACHE FILEPATH
  "The graylevel.exe the Windows Installer package holds; empty: this build's")

# The program's licence and the photograph's notice go beside the program, with Windows' line
# ends.
configure_file("${GRAYLEVEL_LICENSE_FILE}" "${PROJECT_BINARY_DIR}/licence/LICENCE.txt" @ONLY
  NEWLINE_STYLE WIN32)
configure_file("${GRAYLEVEL_PHOTOGRAPH_NOTICE}" "${PROJECT_BINARY_DIR}/licence/NOTICE.txt" @ONLY
  NEWLINE_STYLE WIN32)

function(graylevel_msi target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "VERSION" "")
  set(package "${GRAYLEVEL_NAME}-${arg_VERSION}-${graylevel_msi_arch}.msi")
  set(namespace F1ABAB7E-C1B6-4441-9E2E-D8605B16F2D1)
  string(UUID product_code NAMESPACE ${namespace}
         NAME "graylevel ${arg_VERSION} ${graylevel_msi_arch}" TYPE SHA1 UPPER)
  set(components)
  # The program's component is kept by its file in the programs folder (its name says so, as
  # the GUID of a component whose key path moved must change).
  foreach(component Program Shortcut Licence)
    set(identity "${component}")
    if(component STREQUAL Program)
      set(identity "ProgramFile")
    endif()
    string(UUID guid NAMESPACE ${namespace}
           NAME "graylevel component ${identity} ${graylevel_msi_arch}" TYPE SHA1 UPPER)
    list(APPEND components -D "${component}Component=${guid}")
  endforeach()
  string(REPLACE "." ";" fields "${arg_VERSION}.0.0")
  list(GET fields 0 major)
  list(GET fields 1 minor)
  list(GET fields 2 build)
  math(EXPR build "${build} + 1")
  list(APPEND components -D "NextBuild=${major}.${minor}.${build}")
  foreach(arch x64 x86)
    string(UUID upgrade_code_${arch} NAMESPACE ${namespace} NAME "graylevel upgrade ${arch}"
           TYPE SHA1 UPPER)
  endforeach()
  if(graylevel_msi_arch STREQUAL x64)
    list(APPEND components -D "UpgradeCode=${upgrade_code_x64}"
         -D "OtherUpgradeCode=${upgrade_code_x86}"
         -D "ProgramFilesFolder=ProgramFiles64Folder" -D "Win64=yes")
  else()
    list(APPEND components -D "UpgradeCode=${upgrade_code_x86}"
         -D "OtherUpgradeCode=${upgrade_code_x64}"
         -D "ProgramFilesFolder=ProgramFilesFolder" -D "Win64=no")
  endif()
  set(program "$<TARGET_FILE:graylevel>")
  if(GRAYLEVEL_MSI_PROGRAM)
    set(program "${GRAYLEVEL_MSI_PROGRAM}")
  endif()
  # wixl takes no absolute file names, so it runs in the build folder and is given names
  # relative to it.
  add_custom_command(
    OUTPUT "${PROJECT_BINARY_DIR}/${package}"
    COMMAND "${GRAYLEVEL_WIXL}" --arch ${graylevel_msi_arch}
            -D "Name=${GRAYLEVEL_NAME}" -D "Version=${arg_VERSION}"
            -D "Description=${GRAYLEVEL_DESCRIPTION}" -D "Publisher=${GRAYLEVEL_PUBLISHER}"
            -D "ProductCode=${product_code}" ${components}
            -D "ProgramFile=$<PATH:RELATIVE_PATH,${program},${PROJECT_BINARY_DIR}>"
            -D "IconFile=graylevel.ico"
            -D "LicenceFile=licence/LICENCE.txt" -D "NoticeFile=licence/NOTICE.txt"
            -o "${package}" "${PROJECT_SOURCE_DIR}/packaging/windows/graylevel.wxs"
    DEPENDS graylevel "${program}" "${PROJECT_SOURCE_DIR}/packaging/windows/graylevel.wxs"
            "${PROJECT_BINARY_DIR}/graylevel.rc" "${PROJECT_BINARY_DIR}/licence/LICENCE.txt"
            "${PROJECT_BINARY_DIR}/licence/NOTICE.txt"
    WORKING_DIRECTORY "${PROJECT_BINARY_DIR}"
    COMMENT "Making the Windows Installer package ${package}"
    VERBATIM)
  add_custom_target(${target} DEPENDS "${PROJECT_BINARY_DIR}/${package}")
  set(${target}_file "${package}" PARENT_SCOPE)
endfunction()

graylevel_msi(graylevel_msi VERSION ${PROJECT_VERSION})
# The same program as an older version, from which the installer test upgrades. The scripts that
# run that test read its file name from the cache, so that the version is said here alone.
graylevel_msi(graylevel_msi_older VERSION 0.0.1)
set(GRAYLEVEL_OLDER_MSI "${graylevel_msi_older_file}" CACHE INTERNAL
  "The package of an older version that the installer test upgrades from")
