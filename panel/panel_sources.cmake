# The editor panel: the panel with its controls, the port list and the
# panel's own painting. Compiled into the editor library.
set(BRINMESH_PANEL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/panel_painting.cpp
  ${CMAKE_CURRENT_LIST_DIR}/port_list_rows.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qor_plugin_panel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wx_listbox_simple.cpp)
