# window_snapshot: shows the main window with a movie loaded and saves a picture of the screen.
if(TARGET app)
add_executable(window_snapshot ${CMAKE_CURRENT_SOURCE_DIR}/window_snapshot.cpp)
target_link_libraries(window_snapshot PRIVATE app)
qz_warnings(window_snapshot)
endif()

# swfconvert: runs one conversion through the main window without a display (a developer tool).
if(TARGET app)
add_executable(swfconvert ${CMAKE_CURRENT_SOURCE_DIR}/swfconvert.cpp)
target_link_libraries(swfconvert PRIVATE app)
qz_warnings(swfconvert)
endif()

# about_picture: draws the about box's title picture and writes it as src/app/about_picture_data.cpp.
if(TARGET gif AND TARGET imaging)
add_executable(about_picture ${CMAKE_CURRENT_SOURCE_DIR}/about_picture.cpp)
target_link_libraries(about_picture PRIVATE gif imaging platform)
qz_warnings(about_picture)
endif()
