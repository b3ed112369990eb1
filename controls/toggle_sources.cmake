# The toggle button and the activity monitor built of it.
list(APPEND BRINMESH_CONTROL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/wx_toggle_simple.cpp
  ${CMAKE_CURRENT_LIST_DIR}/monitor_activity.cpp)
