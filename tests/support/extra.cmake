# The pseudo-terminal harness: runs a program in a pty and reads its screen
# through libvterm.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VTERM REQUIRED IMPORTED_TARGET vterm)
add_library(pty_session STATIC ${CMAKE_CURRENT_LIST_DIR}/pty_session.cpp)
target_include_directories(pty_session PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(pty_session PUBLIC PkgConfig::VTERM util)

# libvterm misplaces the character after a repeat (REP) that reaches the last
# column, so programs under test get an xterm-256color description without it.
set(pty_terminfo_dir "")
find_program(INFOCMP_PROGRAM infocmp)
find_program(TIC_PROGRAM tic)
if(INFOCMP_PROGRAM AND TIC_PROGRAM)
  execute_process(COMMAND ${INFOCMP_PROGRAM} -x xterm-256color
                  OUTPUT_VARIABLE xterm_description RESULT_VARIABLE infocmp_result ERROR_QUIET)
  if(infocmp_result EQUAL 0)
    string(REGEX REPLACE "rep=[^,]*," "" xterm_description "${xterm_description}")
    file(WRITE ${CMAKE_BINARY_DIR}/pty-terminfo/xterm-256color.src "${xterm_description}")
    execute_process(COMMAND ${TIC_PROGRAM} -x -o ${CMAKE_BINARY_DIR}/pty-terminfo
                            ${CMAKE_BINARY_DIR}/pty-terminfo/xterm-256color.src
                    RESULT_VARIABLE tic_result OUTPUT_QUIET ERROR_QUIET)
    if(tic_result EQUAL 0)
      set(pty_terminfo_dir ${CMAKE_BINARY_DIR}/pty-terminfo)
    endif()
  endif()
endif()
target_compile_definitions(pty_session PRIVATE PTY_TERMINFO_DIR="${pty_terminfo_dir}")
