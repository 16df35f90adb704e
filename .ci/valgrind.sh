#!/usr/bin/env bash
# Valgrind memcheck over the end-to-end tests: builds kez and the tests in
# build/valgrind (no sanitizers), puts a wrapper in the place of the kez
# binary that the tests run, so that every run of kez runs under memcheck,
# and runs the tests labelled e2e. Fails when a test fails or memcheck
# reports any error or leak. Not part of CI: it takes minutes.
#
#   VALGRIND_TESTS   a ctest -R pattern to run only some tests (default: all e2e)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build="$root/build/valgrind"

dpkg -s valgrind >/dev/null 2>&1 || {
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends valgrind
}

# The wrapper of an earlier run must go, or the build would keep it as kez.
rm -f "$build/kez" "$build/kez.real"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build"

logs=$(mktemp -d "${TMPDIR:-/tmp}/kez-valgrind-XXXXXX")
trap 'rm -f "$build/kez"; mv -f "$build/kez.real" "$build/kez" 2>/dev/null || true' EXIT
mv "$build/kez" "$build/kez.real"
# The log is opened by the wrapper on a high descriptor: a log file opened by
# valgrind itself could take the number of a standard stream a test closed.
cat >"$build/kez" <<WRAP
#!/bin/sh
exec 9>"$logs/memcheck.\$\$.log"
exec valgrind -q --tool=memcheck --error-exitcode=99 --leak-check=full \\
  --show-leak-kinds=definite,indirect,possible --errors-for-leak-kinds=definite,indirect,possible \\
  --log-fd=9 "$build/kez.real" "\$@"
WRAP
chmod +x "$build/kez"

status=0
(cd "$build" && ctest -L e2e ${VALGRIND_TESTS:+-R "$VALGRIND_TESTS"} -j "$(nproc)" \
  --timeout 900 --output-on-failure) || status=$?

runs=$(find "$logs" -name 'memcheck.*.log' | wc -l)
reports=$(find "$logs" -name 'memcheck.*.log' -size +0c)
echo "== memcheck: $runs runs of kez"
if [ -n "$reports" ]; then
  echo "memcheck reported errors:"
  for log in $reports; do
    echo "-- $log"
    cat "$log"
  done
  status=1
else
  echo "memcheck: no errors, no leaks"
fi
rm -rf "$logs"
exit "$status"
