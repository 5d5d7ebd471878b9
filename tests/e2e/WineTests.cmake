# End-to-end under Wine: graylevel.exe on Xvfb under openbox, driven with xdotool
# (test_graylevel_wine.py). One CTest test runs every case, so that Wine's prefix is made once.
find_package(Python3 3.9 REQUIRED COMPONENTS Interpreter)

# The program once more, with a stored form that cannot be read: its start fails.
graylevel_windows_resource_script("${CMAKE_CURRENT_BINARY_DIR}/graylevel_damaged_form.rc"
  FORM "${PROJECT_SOURCE_DIR}/tests/e2e/damaged/Unit1.dfm")
add_executable(graylevel_damaged_form WIN32 src/main.cpp
  "${PROJECT_SOURCE_DIR}/platform/win32/Win32Resources.cpp"
  "${CMAKE_CURRENT_BINARY_DIR}/graylevel_damaged_form.rc")
target_link_libraries(graylevel_damaged_form PRIVATE platform_main graylevel_form platform_classes
  graylevel_warnings)

add_test(NAME e2e_wine
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tests/e2e/test_graylevel_wine.py
          $<TARGET_FILE:graylevel> $<TARGET_FILE:graylevel_damaged_form>)
set_tests_properties(e2e_wine PROPERTIES TIMEOUT 1800 LABELS e2e-wine)
