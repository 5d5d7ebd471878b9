# 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64).
set(MINGW_TRIPLET x86_64-w64-mingw32)
set(MINGW_PROCESSOR AMD64)
include(${CMAKE_CURRENT_LIST_DIR}/MinGW.cmake)
