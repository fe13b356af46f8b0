# The program itself, run on a pseudo-terminal.
target_link_libraries(binary_test PRIVATE pty_session)
add_dependencies(binary_test binwise)
