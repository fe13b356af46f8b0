# The printing test runs the program itself on a pseudo-terminal.
target_link_libraries(printing_binary_test PRIVATE pty_session)
add_dependencies(printing_binary_test binwise)
