# swfrender: renders a movie frame with our player into a BMP (built with the project, not installed).
add_executable(swfrender ${CMAKE_CURRENT_SOURCE_DIR}/swfrender.cpp)
target_link_libraries(swfrender PRIVATE flash platform)
qz_warnings(swfrender)
