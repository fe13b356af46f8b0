# The console on a real terminal: a driver program run in a pseudo-terminal.
add_executable(console_driver ${CMAKE_CURRENT_LIST_DIR}/console_driver.cpp)
target_link_libraries(console_driver PRIVATE binwise_terminal)
if(TARGET real_terminal_test)
  target_link_libraries(real_terminal_test PRIVATE pty_session)
  target_compile_definitions(real_terminal_test PRIVATE CONSOLE_DRIVER="$<TARGET_FILE:console_driver>")
  add_dependencies(real_terminal_test console_driver)
endif()
