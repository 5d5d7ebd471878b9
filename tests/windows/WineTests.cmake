# End-to-end under Wine: graylevel.exe on Xvfb under openbox, driven with xdotool
# (test_graylevel_wine.py) and read as a screen reader reads it (test_accessibility_wine.py).
# One CTest test per script and font setup runs every case, so that Wine's prefix is made once
# for each.
find_package(Python3 3.9 REQUIRED COMPONENTS Interpreter)

# The program once more, with a stored form that cannot be read: its start fails.
graylevel_windows_resource_script("${CMAKE_CURRENT_BINARY_DIR}/graylevel_damaged_form.rc"
  FORM "${CMAKE_CURRENT_SOURCE_DIR}/damaged/Unit1.dfm")
add_executable(graylevel_damaged_form WIN32 ${PROJECT_SOURCE_DIR}/src/main.cpp
  "${PROJECT_SOURCE_DIR}/platform/win32/Win32Resources.cpp"
  "${CMAKE_CURRENT_BINARY_DIR}/graylevel_damaged_form.rc")
target_link_libraries(graylevel_damaged_form PRIVATE platform_main graylevel_form platform_classes
  graylevel_warnings)

# The program once more, with a switch that makes the window system's start fail.
add_executable(graylevel_startup_faults WIN32 ${PROJECT_SOURCE_DIR}/src/main.cpp
  "${CMAKE_CURRENT_SOURCE_DIR}/wine/StartupFaults.cpp")
target_link_libraries(graylevel_startup_faults PRIVATE platform_main graylevel_form
  graylevel_resources platform_win32_program_resources user32 graylevel_warnings)

# What the tests do from inside Wine: show commands, system commands, the controls' places and
# the layer's measure of the form's font. It carries the program's manifest, so that the system
# gives it the same density awareness and measures as it does for the program.
add_executable(graylevel_wine_helper
  "${CMAKE_CURRENT_SOURCE_DIR}/wine/WineHelper.cpp"
  "${CMAKE_CURRENT_SOURCE_DIR}/wine/FontProbe.cpp")
target_link_libraries(graylevel_wine_helper PRIVATE platform_win32
  platform_win32_program_resources user32 shell32 ole32 uuid graylevel_warnings)

# A screen reader's view of the running program: a small Windows program that reads the form
# through oleacc from a process of its own (test_accessibility_wine.py).
# Its COM values are the driver's own wrappers, which free them through the driver's loaded COM
# functions.
add_executable(msaa_probe ${CMAKE_CURRENT_SOURCE_DIR}/msaa_probe.cpp
  ${PROJECT_SOURCE_DIR}/platform/win32/Win32ComLibraries.cpp
  ${PROJECT_SOURCE_DIR}/platform/win32/Win32SystemLibrary.cpp)
target_include_directories(msaa_probe PRIVATE ${PROJECT_SOURCE_DIR}/platform/win32)
target_link_options(msaa_probe PRIVATE -municode)
target_link_libraries(msaa_probe PRIVATE oleacc ole32 oleaut32 uuid graylevel_warnings)

# Narrator's view of it: the same reading through UI Automation's client (uia_probe), built where
# the compiler's headers declare that client and its identifiers (mingw-w64 12 and later; Debian
# 12's mingw-w64 has neither). Elsewhere the test finds the probe through GRAYLEVEL_UIA_PROBE, or
# is skipped.
include(CheckCXXSourceCompiles)
include(CMakePushCheckState)
cmake_push_check_state(RESET)
set(CMAKE_REQUIRED_LIBRARIES ole32 uuid)
check_cxx_source_compiles([[
#include <windows.h>
#include <ole2.h>
#include <uiautomation.h>
int main()
{
    IUIAutomation* automation = nullptr;
    return CoCreateInstance(CLSID_CUIAutomation, nullptr, CLSCTX_INPROC_SERVER, IID_IUIAutomation,
                            reinterpret_cast<void**>(&automation));
}]] GRAYLEVEL_HAVE_UIA_CLIENT)
cmake_pop_check_state()
set(uia_probe_argument "")
if(GRAYLEVEL_HAVE_UIA_CLIENT)
  add_executable(uia_probe ${CMAKE_CURRENT_SOURCE_DIR}/uia_probe.cpp
    ${PROJECT_SOURCE_DIR}/platform/win32/Win32ComLibraries.cpp
    ${PROJECT_SOURCE_DIR}/platform/win32/Win32SystemLibrary.cpp)
  target_include_directories(uia_probe PRIVATE ${PROJECT_SOURCE_DIR}/platform/win32)
  target_link_options(uia_probe PRIVATE -municode)
  target_link_libraries(uia_probe PRIVATE ole32 oleaut32 uuid graylevel_warnings)
  set(uia_probe_argument --uia-probe $<TARGET_FILE:uia_probe>)
endif()

# Each font setup in a prefix of its own: "machine" with the fonts Wine finds here for the form's
# face, "substitute" with a face of another height in its place, so that the form scales.
foreach(fonts machine substitute)
  add_test(NAME e2e_wine_${fonts}_fonts
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/test_graylevel_wine.py
            --fonts ${fonts}
            --helper $<TARGET_FILE:graylevel_wine_helper>
            --damaged $<TARGET_FILE:graylevel_damaged_form>
            --faults $<TARGET_FILE:graylevel_startup_faults>
            $<TARGET_FILE:graylevel>)
  add_test(NAME e2e_wine_accessibility_${fonts}_fonts
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/test_accessibility_wine.py
            --fonts ${fonts}
            --helper $<TARGET_FILE:graylevel_wine_helper> ${uia_probe_argument}
            $<TARGET_FILE:graylevel> $<TARGET_FILE:msaa_probe>)
  set_tests_properties(e2e_wine_${fonts}_fonts e2e_wine_accessibility_${fonts}_fonts
    PROPERTIES TIMEOUT 1800 LABELS e2e-wine)
endforeach()
