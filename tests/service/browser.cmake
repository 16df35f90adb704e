# kezd's page in a real browser: headless Chromium driven by Selenium, by
# keyboard alone, against kezd with editing on (tests/service/browser_test.py);
# its screenshots go to BUILD_DIR/browser. Skipped, with the reason, when
# Chromium, chromedriver or Selenium is missing.
add_test(NAME kezd_browser
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/browser_test.sh $<TARGET_FILE:kezd>
          ${PROJECT_SOURCE_DIR}/kez.lng ${CMAKE_BINARY_DIR}/browser $<TARGET_FILE:kezcat>)
set_tests_properties(kezd_browser PROPERTIES LABELS browser SKIP_RETURN_CODE 77 TIMEOUT 120)
