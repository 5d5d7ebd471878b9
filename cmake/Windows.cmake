# What a Windows build (cross-compiled with mingw-w64, cmake/Toolchain-*-w64-mingw32.cmake) sets
# for the whole tree. Everything else of Windows (the host's form compiler, the resources, the
# driver, the entry, the tests, the installer) is platform/win32's.

enable_language(RC)

# Programs built here run under Wine, each in a fresh prefix.
set(CMAKE_CROSSCOMPILING_EMULATOR "${PROJECT_SOURCE_DIR}/scripts/wine.sh")

# The tests' interpreter is the system's, whose modules scripts/setup.sh installs, named without
# its version: the Debian 13 root runs this build's tests from the same path with its own Python.
find_program(Python3_EXECUTABLE NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)

# Windows 7 is the oldest system the program is written against.
add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601 WINVER=0x0601)

# The same commit builds into the same bytes wherever it is checked out and built: no build
# folder in the code (file names reach it through __FILE__ and debug information), and no link
# time in the PE header, where the linker would otherwise put one.
add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=>"
  "$<$<COMPILE_LANGUAGE:CXX>:-ffile-prefix-map=${PROJECT_BINARY_DIR}/=>")
add_link_options(LINKER:--no-insert-timestamp)
