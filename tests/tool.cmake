# The tool as people meet it: the manual page against the program's own
# texts, Tab completion and line sources at the prompt, and the prompt on a
# terminal.

add_executable(kez_tool_tests
  tool_man_test.cpp
  tool_completion_test.cpp
  tool_line_source_test.cpp
  scratch_dir.cpp)
target_link_libraries(kez_tool_tests PRIVATE kez_front kez_warnings GTest::gtest_main)
target_compile_definitions(kez_tool_tests PRIVATE
  KEZ_MAN_PAGE="${PROJECT_SOURCE_DIR}/man/kez.1")
gtest_discover_tests(kez_tool_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS tool)

# The built binary driven through a pseudo-terminal; skipped in a build
# without line editing.
add_executable(kez_tty_tests tool_tty_test.cpp scratch_dir.cpp)
target_link_libraries(kez_tty_tests PRIVATE kez_front kez_warnings GTest::gtest_main util)
if(KEZ_HAVE_LINE_EDITOR)
  set(_kez_test_line_editor 1)
else()
  set(_kez_test_line_editor 0)
endif()
target_compile_definitions(kez_tty_tests PRIVATE KEZ_BINARY="$<TARGET_FILE:kez>"
  KEZ_TEST_LINE_EDITOR=${_kez_test_line_editor})
add_dependencies(kez_tty_tests kez)
gtest_discover_tests(kez_tty_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS tty)
