qz_bench(imaging_bench SOURCES imaging_bench.cpp DEPS imaging)
add_executable(resize_frame resize_frame.cpp)
target_link_libraries(resize_frame PRIVATE imaging)
qz_warnings(resize_frame)
