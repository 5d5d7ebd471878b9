# Instrumented builds. GRAYLEVEL_SANITIZE builds everything with AddressSanitizer,
# UndefinedBehaviorSanitizer and LeakSanitizer. GRAYLEVEL_FUZZ adds libFuzzer's coverage counters
# to everything on top of the same sanitizers; only the fuzz targets link libFuzzer's main
# (fuzz/CMakeLists.txt). A sanitizer finding must end the run, so nothing recovers.
if(GRAYLEVEL_FUZZ AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "GRAYLEVEL_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++ "
                      "(or use the fuzz preset)")
endif()

if(GRAYLEVEL_SANITIZE OR GRAYLEVEL_FUZZ)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(GRAYLEVEL_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
