#!/usr/bin/env bash
# Linting: the manual pages (mandoc, every message at every level counts),
# the sources under src/ (clang-tidy with the repository's .clang-tidy, over
# the compile commands of a clang build with line editing), and the shell
# scripts (bash -n, and shellcheck where it is installed).
set -euo pipefail
cd "$(dirname "$0")/.."

# shellcheck source=.ci/packages.sh
source .ci/packages.sh
install_missing mandoc clang clang-tidy libreadline-dev pkg-config libutf8proc-dev libpugixml-dev \
  libcpp-httplib-dev nlohmann-json3-dev

status=0

echo "-- mandoc -T lint"
if ! report=$(mandoc -T lint -W all man/kez.1 man/kez.5 man/kezcat.1 man/kezdict.1 man/kezd.8 2>&1) || [ -n "$report" ]; then
  echo "$report"
  echo "manual pages: not clean"
  status=1
fi

echo "-- clang-tidy"
build=build/lint
cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
  -DKEZ_LINE_EDITOR=ON -DKEZ_BUILD_TESTS=OFF -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
# Every source under src/ that the build compiles.
mapfile -t sources < <(find src -name '*.cpp' | LC_ALL=C sort)
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! printf '%s\n' "${sources[@]}" |
  xargs -d '\n' -P "$(nproc)" -n 2 clang-tidy -p "$build" --quiet >"$log" 2>&1; then
  grep -v '^[0-9]* warnings\? \(and [0-9]* errors\? \)\?generated\.$' "$log" || true
  echo "clang-tidy: not clean"
  status=1
fi

echo "-- shell scripts"
scripts=(.ci/run .ci/*.sh completion/kez.bash tests/service/*.sh)
for script in "${scripts[@]}"; do
  bash -n "$script" || status=1
done
if command -v shellcheck >/dev/null; then
  shellcheck -x .ci/run .ci/packages.sh .ci/lint.sh .ci/package.sh .ci/fuzz.sh completion/kez.bash \
    tests/service/*.sh || status=1
fi

exit "$status"
