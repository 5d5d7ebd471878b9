# The Windows build, cross-compiled with mingw-w64 (cmake/Toolchain-*-w64-mingw32.cmake). The
# application and the layer are the same source as on Linux; Win32 replaces Qt and POSIX below
# the layer's plain interfaces, and the resources are real Windows resources compiled by windres.

enable_language(RC)

# Benchmarks and fuzzing are measured on Linux; the build machine runs neither for Windows.
set(GRAYLEVEL_BENCH OFF)

# Programs built here run under Wine, each in a fresh prefix.
set(CMAKE_CROSSCOMPILING_EMULATOR "${PROJECT_SOURCE_DIR}/scripts/wine.sh")

# Windows 7 is the oldest system the program is written against.
add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601 WINVER=0x0601)

# The same commit builds into the same bytes wherever it is checked out and built: no build
# folder in the code (file names reach it through __FILE__ and debug information), and no link
# time in the PE header, where the linker would otherwise put one.
add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=>"
  "$<$<COMPILE_LANGUAGE:CXX>:-ffile-prefix-map=${PROJECT_BINARY_DIR}/=>")
add_link_options(LINKER:--no-insert-timestamp)

# The form compiler runs on the build machine, so it is built there, apart from the program.
include(ExternalProject)
set(graylevel_host_tools_dir "${CMAKE_BINARY_DIR}/host-tools")
set(graylevel_host_formc "${graylevel_host_tools_dir}/graylevel-formc")
ExternalProject_Add(graylevel_host_tools
  SOURCE_DIR "${PROJECT_SOURCE_DIR}/tools"
  BINARY_DIR "${graylevel_host_tools_dir}"
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release
  BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target graylevel-formc
  INSTALL_COMMAND ""
  # The tool's own build decides what is out of date.
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS "${graylevel_host_formc}")

# graylevel_windows_resource_script(<out.rc> [FORM <text form>]): the stored form TFORM1 (from
# src/Unit1.dfm unless FORM names another) and the icon MAINICON as a resource script, with the
# binary form stream and the .ico file it names written beside it.
function(graylevel_windows_resource_script out_rc)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "FORM" "")
  if(NOT arg_FORM)
    set(arg_FORM "${PROJECT_SOURCE_DIR}/src/Unit1.dfm")
  endif()
  add_custom_command(
    OUTPUT "${out_rc}"
    COMMAND "${graylevel_host_formc}"
            --resources "${PROJECT_SOURCE_DIR}/resources"
            --form "TFORM1=${arg_FORM}"
            --icon "${PROJECT_SOURCE_DIR}/resources/mainicon.xpm"
            --rc "${out_rc}"
            --depfile "${out_rc}.d"
    DEPENDS graylevel_host_tools "${graylevel_host_formc}"
            "${arg_FORM}"
            "${PROJECT_SOURCE_DIR}/resources/mainicon.xpm"
            "${PROJECT_SOURCE_DIR}/resources/flower-100x100.bmp"
    DEPFILE "${out_rc}.d"
    COMMENT "Compiling forms and icon into a resource script"
    VERBATIM)
endfunction()

# The executable's resources and the table the layer reads them through. An object library,
# because a static archive would drop the compiled resources: nothing refers to them by symbol.
macro(graylevel_windows_resources)
  graylevel_windows_resource_script("${CMAKE_CURRENT_BINARY_DIR}/graylevel.rc")
  add_library(graylevel_resources OBJECT
    "${PROJECT_SOURCE_DIR}/platform/win32/Win32Resources.cpp"
    "${CMAKE_CURRENT_BINARY_DIR}/graylevel.rc")
  target_link_libraries(graylevel_resources PUBLIC platform_classes PRIVATE graylevel_warnings)
endmacro()

# graylevel.exe, once platform/win32 has its entry, and the window-less unit tests.
macro(graylevel_windows_program)
  if(TARGET platform_main)
    add_executable(graylevel WIN32 src/main.cpp)
    target_link_libraries(graylevel PRIVATE platform_main graylevel_form graylevel_resources
      platform_win32_program_resources graylevel_warnings)
  endif()
  if(GRAYLEVEL_TESTS)
    enable_testing()
    include(cmake/WindowsGoogleTest.cmake)
    add_subdirectory(tests/support)
    add_subdirectory(tests)
  endif()
  if(TARGET platform_main AND GRAYLEVEL_TESTS)
    enable_testing()
    include(${PROJECT_SOURCE_DIR}/tests/e2e/WineTests.cmake)
    include(${PROJECT_SOURCE_DIR}/tests/windows/PeFileTests.cmake)
  endif()
  if(TARGET platform_main)
    include(${PROJECT_SOURCE_DIR}/packaging/windows/Installer.cmake)
  endif()
  # The start-up benchmark runs under Wine, apart from the Linux benchmarks.
  if(TARGET platform_main)
    add_subdirectory(bench/startup_windows)
  endif()
endmacro()
