# `cmake --install`: the program, its menu entry and its icon, where desktops look for them under
# the prefix. The icon goes to pixmaps/ as it is: XPM is read there, and a themed PNG would need a
# converter at build time for one 32 x 32 picture.
include(GNUInstallDirs)

install(TARGETS graylevel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/resources/graylevel.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/resources/mainicon.xpm
  DESTINATION ${CMAKE_INSTALL_DATADIR}/pixmaps
  RENAME graylevel.xpm)
