#!/usr/bin/env bash
# Runs browser_test.py (kezd's page in headless Chromium, driven by Selenium)
# with a Python that has Selenium: the first python3 on the PATH, else
# Debian's own, which python3-selenium installs for (a python3 of another
# packager, earlier on the PATH, lacks it). Arguments are passed on:
#   browser_test.sh KEZD DICT OUTDIR KEZCAT
# When no Python has Selenium the test says so and is skipped (status 77).
set -euo pipefail
test_script=$(dirname "$0")/browser_test.py
for python in python3 /usr/bin/python3; do
  if command -v "$python" >/dev/null && "$python" -c 'import selenium' 2>/dev/null; then
    exec "$python" "$test_script" "$@"
  fi
done
echo "SKIPPED: no python3 with Selenium (Debian: python3-selenium)"
exit 77
