# The window against the command line, on the same files in the same run.
add_executable(window_rounds window_rounds.cpp)
target_link_libraries(window_rounds PRIVATE tarvik_window tarvik_cli tarvik_test_fixtures
                                    tarvik_build_rules)
if(WIN32)
  target_sources(window_rounds PRIVATE ${TARVIK_WINDOW_RESOURCES})
endif()
