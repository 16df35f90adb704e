#!/usr/bin/env bash
# cluster_test.sh: kezcat under GNU parallel writes, byte for byte, what one
# kezcat writes for the whole file, keeping the text and as kez's word list
# (-w): on this machine (parallel --pipe-part -k, blocks of several sizes,
# every direction, the ways of looking words up and of showing the words the
# dictionary lacks) and over ssh on several hosts
# (parallel -S host1,host2 --basefile DICT), the hosts being throw-away users
# with an sshd of their own each on the loopback interface (see hosts.sh).
#
#   cluster_test.sh KEZCAT DICT
#
# Exit status 0 when all is the same, 1 when something differs or failed, 77
# (skipped; the reason is printed) when GNU parallel is missing, or when the
# hosts cannot be made here (not root, no sshd, no rsync): the local part
# then still runs first. Everything made (users, sshds, files) is removed on
# exit, also after a failure or an interrupt.
set -uo pipefail
export LC_ALL=C

SKIP=77
if (($# != 2)); then
  echo "usage: cluster_test.sh KEZCAT DICT" >&2
  exit 2
fi
KEZCAT=$(realpath "$1")
DICT=$(realpath "$2")
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source-path=SCRIPTDIR source=hosts.sh
source "$HERE/hosts.sh"

if ! command -v parallel >/dev/null; then
  echo "SKIPPED: GNU parallel is not installed (Debian package parallel)"
  exit "$SKIP"
fi

WORK=""
cleanup() {
  # An interrupt now would leave half of it behind.
  trap '' INT TERM HUP
  hosts_stop
  [[ -n "$WORK" ]] && rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

# The local side runs in a directory of its own with a HOME of its own (GNU
# parallel keeps its state and its citation notice's answer in ~/.parallel)
# and kezcat first on the PATH.
WORK=$(mktemp -d "${TMPDIR:-/tmp}/kez-cluster.XXXXXX") || exit 1
mkdir -p "$WORK/home/.parallel" "$WORK/bin" "$WORK/tmp"
: >"$WORK/home/.parallel/will-cite"
export HOME=$WORK/home TMPDIR=$WORK/tmp PATH=$WORK/bin:$PATH
ln -s "$KEZCAT" "$WORK/bin/kezcat"
cd "$WORK" || exit 1
cp "$DICT" dict.lng

# The text: lines of the dictionary's words on both sides, in any case, with
# words it lacks, separators of every kind (curly quotes, dashes, the
# ellipsis and possessives in UTF-8 among them), empty lines and CR LF line
# ends;
# made with a generator of its own, so the same bytes everywhere. "small" is
# 3.6 MB of it, "big" 12 copies of that (43 MB) and a last line
# without a line feed.
awk -v lines=48000 '
  function rnd(n) { x = (x * 16807) % 2147483647; return x % n }
  BEGIN { FS = "\"" }
  NF >= 5 { word[n++] = $2; word[n++] = $4 }
  END {
    x = 20261222
    seps = " |, |. |  |; |: |! |? |(|) |\"|/|-| 7 |#|...| = |[|]|`|\t|"
    # in UTF-8: the possessive of U+2019, the quotes U+201C and U+201D, the
    # em dash U+2014 and the ellipsis U+2026
    seps = seps "\342\200\231s |\342\200\234|\342\200\235 |\342\200\224|\342\200\246 "
    split(seps, sep, "|")
    for (l = 0; l < lines; l++) {
      if (rnd(40) == 0) { print ""; continue }
      line = ""
      for (k = rnd(24); k > 0; k--) {
        r = rnd(20)
        if (r < 2) w = "zq" rnd(500)
        else {
          w = word[rnd(n)]
          if (r == 2) w = toupper(w)
          else if (r == 3) w = toupper(substr(w, 1, 1)) substr(w, 2)
        }
        line = line w sep[1 + rnd(length(sep))]
      }
      if (rnd(30) == 0) line = line "\r"
      print line
    }
  }' dict.lng >small || exit 1
for _ in $(seq 12); do cat small; done >big
printf 'the last line has no line feed' >>big
echo "text: big $(wc -c <big) bytes, $(wc -l <big) lines; small $(wc -c <small) bytes"

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# same NAME EXPECTED GOT: the two files hold the same bytes.
same() {
  if cmp -s "$2" "$3"; then
    printf 'same: %s (%s bytes)\n' "$1" "$(wc -c <"$3")"
    return 0
  fi
  fail "$1 differs from one kezcat on the whole file"
  cmp "$2" "$3" | sed 's/^/  /'
  local line
  line=$(cmp "$2" "$3" 2>/dev/null | sed -n 's/.* line \([0-9]*\).*/\1/p')
  if [[ -n "$line" ]]; then
    echo "  one kezcat, line $line: $(sed -n "${line}p" "$2" | cut -c1-200)"
    echo "  parallel,   line $line: $(sed -n "${line}p" "$3" | cut -c1-200)"
  fi
  return 1
}

# The whole file through one kezcat, once per file and direction.
reference() {
  local file=$1 ref
  shift
  ref="ref$(printf '%s' "$*" | tr ' ' _)-$file"
  if [[ ! -f "$ref" ]]; then
    kezcat -f dict.lng "$@" "$file" >"$ref" || fail "kezcat -f dict.lng $* $file: status $?"
  fi
  echo "$ref"
}

# --- on this machine --------------------------------------------------------
# block, file, kezcat's options: the command as documented (32M) and blocks
# small enough for many jobs, in every direction, the text kept (found by
# either key, folded only or exact only; the words the dictionary lacks
# copied, marked or listed) and kez's word list (-w, with and without -c),
# each job on one thread or on all.
local_cases=(
  "32M big -e"
  "32M big -e -w"
  "1M big -e -j 1"
  "1M big -e -w -j 1"
  "1M small -g"
  "1M small -g -w"
  "1M small -a -c"
  "1M small -a -c -w"
  "100k small -a -m"
  "100k small -e -s -l"
  "100k small -g -c -j 2 -w"
)
for case in "${local_cases[@]}"; do
  read -r block file opts <<<"$case"
  read -ra opt <<<"$opts"
  ref=$(reference "$file" "${opt[@]}")
  if parallel --pipe-part -a "$file" --block "$block" -k kezcat -f dict.lng "${opt[@]}" >out; then
    same "parallel --pipe-part -a $file --block $block -k kezcat -f dict.lng $opts" "$ref" out
  else
    fail "parallel --pipe-part -a $file --block $block ... kezcat $opts: status $?"
  fi
done
for opts in "-e" "-e -w"; do
  read -ra opt <<<"$opts"
  ref=$(reference big "${opt[@]}")
  [[ -s "$ref" ]] || fail "kezcat $opts wrote nothing for big"
  if cmp -s big "$ref"; then fail "kezcat $opts wrote its input unchanged"; fi
done

# --- on several hosts -------------------------------------------------------
if ! why=$(hosts_missing); then
  if ((failures)); then exit 1; fi
  echo "SKIPPED: several hosts: $why"
  exit "$SKIP"
fi
hosts_start 2 "$KEZCAT" || {
  echo "FAIL: the hosts could not be made"
  exit 1
}
export PARALLEL_SSH=$HOSTS_SSH
# block, file, kezcat's options: blocks small enough to give both hosts work.
host_cases=(
  "4M big -e"
  "256k small -a -c -w"
)
for case in "${host_cases[@]}"; do
  read -r block file opts <<<"$case"
  read -ra opt <<<"$opts"
  ref=$(reference "$file" "${opt[@]}")
  rm -f joblog
  if parallel -S host1,host2 --basefile dict.lng --pipe-part -a "$file" --block "$block" -k \
    --joblog joblog kezcat -f dict.lng "${opt[@]}" >out; then
    same "parallel -S host1,host2 --basefile dict.lng --pipe-part -a $file --block $block -k kezcat -f dict.lng $opts" \
      "$ref" out
    for host in host1 host2; do
      jobs=$(awk -v h="$host" -F '\t' 'NR > 1 && $2 == h' joblog | wc -l)
      ((jobs > 0)) || fail "no job ran on $host"
    done
    echo "      jobs per host: $(awk -F '\t' 'NR > 1 { n[$2]++ } END { for (h in n) printf " %s %d", h, n[h] }' joblog)"
  else
    fail "parallel -S host1,host2 ... --block $block ... kezcat $opts: status $?"
  fi
done
for user in "${HOSTS_USERS[@]}"; do
  home=$(getent passwd "$user" | cut -d: -f6)
  cmp -s dict.lng "$home/dict.lng" || fail "--basefile did not put dict.lng in the home of $user"
done

if ((failures)); then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all the same"
