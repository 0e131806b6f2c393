# The fuzz targets' oracles without the fuzzer: each target fed its seeds and
# a fixed set of generated inputs by a plain driver, as a test. The everyday
# tests include them, and so do the cross builds, which have no GoogleTest.
# Where the library also scans 32 bytes at once, the reader's, the
# source's, the writer's and the documents' oracles run once more with the
# scan kept to 16.
foreach(target reader source writer option_word decoder as_saved)
  set(oracle ${target}_oracle)
  add_executable(${oracle} ${PROJECT_SOURCE_DIR}/fuzz/${target}_fuzz.cpp
                 ${PROJECT_SOURCE_DIR}/fuzz/standalone_driver.cpp ${PROJECT_SOURCE_DIR}/tests/block_source.cpp)
  target_link_libraries(${oracle} PRIVATE scrivlet_core scrivlet_test_support)
  add_test(NAME ${oracle} COMMAND ${oracle} ${PROJECT_SOURCE_DIR}/fuzz/corpus/${target})
  if(SCRIVLET_HAS_WIDE_SCAN AND (target STREQUAL "reader" OR target STREQUAL "source" OR target STREQUAL "writer"
     OR target STREQUAL "as_saved"))
    add_test(NAME ${oracle}_16_byte_scan COMMAND ${oracle} ${PROJECT_SOURCE_DIR}/fuzz/corpus/${target})
    set_tests_properties(${oracle}_16_byte_scan PROPERTIES ENVIRONMENT "SCRIVLET_SCAN_WIDTH=16")
  endif()
endforeach()
