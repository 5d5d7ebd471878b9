# 32-bit x86 Linux with the build machine's own g++ and its 32-bit libraries (Debian's
# g++-multilib). The programs are linked statically, so qemu's user-mode emulator runs them with
# no 32-bit system root beside it; scripts/emulator.sh unpacks that emulator into build-qemu/.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_C_FLAGS_INIT -m32)
set(CMAKE_CXX_FLAGS_INIT -m32)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32 -static")
# Libraries found by name are static too (zlib for the PNG writer's test, lib32z1-dev).
set(ZLIB_USE_STATIC_LIBS ON)

# Build-time tools and tests alike run through the emulator, which ctest and GoogleTest's test
# discovery prepend to every program of the build.
get_filename_component(CMAKE_CROSSCOMPILING_EMULATOR
  "${CMAKE_CURRENT_LIST_DIR}/../build-qemu/qemu-i386" ABSOLUTE)
if(NOT EXISTS "${CMAKE_CROSSCOMPILING_EMULATOR}")
  message(FATAL_ERROR "No i386 emulator at ${CMAKE_CROSSCOMPILING_EMULATOR}: run scripts/emulator.sh")
endif()
