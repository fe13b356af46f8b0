# The pseudo-terminal harness: runs a program in a pty and reads its screen
# through libvterm.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VTERM REQUIRED IMPORTED_TARGET vterm)
add_library(pty_session STATIC ${CMAKE_CURRENT_LIST_DIR}/pty_session.cpp)
target_include_directories(pty_session PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(pty_session PUBLIC PkgConfig::VTERM util)
