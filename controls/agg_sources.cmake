# The AGG control base with its drawing surface, and the text panel built on it.
list(APPEND BRINMESH_CONTROL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/dib_surface.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wx_agg_control.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_panel.cpp)
