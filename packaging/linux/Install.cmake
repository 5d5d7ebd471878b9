# `cmake --install`: the program, its manual page, its menu entry, its AppStream description and
# its icon at every size, where desktops and software centres look for them under the prefix.
include(GNUInstallDirs)

# The AppStream file is made from the program's identity (resources/ProgramFiles.cmake).
# The icon at its own 32 pixels and enlarged to the sizes launchers on dense screens and
# software centres ask for: the catalogue generators list no application whose icon is smaller
# than 64 pixels.
set(GRAYLEVEL_ICON_SIDES 32 48 64 128 256)
foreach(side IN LISTS GRAYLEVEL_ICON_SIDES)
  graylevel_icon_png(${GRAYLEVEL_ICON} ${PROJECT_BINARY_DIR}/icons/${side}/graylevel.png
    TARGET graylevel_icon_png_${side} SIZE ${side})
  install(FILES ${PROJECT_BINARY_DIR}/icons/${side}/graylevel.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${side}x${side}/apps)
endforeach()

install(TARGETS graylevel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/docs/graylevel.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/resources/graylevel.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_BINARY_DIR}/${GRAYLEVEL_APPSTREAM_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# The program embeds the photograph, whose licence asks for its notice to go with it.
install(FILES ${PROJECT_SOURCE_DIR}/resources/NOTICE.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
