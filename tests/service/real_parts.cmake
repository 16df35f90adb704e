# kezd against programs written by others, each test starting what it needs
# on free ports of the loopback interface and stopping it again:
#   client  the npm package libretranslate, a LibreTranslate client, run by
#           Node; installed beforehand, out of the source tree, by
#           tests/service/install_client.sh BUILD_DIR (it needs the npm
#           registry), into BUILD_DIR/service-client
#   load    wrk, with and without keep-alive, over 1 and 256 connections
#   proxy   nginx in front of two kezd, one of them killed on the way
# Each is skipped, with the reason, when its program is missing.
set(_kez_service_dir ${CMAKE_CURRENT_LIST_DIR})

add_test(NAME kezd_client
  COMMAND bash ${_kez_service_dir}/client_test.sh $<TARGET_FILE:kezd> $<TARGET_FILE:kezcat>
          ${PROJECT_SOURCE_DIR}/kez.lng ${CMAKE_BINARY_DIR}/service-client)
set_tests_properties(kezd_client PROPERTIES LABELS client SKIP_RETURN_CODE 77 TIMEOUT 90)

# Alone, so that its load slows no other test down.
add_test(NAME kezd_load
  COMMAND bash ${_kez_service_dir}/load_test.sh $<TARGET_FILE:kezd> ${PROJECT_SOURCE_DIR}/kez.lng)
set_tests_properties(kezd_load PROPERTIES LABELS load SKIP_RETURN_CODE 77 TIMEOUT 150
  RUN_SERIAL TRUE)

add_test(NAME kezd_proxy
  COMMAND bash ${_kez_service_dir}/proxy_test.sh $<TARGET_FILE:kezd> ${PROJECT_SOURCE_DIR}/kez.lng)
set_tests_properties(kezd_proxy PROPERTIES LABELS proxy SKIP_RETURN_CODE 77 TIMEOUT 120)
