# The toggle button and the activity monitor, driven with the toolkit's own
# mouse events and read back from the X server's pixels.
include(GoogleTest)
add_executable(toggle_controls_tests
  ${CMAKE_CURRENT_LIST_DIR}/toggle_mouse_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/toggle_paint_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/monitor_activity_test.cpp)
target_link_libraries(toggle_controls_tests PRIVATE controls_test_fixture)
gtest_discover_tests(toggle_controls_tests DISCOVERY_TIMEOUT 60)
