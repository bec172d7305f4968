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

# kavrio_plugin_kind_folders(<folders var> <sources var> <glob>)
# A plug-in keeps every kind it offers in a folder of its own (class files
# and resource file beside each other); the folders matching the glob below
# the current source folder, and their sources, are picked up by themselves,
# so adding a kind takes its folder and its line in the plug-in's factory.
function(kavrio_plugin_kind_folders folders_var sources_var pattern)
  file(GLOB folders LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${pattern})
  set(kept)
  set(sources)
  foreach(folder IN LISTS folders)
    if(IS_DIRECTORY ${folder})
      list(APPEND kept ${folder})
      file(GLOB folder_sources CONFIGURE_DEPENDS ${folder}/*.h ${folder}/*.cpp ${folder}/*.qrc)
      list(APPEND sources ${folder_sources})
    endif()
  endforeach()
  set(${folders_var} ${kept} PARENT_SCOPE)
  set(${sources_var} ${sources} PARENT_SCOPE)
endfunction()

# Where Qt has its X11 platform, core/gui/PlatformDragPointer asks the X
# server for the pointer and counts the drags of other programs that enter
# the program's windows, on Qt's own X connection (QX11Info, package
# libqt5x11extras5-dev, and xcb): KAVRIO_X11 tells, and KAVRIO_X11_LIBS names
# what it links. The tests' own X programs need the shape extension too.
find_package(Qt5 5.15 QUIET COMPONENTS Gui X11Extras)
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(KAVRIO_XCB QUIET IMPORTED_TARGET xcb)
  pkg_check_modules(KAVRIO_XCB_SHAPE QUIET IMPORTED_TARGET xcb-shape)
endif()
if(TARGET Qt5::QXcbIntegrationPlugin AND TARGET Qt5::X11Extras AND TARGET PkgConfig::KAVRIO_XCB)
  set(KAVRIO_X11 ON)
  set(KAVRIO_X11_LIBS Qt5::X11Extras PkgConfig::KAVRIO_XCB)
else()
  set(KAVRIO_X11 OFF)
  set(KAVRIO_X11_LIBS)
  message(STATUS "Qt's X11 platform, QX11Info or xcb not found: "
                 "the pointer is not asked of the window system")
endif()
