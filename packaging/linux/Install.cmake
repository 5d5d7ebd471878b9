# `cmake --install`: the program, its manual page, its menu entry, its AppStream description and
# its icon, where desktops and software centres look for them under the prefix.
include(GNUInstallDirs)

# The AppStream file is made from the program's identity (resources/ProgramFiles.cmake).
graylevel_icon_png(${GRAYLEVEL_ICON}
  ${PROJECT_BINARY_DIR}/graylevel.png TARGET graylevel_icon_png)

install(TARGETS graylevel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/docs/graylevel.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/resources/graylevel.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_BINARY_DIR}/${GRAYLEVEL_APPSTREAM_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_BINARY_DIR}/graylevel.png
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps)
# The program embeds the photograph, whose licence asks for its notice to go with it.
install(FILES ${PROJECT_SOURCE_DIR}/resources/NOTICE.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
