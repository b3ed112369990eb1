# The AGG control base, its drawing surface and the text panel.
include(GoogleTest)
add_executable(agg_controls_tests
  ${CMAKE_CURRENT_LIST_DIR}/agg_surface_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/agg_control_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/agg_text_panel_test.cpp)
target_link_libraries(agg_controls_tests PRIVATE controls_test_fixture)
gtest_discover_tests(agg_controls_tests DISCOVERY_TIMEOUT 60)
