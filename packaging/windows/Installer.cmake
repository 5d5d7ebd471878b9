# The Windows Installer package of this build's graylevel.exe (packaging/windows/graylevel.wxs),
# made by Debian's wixl (msitools): target graylevel_msi, which scripts/package.sh windows
# builds. Not part of the default build, so that building the program needs no msitools.
#
# graylevel_msi(<target> VERSION <version>): <target> makes graylevel-<version>-<arch>.msi in
# the build folder, with the icon the resource script's compiler wrote beside it. A package's product code is derived from its version and architecture,
# so building one version again gives the same product.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(graylevel_msi_arch x64)
else()
  set(graylevel_msi_arch x86)
endif()
find_program(GRAYLEVEL_WIXL wixl)

function(graylevel_msi target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "VERSION" "")
  set(package "graylevel-${arg_VERSION}-${graylevel_msi_arch}.msi")
  string(UUID product_code NAMESPACE F1ABAB7E-C1B6-4441-9E2E-D8605B16F2D1
         NAME "graylevel ${arg_VERSION} ${graylevel_msi_arch}" TYPE SHA1 UPPER)
  # wixl takes no absolute file names, so it runs in the build folder and is given names
  # relative to it.
  add_custom_command(
    OUTPUT "${PROJECT_BINARY_DIR}/${package}"
    COMMAND "${GRAYLEVEL_WIXL}" --arch ${graylevel_msi_arch}
            -D "Version=${arg_VERSION}" -D "ProductCode=${product_code}"
            -D "Publisher=${GRAYLEVEL_PUBLISHER}"
            -D "ProgramFile=$<PATH:RELATIVE_PATH,$<TARGET_FILE:graylevel>,${PROJECT_BINARY_DIR}>"
            -D "IconFile=graylevel.ico"
            -o "${package}" "${PROJECT_SOURCE_DIR}/packaging/windows/graylevel.wxs"
    DEPENDS graylevel "${PROJECT_SOURCE_DIR}/packaging/windows/graylevel.wxs"
            "${PROJECT_BINARY_DIR}/graylevel.rc"
    WORKING_DIRECTORY "${PROJECT_BINARY_DIR}"
    COMMENT "Making the Windows Installer package ${package}"
    VERBATIM)
  add_custom_target(${target} DEPENDS "${PROJECT_BINARY_DIR}/${package}")
endfunction()

graylevel_msi(graylevel_msi VERSION ${PROJECT_VERSION})
# The same program as an older version, from which the installer test upgrades.
graylevel_msi(graylevel_msi_older VERSION 0.0.1)
