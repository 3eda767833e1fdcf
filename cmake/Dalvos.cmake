# Helpers shared by the subsystem folders.
#
# dalvos_layer(<name> [DEPS <libs...>] [QT <components...>])
#   Builds every .cpp of the calling folder into the static library
#   dalvos_<name>. A ui/ subfolder, if present, becomes dalvos_<name>_ui,
#   the only place of the layer that may use Qt Widgets.
function(dalvos_layer name)
  cmake_parse_arguments(L "" "" "DEPS;QT" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  file(GLOB _hdr CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  if(NOT _src)
    return()
  endif()
  add_library(dalvos_${name} STATIC ${_src} ${_hdr})
  target_include_directories(dalvos_${name} PUBLIC "${CMAKE_SOURCE_DIR}")
  target_link_libraries(dalvos_${name} PUBLIC ${L_DEPS})
  foreach(c IN LISTS L_QT)
    target_link_libraries(dalvos_${name} PUBLIC Qt6::${c})
  endforeach()
  set_property(GLOBAL APPEND PROPERTY DALVOS_ALL_LIBS dalvos_${name})

  if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/ui")
    file(GLOB _uisrc CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/ui/*.cpp")
    file(GLOB _uihdr CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/ui/*.h")
    if(_uisrc)
      add_library(dalvos_${name}_ui STATIC ${_uisrc} ${_uihdr})
      set_target_properties(dalvos_${name}_ui PROPERTIES AUTOMOC ON)
      target_link_libraries(dalvos_${name}_ui PUBLIC dalvos_${name} Qt6::Widgets)
      set_property(GLOBAL APPEND PROPERTY DALVOS_ALL_LIBS dalvos_${name}_ui)
    endif()
  endif()
endfunction()

# dalvos_window_layer(<name> [DEPS <libs...>]): a window subsystem, Qt Widgets throughout.
function(dalvos_window_layer name)
  cmake_parse_arguments(L "" "" "DEPS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  file(GLOB _hdr CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  add_library(dalvos_${name} STATIC ${_src} ${_hdr})
  set_target_properties(dalvos_${name} PROPERTIES AUTOMOC ON)
  target_include_directories(dalvos_${name} PUBLIC "${CMAKE_SOURCE_DIR}")
  target_link_libraries(dalvos_${name} PUBLIC ${L_DEPS} Qt6::Widgets)
  set_property(GLOBAL APPEND PROPERTY DALVOS_ALL_LIBS dalvos_${name})
endfunction()
