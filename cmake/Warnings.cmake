# The one place that says which warnings our own code is built with. Every target of ours links
# graylevel_warnings; third-party headers come in as system includes and stay out of it.
#
# Warnings are not errors here: a build someone else configures (a distribution's flags, a newer
# compiler) must not fail on a warning we have not seen. Our presets and CI turn them into errors
# with CMAKE_COMPILE_WARNING_AS_ERROR, which `cmake --compile-no-warning-as-error` can undo.
add_library(graylevel_warnings INTERFACE)
target_compile_options(graylevel_warnings INTERFACE -Wall -Wextra -Wpedantic)
