# What Windows reads from graylevel.exe, checked in the file itself (tests/windows/pe_file.py),
# so the 32-bit program, which this machine cannot start, is checked too. Debian's interpreter,
# where python3-pefile is installed, which may not be the first python3 on PATH.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(graylevel_pe_machine x86-64)
else()
  set(graylevel_pe_machine i386)
endif()
add_test(NAME pe_file
  COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/test_pe_file.py
          $<TARGET_FILE:graylevel> ${graylevel_pe_machine} ${PROJECT_VERSION}
          ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
set_tests_properties(pe_file PROPERTIES TIMEOUT 120 LABELS pe-file)
