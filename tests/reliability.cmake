# Reliability: failures injected into language-file writes, real faults of
# files, devices and pipes met by the built binary, sizes far past the usual,
# and the fuzz targets' corpora replayed as plain tests.

# In memory and in scratch directories, through the libraries.
add_executable(kez_fault_tests
  fault_langfile_test.cpp
  fault_stream_test.cpp
  scratch_dir.cpp)
target_link_libraries(kez_fault_tests PRIVATE kez_front kez_test_fs kez_warnings
  GTest::gtest_main)
# A fault that makes a run take for ever fails by the time limit.
gtest_discover_tests(kez_fault_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)

# The built binary in scratch directories: real faults and large sizes.
add_executable(kez_fault_e2e_tests
  e2e_support.cpp
  scratch_dir.cpp
  fault_e2e_test.cpp
  reliability_sizes_test.cpp)
target_link_libraries(kez_fault_e2e_tests PRIVATE kez_front kez_warnings GTest::gtest_main)
target_compile_definitions(kez_fault_e2e_tests PRIVATE KEZ_BINARY="$<TARGET_FILE:kez>")
add_dependencies(kez_fault_e2e_tests kez)
gtest_discover_tests(kez_fault_e2e_tests DISCOVERY_TIMEOUT 60
  PROPERTIES LABELS e2e TIMEOUT 300)

# The fuzz targets' corpora replayed through the targets themselves.
set(KEZ_FUZZ_DIR ${PROJECT_SOURCE_DIR}/fuzz)
add_executable(kez_corpus_tests
  reliability_corpus_test.cpp
  ${KEZ_FUZZ_DIR}/fuzz_support.cpp
  ${KEZ_FUZZ_DIR}/langfile_fuzz.cpp
  ${KEZ_FUZZ_DIR}/lookup_fuzz.cpp
  ${KEZ_FUZZ_DIR}/stream_fuzz.cpp
  ${KEZ_FUZZ_DIR}/interactive_fuzz.cpp
  ${KEZ_FUZZ_DIR}/cmdline_fuzz.cpp)
target_include_directories(kez_corpus_tests PRIVATE ${KEZ_FUZZ_DIR}
                           ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(kez_corpus_tests PRIVATE KEZ_FUZZ_REPLAY
  KEZ_FUZZ_CORPUS="${KEZ_FUZZ_DIR}/corpus")
target_link_libraries(kez_corpus_tests PRIVATE kez_front kez_test_fs kez_warnings
  GTest::gtest_main)
gtest_discover_tests(kez_corpus_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
