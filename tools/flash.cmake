# swfrender: renders a movie frame with our player into a BMP (built with the project, not installed).
add_executable(swfrender ${CMAKE_CURRENT_SOURCE_DIR}/swfrender.cpp)
target_link_libraries(swfrender PRIVATE flash platform)
qz_warnings(swfrender)
# swfactions: lists a movie's scripts as action records (a developer's look into movies).
add_executable(swfactions ${CMAKE_CURRENT_SOURCE_DIR}/swfactions.cpp)
target_link_libraries(swfactions PRIVATE flash_movie platform)
qz_warnings(swfactions)
