#!/usr/bin/env bash
# interactive_memory.sh: the peak memory (resident set, KiB) of one
# interactive session of 1 000 commands and of one of 100 000, on the sample
# dictionary, to show that a long session does not grow. A benchmark that
# prints figures, not a test.
#
#   bench/interactive_memory.sh [KEZ]   KEZ: the binary to measure (default:
#                                       the "release" preset's, built first)
#
# Each session adds one pair at its start and then cycles through ten other
# commands: two translations, "=", "!", "*case" twice, "*lcars" twice with a
# translation in the panel between, and "?". /usr/bin/time (Debian's "time")
# reads the peak.
set -euo pipefail

export LC_ALL=C
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
if [ $# -ge 1 ]; then
  KEZ=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
else
  (cd "$ROOT" && cmake --preset release >/dev/null && cmake --build --preset release --target kez >/dev/null)
  KEZ=$ROOT/build/release/kez
fi
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (package time)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$ROOT/kez.lng" "$work/"

commands() {
  awk -v n="$1" 'BEGIN {
    split("the cat sat on the mat|=|!|*case|GOOD MORNING|*case|*lcars|hello friend|*lcars|?", c, "|")
    print "+sun tor"
    for (i = 1; i < n; i++) print c[i % 10 + 1]
  }'
}

printf '%10s  %14s\n' commands "peak RSS (KiB)"
for n in 1000 100000; do
  commands "$n" >"$work/in-$n"
  rss=$(cd "$work" && /usr/bin/time -f %M "$KEZ" <"in-$n" 2>&1 >/dev/null)
  printf '%10s  %14s\n' "$n" "$rss"
done
