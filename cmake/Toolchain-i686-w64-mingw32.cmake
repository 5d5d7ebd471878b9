# 32-bit Windows with Debian's mingw-w64 (g++-mingw-w64-i686).
set(MINGW_TRIPLET i686-w64-mingw32)
set(MINGW_PROCESSOR x86)
include(${CMAKE_CURRENT_LIST_DIR}/MinGW.cmake)
