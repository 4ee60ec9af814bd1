pkg_check_modules(FUZZ_CAIRO REQUIRED IMPORTED_TARGET cairo fontconfig)
qz_fuzz(fuzz_avm2_regexp SOURCES ${CMAKE_CURRENT_LIST_DIR}/avm2_regexp_fuzz.cpp DEPS flash_avm2_support)
qz_fuzz(fuzz_avm2_json SOURCES ${CMAKE_CURRENT_LIST_DIR}/avm2_json_fuzz.cpp DEPS flash_avm2_support)
qz_fuzz(fuzz_avm2_text SOURCES ${CMAKE_CURRENT_LIST_DIR}/avm2_text_fuzz.cpp DEPS flash_avm2_support)
qz_fuzz(fuzz_avm2_xml SOURCES ${CMAKE_CURRENT_LIST_DIR}/avm2_xml_fuzz.cpp DEPS flash_avm2_support)
qz_fuzz(fuzz_flash_movie SOURCES ${CMAKE_CURRENT_LIST_DIR}/flash_movie_fuzz.cpp
  DEPS flash_render flash_avm1 flash_avm2_stage platform PkgConfig::FUZZ_CAIRO)
qz_fuzz(fuzz_flash_actions SOURCES ${CMAKE_CURRENT_LIST_DIR}/flash_actions_fuzz.cpp
  DEPS flash_render flash_avm1 platform PkgConfig::FUZZ_CAIRO)
qz_fuzz(fuzz_flash_script_xml SOURCES ${CMAKE_CURRENT_LIST_DIR}/flash_script_xml_fuzz.cpp
  DEPS flash_avm1 flash_script_support platform)
qz_fuzz(fuzz_avm2_abc SOURCES ${CMAKE_CURRENT_LIST_DIR}/flash_avm2_fuzz.cpp DEPS flash_avm2 platform)
qz_fuzz(fuzz_avm2_amf SOURCES ${CMAKE_CURRENT_LIST_DIR}/avm2_amf_fuzz.cpp DEPS flash_avm2 platform)
qz_fuzz(fuzz_avm2_movie SOURCES ${CMAKE_CURRENT_LIST_DIR}/flash_avm2_movie_fuzz.cpp
  DEPS flash_render flash_avm1 flash_avm2_stage platform PkgConfig::FUZZ_CAIRO)
qz_fuzz(fuzz_avm2_loader SOURCES ${CMAKE_CURRENT_LIST_DIR}/flash_avm2_loader_fuzz.cpp
  DEPS flash_render flash_avm1 flash_avm2_stage platform PkgConfig::FUZZ_CAIRO)
qz_fuzz(fuzz_flash_filters SOURCES ${CMAKE_CURRENT_LIST_DIR}/flash_filters_fuzz.cpp
  DEPS flash_render flash_avm1 platform PkgConfig::FUZZ_CAIRO)
qz_fuzz(fuzz_flash_video SOURCES ${CMAKE_CURRENT_LIST_DIR}/flash_video_fuzz.cpp DEPS flash_video)
qz_fuzz(fuzz_flash_video_tags SOURCES ${CMAKE_CURRENT_LIST_DIR}/flash_video_tags_fuzz.cpp
  DEPS flash_render flash_avm1 flash_avm2_stage platform PkgConfig::FUZZ_CAIRO)
qz_fuzz(fuzz_flash_text SOURCES ${CMAKE_CURRENT_LIST_DIR}/flash_text_fuzz.cpp DEPS flash_text platform PkgConfig::FUZZ_CAIRO)
qz_fuzz(fuzz_flash_context3d SOURCES ${CMAKE_CURRENT_LIST_DIR}/flash_context3d_fuzz.cpp DEPS flash_render)
qz_fuzz(fuzz_flash_bitmap_data SOURCES ${CMAKE_CURRENT_LIST_DIR}/flash_bitmap_data_fuzz.cpp DEPS flash_render)
qz_fuzz(fuzz_flash_shader SOURCES ${CMAKE_CURRENT_LIST_DIR}/flash_shader_fuzz.cpp DEPS flash_render)
qz_fuzz(fuzz_flash_bitmap_tags SOURCES ${CMAKE_CURRENT_LIST_DIR}/flash_bitmap_tags_fuzz.cpp DEPS flash_movie)
