# The fuzz targets' oracles without the fuzzer: each target fed its seeds and
# a fixed set of generated inputs by a plain driver, as a test. The everyday
# tests include them, and so do the cross builds, which have no GoogleTest.
# Where the library also scans 32 bytes at once, the oracles run once more
# against its 16-byte scan alone.
set(oracle_libraries scrivlet_core)
if(TARGET scrivlet_core_narrow)
  list(APPEND oracle_libraries scrivlet_core_narrow)
endif()
foreach(library ${oracle_libraries})
  string(REPLACE "scrivlet_core" "" suffix ${library})
  foreach(target reader writer option_word)
    set(oracle ${target}_oracle${suffix})
    add_executable(${oracle} ${PROJECT_SOURCE_DIR}/fuzz/${target}_fuzz.cpp
                   ${PROJECT_SOURCE_DIR}/fuzz/standalone_driver.cpp ${PROJECT_SOURCE_DIR}/tests/block_source.cpp)
    target_include_directories(${oracle} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(${oracle} PRIVATE ${library})
    add_test(NAME ${oracle} COMMAND ${oracle} ${PROJECT_SOURCE_DIR}/fuzz/corpus/${target})
  endforeach()
endforeach()
