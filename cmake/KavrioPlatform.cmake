# Build-side half of the platform layer: how plug-ins are named and where
# they go. The run-time half lives in core/engine/Platform.h.

# kavrio_add_plugin(<name> SOURCES ... [LIBS ...] [OUTPUT_DIR dir])
# A plug-in is a loadable module without the "lib" prefix (PCom_Basic.so),
# placed in the "plugins" folder beside the program.
function(kavrio_add_plugin name)
  cmake_parse_arguments(ARG "" "OUTPUT_DIR" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_OUTPUT_DIR)
    set(ARG_OUTPUT_DIR ${KAVRIO_PLUGIN_DIR})
  endif()
  add_library(${name} MODULE ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY ${ARG_OUTPUT_DIR})
  target_link_libraries(${name} PRIVATE qvKavrio ${ARG_LIBS})
endfunction()
