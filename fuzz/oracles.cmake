# The fuzz targets' oracles without the fuzzer: each target fed its seeds and
# a fixed set of generated inputs by a plain driver, as a test. The everyday
# tests include them, and so do the cross builds, which have no GoogleTest.
foreach(target reader writer option_word)
  add_executable(${target}_oracle ${PROJECT_SOURCE_DIR}/fuzz/${target}_fuzz.cpp
                 ${PROJECT_SOURCE_DIR}/fuzz/standalone_driver.cpp ${PROJECT_SOURCE_DIR}/tests/block_source.cpp)
  target_include_directories(${target}_oracle PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${target}_oracle PRIVATE scrivlet_core)
  add_test(NAME ${target}_oracle COMMAND ${target}_oracle ${PROJECT_SOURCE_DIR}/fuzz/corpus/${target})
endforeach()
