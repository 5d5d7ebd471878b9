# What the program is, said once for every platform and package: the drivers' builds, the
# Windows version resource and manifest, the MSI, the AppStream file and the checks of the Debian
# files all read it from here. Included before project(), which takes the name and version from
# it; also runs alone (`cmake -P`), which is how its release check is tested.

set(GRAYLEVEL_NAME graylevel)
set(GRAYLEVEL_VERSION 1.0)
# The day of this version, as debian/changelog and the AppStream release give it.
set(GRAYLEVEL_RELEASE_DATE 2026-12-16)
set(GRAYLEVEL_DESCRIPTION "Turn a built-in colour photograph into a gray image")
# Who writes the program: the Debian package's maintainer and the AppStream developer.
set(GRAYLEVEL_DEVELOPERS "The graylevel developers")
# The AppStream id is fixed for good once published, so it follows the home's domain, reversed.
# Software centres fetch the screenshots from docs/screenshots/ under the home.
set(GRAYLEVEL_HOMEPAGE_URL "https://graylevel.example.org" CACHE STRING
  "Where graylevel is published; its docs/screenshots/ serves the README's screenshots")
set(GRAYLEVEL_APPSTREAM_ID "org.example.graylevel")
# Under which terms it comes (an SPDX expression, as AppStream takes it): the program's own
# licence, and that of the photograph it embeds. Every package carries both texts.
set(GRAYLEVEL_PROJECT_LICENSE "MIT AND CC-BY-2.0")
set(GRAYLEVEL_LICENSE_FILE "${CMAKE_CURRENT_LIST_DIR}/../LICENSE")
cmake_path(NORMAL_PATH GRAYLEVEL_LICENSE_FILE)
set(GRAYLEVEL_PHOTOGRAPH_NOTICE "${CMAKE_CURRENT_LIST_DIR}/NOTICE.md")

# Who publishes a build (the Windows version resource and installer name them): placeholders
# until a publisher sets their own, which a release build insists on.
set(GRAYLEVEL_PLACEHOLDER_PUBLISHER "Unnamed publisher")
set(GRAYLEVEL_PLACEHOLDER_COPYRIGHT "Copyright notice not yet set by the publisher")
set(GRAYLEVEL_PUBLISHER "${GRAYLEVEL_PLACEHOLDER_PUBLISHER}" CACHE STRING
  "Who publishes the Windows program: its version resource and installer name them")
set(GRAYLEVEL_COPYRIGHT "${GRAYLEVEL_PLACEHOLDER_COPYRIGHT}" CACHE STRING
  "The copyright notice in the Windows program's version resource")

# The program's resources: the stored form the program creates Form1 from, with the photograph
# it names (looked up in the resources folder), and the icon MAINICON.
set(GRAYLEVEL_RESOURCES_DIR "${CMAKE_CURRENT_LIST_DIR}")
set(GRAYLEVEL_FORM_RESOURCE TFORM1)
set(GRAYLEVEL_FORM_FILE "${CMAKE_CURRENT_LIST_DIR}/../src/Unit1.dfm")
cmake_path(NORMAL_PATH GRAYLEVEL_FORM_FILE)
set(GRAYLEVEL_PHOTOGRAPH "${CMAKE_CURRENT_LIST_DIR}/flower-100x100.bmp")
set(GRAYLEVEL_ICON "${CMAKE_CURRENT_LIST_DIR}/mainicon.xpm")

option(GRAYLEVEL_RELEASE "A build to publish: refuses the placeholder publisher and copyright" OFF)
if(GRAYLEVEL_RELEASE)
  foreach(fact PUBLISHER COPYRIGHT)
    string(STRIP "${GRAYLEVEL_${fact}}" value)
    if(value STREQUAL "" OR value STREQUAL GRAYLEVEL_PLACEHOLDER_${fact})
      string(TOLOWER "${fact}" what)
      message(FATAL_ERROR "GRAYLEVEL_RELEASE is ON but the ${what} is the placeholder "
        "\"${GRAYLEVEL_${fact}}\": configure with -DGRAYLEVEL_${fact}=\"...\" to name your own.")
    endif()
  endforeach()
endif()
