#!/usr/bin/env bash
# run.sh: builds the benchmarks and prints every figure kez's performance is
# quoted by, in one run on the same files.
#
#   bench/run.sh [MB]        MB: corpus size in megabytes of 10^6 bytes (default 200)
#
# Environment:
#   KEZ_BENCH_QUICK=1   a short run: corpus of 2 MB unless MB is given, 3 rounds
#                       without warm-up, 20 start-up rounds, short micro-benchmarks
#   ROUNDS, WARMUP      timed and untimed rounds of the throughput tables (5, 1)
#   START_ROUNDS        rounds of the start-up table (50)
#   KEZCAT_START_ROUNDS rounds of kezcat's start-up table (2000; quick: 200)
#   KEZ_BENCH_SSH=0     leaves out the table of GNU parallel over ssh (which,
#                       run as root, makes a throw-away user and sshd on the
#                       loopback interface for it, see tests/cluster/hosts.sh)
#   MICRO_MIN_TIME      Google Benchmark minimum time per benchmark, seconds (0.05)
#   MICRO_FILTER        a --benchmark_filter for the micro-benchmarks (all)
#   KEZ_BENCH_ONLY      the parts to run, of: checks stream scaling startup
#                       dictsize kezcat text phrases kezdict service ssh micro (all); the build and the
#                       data come first whatever it says
#
# Steps: configure and build the "bench" preset (build/bench, Release); make
# (or reuse, in build/bench/data) the 100-, 1000- and 8000-pair dictionaries,
# the synthetic corpus and the English prose corpus (for the sample
# dictionary kez.lng); check that kez and bench/translate.awk write the same
# bytes in all three modes and both case settings, and that kez on every core
# writes what it writes on one, and that kezcat -w (kez's word list) writes
# what kez does; time whole processes alternately (stream translation on one
# core and on every core, to /dev/null and to a new file, on both corpora;
# the scaling by thread count; start-up; the dictionary-size curve); time
# kezcat -w against kez and mawk, GNU parallel's jobs of kezcat
# against kezcat's threads, kezcat's start-up and its throughput with a
# 100 000-pair dictionary; check and time the translation that keeps the
# text (kezcat without -w) against kezcat -w and a perl script, on the
# English prose and on a UTF-8 prose of German and Russian (from Debian's
# fortunes-de and fortunes-ru) with a dictionary of its commonest words; time
# GNU parallel over ssh on the loopback interface; run the micro-benchmarks.
# Everything runs under LC_ALL=C. mawk, GNU parallel, perl and the two
# fortunes packages are needed; when one is missing the script installs it
# with apt-get if run as root.
#
# kez translates a regular input file on every CPU its affinity mask allows,
# so "one core" and the scaling table's thread counts are set with taskset
# (taskset -c 0 is one thread; taskset -c 0-3 four). The references mawk,
# wc -w and cat are single-threaded and run on the one core too. kezcat sets
# its threads with -j; "kezcat -j 1" runs on the one core as well.
set -euo pipefail

export LC_ALL=C
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$ROOT"

if [[ "${KEZ_BENCH_QUICK:-0}" == 1 ]]; then
  MB=${1:-2}
  ROUNDS=${ROUNDS:-3}
  WARMUP=${WARMUP:-0}
  START_ROUNDS=${START_ROUNDS:-20}
  KEZCAT_START_ROUNDS=${KEZCAT_START_ROUNDS:-200}
  MICRO_MIN_TIME=${MICRO_MIN_TIME:-0.01}
else
  MB=${1:-200}
  ROUNDS=${ROUNDS:-5}
  WARMUP=${WARMUP:-1}
  START_ROUNDS=${START_ROUNDS:-50}
  KEZCAT_START_ROUNDS=${KEZCAT_START_ROUNDS:-2000}
  MICRO_MIN_TIME=${MICRO_MIN_TIME:-0.05}
fi
if ! [[ "$MB" =~ ^[0-9]+(\.[0-9]+)?$ ]]; then
  echo "usage: bench/run.sh [MB]" >&2
  exit 2
fi

die() {
  echo >&2
  echo "!!! run.sh: $*" >&2
  exit 1
}

section() {
  echo
  echo "== $* =="
}

PARTS="checks stream scaling startup dictsize kezcat text phrases kezdict service ssh micro"
ONLY=${KEZ_BENCH_ONLY:-$PARTS}
for p in $ONLY; do
  [[ " $PARTS " == *" $p "* ]] || die "KEZ_BENCH_ONLY: no part is named $p (the parts: $PARTS)"
done
# True when the part $1 is to run.
part() { [[ " $ONLY " == *" $1 "* ]]; }

# --- tools ------------------------------------------------------------------
# Installs the Debian package $1 when run as root; else stops, saying how.
install_package() {
  if [[ $(id -u) == 0 ]] && command -v apt-get >/dev/null; then
    echo "$1 is missing; installing it (apt-get install $1)"
    apt-get update -qq && apt-get install -y -qq "$1" >/dev/null
  else
    die "$1 is missing: install it with 'apt-get install $1' (as root), then run again"
  fi
}
for tool in mawk parallel perl; do
  command -v "$tool" >/dev/null || install_package "$tool"
done
FORTUNES=/usr/share/games/fortunes
if part text; then
  for lang in de ru; do
    [[ -d "$FORTUNES/$lang" ]] || install_package "fortunes-$lang"
  done
fi
if part service; then
  for tool in wrk curl; do
    command -v "$tool" >/dev/null || install_package "$tool"
  done
fi
for tool in cmake ninja wc cat tail tr cmp taskset; do
  command -v "$tool" >/dev/null || die "$tool is missing"
done

# --- build ------------------------------------------------------------------
section "build"
cmake --preset bench >/dev/null || die "cmake --preset bench failed"
cmake --build --preset bench --target kez kezcat kezdict kezd kez_gen kez_timer kez_micro ||
  die "the bench build failed"

BUILD=$ROOT/build/bench
KEZ=$BUILD/kez
KEZCAT=$BUILD/kezcat
KEZDICT=$BUILD/kezdict
KEZD=$BUILD/kezd
GEN=$BUILD/bench/kez_gen
TIMER=$BUILD/bench/kez_timer
MICRO=$BUILD/bench/kez_micro
AWK=$ROOT/bench/translate.awk
DATA=$BUILD/data
mkdir -p "$DATA"

# --- data -------------------------------------------------------------------
# A file is made again when it is missing or older than the generator.
fresh() { [[ -s "$1" && "$1" -nt "$GEN" ]]; }

for n in 100 1000 8000 100000; do
  dict=$DATA/dict-$n.lng
  fresh "$dict" || "$GEN" dict "$n" "$dict"
  mkdir -p "$DATA/d$n"
  cp "$dict" "$DATA/d$n/kez.lng"
done
CORPUS=$DATA/corpus-${MB}MB.txt
if ! fresh "$CORPUS"; then
  echo "making the ${MB} MB corpus"
  "$GEN" corpus "$MB" "$DATA/dict-8000.lng" "$CORPUS"
fi
mkdir -p "$DATA/sample"
cp "$ROOT/kez.lng" "$DATA/sample/kez.lng"
PROSE=$DATA/prose-${MB}MB.txt
if ! fresh "$PROSE" || [[ "$PROSE" -ot "$ROOT/kez.lng" ]]; then
  echo "making the ${MB} MB prose corpus"
  "$GEN" prose "$MB" "$ROOT/kez.lng" "$PROSE"
fi
SIZE=$(wc -c <"$CORPUS")
PROSE_SIZE=$(wc -c <"$PROSE")
# The UTF-8 prose: the files of Debian's fortunes-de and fortunes-ru in name
# order, each German file followed by four Russian ones (so the Russian ones
# come twice, and most words are not ASCII), over and over to the corpus size;
# and its dictionary: the 2000 commonest words of those files, lower case,
# with partners made up in their scripts.
if part text; then
  mapfile -t de < <(find "$FORTUNES/de" -type f ! -name '*.dat' | sort)
  mapfile -t ru < <(find "$FORTUNES/ru" -type f ! -name '*.dat' | sort)
  ((${#de[@]} && ${#ru[@]})) || die "no fortunes in $FORTUNES/de and $FORTUNES/ru"
  FORTUNE_FILES=()
  for ((i = 0; i < ${#de[@]}; i++)); do
    FORTUNE_FILES+=("${de[i]}")
    for ((k = 4 * i; k < 4 * i + 4; k++)); do FORTUNE_FILES+=("${ru[k % ${#ru[@]}]}"); done
  done
  mkdir -p "$DATA/fortunes"
  UTF8_DICT=$DATA/fortunes/kez.lng
  fresh "$UTF8_DICT" || "$GEN" frequent 2000 "$UTF8_DICT" "${FORTUNE_FILES[@]}"
  UTF8=$DATA/fortunes-${MB}MB.txt
  if ! fresh "$UTF8"; then
    echo "making the ${MB} MB UTF-8 prose"
    "$GEN" repeat "$MB" "$UTF8" "${FORTUNE_FILES[@]}"
  fi
  UTF8_SIZE=$(wc -c <"$UTF8")
  : >"$DATA/empty.lng"
fi

# The CPUs this run may use, one by one: one core is the last of them (the
# first is often the one that serves the interrupts).
CPUS=()
IFS=, read -ra ranges <<<"$(sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' /proc/self/status)"
for r in "${ranges[@]}"; do
  if [[ "$r" == *-* ]]; then
    for ((c = ${r%-*}; c <= ${r#*-}; c++)); do CPUS+=("$c"); done
  else
    CPUS+=("$r")
  fi
done
NCPU=${#CPUS[@]}
ONE=${CPUS[NCPU - 1]}
# The last n CPUs, as a taskset list.
last_cpus() { local IFS=,; echo "${CPUS[*]:NCPU-$1:$1}"; }
WORD=$(sed -n 4000p "$DATA/dict-8000.lng" | cut -d'"' -f2)
printf '%s\n' "$WORD" >"$DATA/word.txt"
SAMPLE_WORD=$(sed -n 400p "$ROOT/kez.lng" | cut -d'"' -f2)
printf '%s\n' "$SAMPLE_WORD" >"$DATA/sample-word.txt"
# GNU parallel keeps its state, and the answer to its citation notice, in
# ~/.parallel: its runs here get a HOME of their own.
PARALLEL_HOME=$DATA/parallel-home
mkdir -p "$PARALLEL_HOME/.parallel"
: >"$PARALLEL_HOME/.parallel/will-cite"

section "setting"
echo "kez:      $(git -C "$ROOT" rev-parse --short HEAD 2>/dev/null || echo '?')" \
  "$( [[ -n "$(git -C "$ROOT" --no-optional-locks status --porcelain -- src 2>/dev/null)" ]] && echo '(src has uncommitted changes)')"
echo "machine:  $(grep -m1 'model name' /proc/cpuinfo 2>/dev/null | cut -d: -f2- | sed 's/^ *//'), $(nproc) CPUs, $(uname -sr)"
echo "tools:    $(mawk -W version 2>&1 | head -1); $(wc --version | head -1);" \
  "$(HOME=$PARALLEL_HOME parallel --version | head -1)"
echo "corpus:   $CORPUS, $SIZE bytes, $(wc -l <"$CORPUS") lines"
echo "prose:    $PROSE, $PROSE_SIZE bytes, $(wc -l <"$PROSE") lines, with the sample dictionary"
if part text; then
  echo "UTF-8:    $UTF8, $UTF8_SIZE bytes, $(wc -l <"$UTF8") lines, made of ${#de[@]} files of" \
    "fortunes-de $(dpkg-query -W -f '${Version}' fortunes-de 2>/dev/null) and ${#ru[@]} of" \
    "fortunes-ru $(dpkg-query -W -f '${Version}' fortunes-ru 2>/dev/null);" \
    "$(cat "${FORTUNE_FILES[@]}" | perl -CSD -ne '$w++, /[^\x00-\x7f]/ && $n++ for /[\p{L}\p{M}]+/g;
      END { printf "%.0f %% of its words not ASCII", 100 * $n / $w }');" \
    "dictionary $UTF8_DICT, $(wc -l <"$UTF8_DICT") pairs"
fi
echo "dictionary: 8000 pairs (also 100, 1000 and, for kezcat, 100000: the first pairs of the" \
  "same list); start-up word: $WORD (sample dictionary: $SAMPLE_WORD)"
echo "cores:    one core is CPU $ONE; every core is $NCPU CPUs ($(last_cpus "$NCPU"))"

# --- same output ------------------------------------------------------------
if part checks; then
  section "check: kez and translate.awk give the same bytes"
  OUT_K=$DATA/check-kez.out
  OUT_A=$DATA/check-awk.out
  for mode in 0 1 2; do
    case $mode in 0) mopt=-e ;; 1) mopt=-g ;; 2) mopt=-a ;; esac
    for fold in 0 1; do
      copt=()
      [[ $fold == 1 ]] && copt=(-c)
      label="kez -q $mopt ${copt[*]:-}"
      (cd "$DATA/d8000" && "$KEZ" -q "${copt[@]}" "$mopt" -o "$OUT_K" -i "$CORPUS" >/dev/null) ||
        die "$label failed"
      (cd "$DATA/d8000" && mawk -v mode=$mode -v fold=$fold -v dict=kez.lng -f "$AWK" \
        <"$CORPUS" >"$OUT_A") || die "translate.awk mode=$mode fold=$fold failed"
      if ! cmp "$OUT_K" "$OUT_A"; then
        line=$(cmp "$OUT_K" "$OUT_A" 2>/dev/null | sed -n 's/.* line \([0-9]*\).*/\1/p')
        if [[ -n "$line" ]]; then
          echo "input  line $line: $(sed -n "${line}p" "$CORPUS")" >&2
          echo "kez    line $line: $(sed -n "${line}p" "$OUT_K")" >&2
          echo "awk    line $line: $(sed -n "${line}p" "$OUT_A")" >&2
        fi
        die "MISMATCH: '$label' and 'translate.awk mode=$mode fold=$fold' differ (outputs kept in $DATA)"
      fi
      printf 'same: %-14s = translate.awk mode=%s fold=%s  (%s bytes)\n' \
        "$mopt ${copt[*]:-}" $mode $fold "$(wc -c <"$OUT_A")"
    done
  done
  rm -f "$OUT_K" "$OUT_A"

  section "check: kez on every core gives the bytes it gives on one"
  OUT_1=$DATA/check-one.out
  OUT_N=$DATA/check-all.out
  for corpus in "$CORPUS:d8000" "$PROSE:sample"; do
    file=${corpus%:*}
    dir=$DATA/${corpus##*:}
    for copt in "" -c; do
      (cd "$dir" && taskset -c "$ONE" "$KEZ" -q $copt -a -o "$OUT_1" -i "$file" >/dev/null) ||
        die "kez on one core failed"
      (cd "$dir" && "$KEZ" -q $copt -a -o "$OUT_N" -i "$file" >/dev/null) ||
        die "kez on every core failed"
      cmp "$OUT_1" "$OUT_N" || die "MISMATCH: kez $copt on one core and on $NCPU differ on $file"
      printf 'same: %-9s one core = %s cores on %s\n' "-a ${copt}" "$NCPU" "$(basename "$file")"
    done
  done
  rm -f "$OUT_1" "$OUT_N"

  section "check: kezcat -w gives kez's bytes, on one thread, on every core and under GNU parallel"
  # kezcat -w writes what kez writes less its last line break when the text
  # ends in a line feed.
  OUT_K=$DATA/check-kez.out
  OUT_E=$DATA/check-expected.out
  OUT_C=$DATA/check-kezcat.out
  (cd "$DATA/sample" && "$KEZ" -q -a -o "$OUT_K" -i "$PROSE" >/dev/null) || die "kez -a failed"
  if [[ ! -s "$PROSE" || $(tail -c 1 "$PROSE" | od -An -tx1) == " 0a" ]]; then
    head -c -1 "$OUT_K" >"$OUT_E"
  else
    cp "$OUT_K" "$OUT_E"
  fi
  kezcat_check() {
    local label=$1
    shift
    (cd "$DATA/sample" && HOME=$PARALLEL_HOME "$@" >"$OUT_C") || die "$label failed"
    cmp "$OUT_E" "$OUT_C" || die "MISMATCH: $label and kez -a differ on $(basename "$PROSE")"
    printf 'same: %-44s = kez -a on %s\n' "$label" "$(basename "$PROSE")"
  }
  kezcat_check "kezcat -w -j 1 -a" taskset -c "$ONE" "$KEZCAT" -w -j 1 -a "$PROSE"
  kezcat_check "kezcat -w -a ($NCPU threads)" "$KEZCAT" -w -a "$PROSE"
  # shellcheck disable=SC2016 # the arguments are the inner shell's
  kezcat_check "kezcat -w -a < pipe" sh -c 'cat "$1" | "$2" -w -a' sh "$PROSE" "$KEZCAT"
  kezcat_check "parallel --block 1M -j 4 -k kezcat -w -j 1 -a" \
    parallel --pipe-part -a "$PROSE" --block 1M -j 4 -k "$KEZCAT" -w -j 1 -a
  taskset -c "$ONE" "$KEZCAT" -f "$DATA/dict-100000.lng" -j 1 -a "$CORPUS" >"$OUT_K" ||
    die "kezcat with 100000 pairs failed"
  "$KEZCAT" -f "$DATA/dict-100000.lng" -a "$CORPUS" >"$OUT_C" || die "kezcat with 100000 pairs failed"
  cmp "$OUT_K" "$OUT_C" || die "MISMATCH: kezcat with 100000 pairs on 1 and on $NCPU threads"
  printf 'same: kezcat -a with 100000 pairs, 1 thread = %s threads on %s\n' "$NCPU" "$(basename "$CORPUS")"
  rm -f "$OUT_K" "$OUT_E" "$OUT_C"
fi

# --- stream translation -----------------------------------------------------
# Two timed tables per corpus: kez on one core and on every core to
# /dev/null, against mawk, wc -w and cat on the one core; and the same to a
# new file (emptied first, as the shell's ">" does) against cat. The second
# table stands apart so that the writing back of its files disturbs the first
# less.
stream_table() {
  local title=$1 file=$2 dir=$3 size=$4
  local new=$DATA/new
  section "stream translation to /dev/null: $title"
  "$TIMER" -r "$ROUNDS" -w "$WARMUP" -b "$size" \
    --ref mawk --ref "wc -w" --ref "cat > /dev/null" \
    --pair "kez -c 1 core" "mawk fold" --pair "kez all" "wc -w" --pair "kez -c all" "wc -w" \
    --cmd "kez 1 core" --cd "$dir" -- taskset -c "$ONE" "$KEZ" -q -a -o /dev/null -i "$file" \
    --cmd "kez -c 1 core" --cd "$dir" -- taskset -c "$ONE" "$KEZ" -q -a -c -o /dev/null -i "$file" \
    --cmd "kez all" --cd "$dir" -- "$KEZ" -q -a -o /dev/null -i "$file" \
    --cmd "kez -c all" --cd "$dir" -- "$KEZ" -q -a -c -o /dev/null -i "$file" \
    --cmd mawk --cd "$dir" --in "$file" -- taskset -c "$ONE" \
    mawk -v mode=2 -v fold=0 -v lastlf=1 -v dict=kez.lng -f "$AWK" \
    --cmd "mawk fold" --cd "$dir" --in "$file" -- taskset -c "$ONE" \
    mawk -v mode=2 -v fold=1 -v lastlf=1 -v dict=kez.lng -f "$AWK" \
    --cmd "wc -w" -- taskset -c "$ONE" wc -w "$file" \
    --cmd "cat > /dev/null" -- taskset -c "$ONE" cat "$file" ||
    die "a timed command failed (see above)"
  section "stream translation to a new file: $title"
  "$TIMER" -r "$ROUNDS" -w "$WARMUP" -b "$size" --ref "cat > NEW" \
    --pair "kez all > NEW" "cat > NEW" --pair "kez 1 core > NEW" "cat > NEW" \
    --cmd "kez 1 core > NEW" --cd "$dir" -- taskset -c "$ONE" "$KEZ" -q -a -o "$new-k1" -i "$file" \
    --cmd "kez all > NEW" --cd "$dir" -- "$KEZ" -q -a -o "$new-kn" -i "$file" \
    --cmd "cat > NEW" --out "$new-cat" -- taskset -c "$ONE" cat "$file" ||
    die "a timed command failed (see above)"
  rm -f "$new-k1" "$new-kn" "$new-cat"
}
if part stream; then
  stream_table "the ${MB} MB synthetic corpus, 8000 pairs" "$CORPUS" "$DATA/d8000" "$SIZE"
  stream_table "the ${MB} MB English prose, the sample dictionary" "$PROSE" "$DATA/sample" \
    "$PROSE_SIZE"
fi

# --- scaling ----------------------------------------------------------------
scaling_table() {
  local title=$1 file=$2 dir=$3 size=$4
  section "scaling by threads (n CPUs): $title"
  local args=() n
  local counts=()
  for n in 1 2 4 8; do ((n < NCPU)) && counts+=("$n"); done
  counts+=("$NCPU")
  for n in "${counts[@]}"; do
    args+=(--cmd "$n threads" --cd "$dir" -- taskset -c "$(last_cpus "$n")" "$KEZ" -q -a -o /dev/null -i "$file")
  done
  "$TIMER" -r "$ROUNDS" -w "$WARMUP" -b "$size" --ref "1 threads" "${args[@]}" ||
    die "a timed command failed (see above)"
}
if part scaling; then
  scaling_table "synthetic corpus, to /dev/null" "$CORPUS" "$DATA/d8000" "$SIZE"
  scaling_table "English prose, to /dev/null" "$PROSE" "$DATA/sample" "$PROSE_SIZE"
fi

# --- start-up ---------------------------------------------------------------
if part startup; then
  section "start-up: one word with the 8000-pair dictionary"
  "$TIMER" -r "$START_ROUNDS" -w 3 --ref true --ref mawk \
    --pair kez true --pair kez mawk \
    --cmd kez --cd "$DATA/d8000" -- "$KEZ" -q -e "$WORD" \
    --cmd true -- true \
    --cmd mawk --cd "$DATA/d8000" --in "$DATA/word.txt" -- \
    mawk -v mode=0 -v fold=0 -v lastlf=1 -v dict=kez.lng -f "$AWK" ||
    die "a timed command failed (see above)"
fi

# --- dictionary size --------------------------------------------------------
if part dictsize; then
  section "throughput by dictionary size (kez -q -a on one core, the same corpus)"
  "$TIMER" -r "$ROUNDS" -w "$WARMUP" -s "$CORPUS" --ref "100 pairs" \
    --cmd "100 pairs" --cd "$DATA/d100" -- taskset -c "$ONE" "$KEZ" -q -a -o /dev/null -i "$CORPUS" \
    --cmd "1000 pairs" --cd "$DATA/d1000" -- taskset -c "$ONE" "$KEZ" -q -a -o /dev/null -i "$CORPUS" \
    --cmd "8000 pairs" --cd "$DATA/d8000" -- taskset -c "$ONE" "$KEZ" -q -a -o /dev/null -i "$CORPUS" ||
    die "a timed command failed (see above)"
fi

# --- kezcat -----------------------------------------------------------------
if part kezcat; then
  section "kezcat -w against kez and mawk: the ${MB} MB English prose, the sample dictionary, to /dev/null"
  # shellcheck disable=SC2016 # the arguments are the inner shell's
  "$TIMER" -r "$ROUNDS" -w "$WARMUP" -b "$PROSE_SIZE" --ref mawk --ref "kez 1 core" \
    --pair "kezcat -w -j 1" "kez 1 core" --pair "kezcat -w all" "kez all" \
    --pair "kezcat -w all < pipe" "kezcat -w all" \
    --cmd "kezcat -w -j 1" --cd "$DATA/sample" -- taskset -c "$ONE" "$KEZCAT" -w -j 1 -a "$PROSE" \
    --cmd "kezcat -w all" --cd "$DATA/sample" -- "$KEZCAT" -w -a "$PROSE" \
    --cmd "kezcat -w all < pipe" --cd "$DATA/sample" -- sh -c 'cat "$1" | "$2" -w -a' sh "$PROSE" "$KEZCAT" \
    --cmd "kez 1 core" --cd "$DATA/sample" -- taskset -c "$ONE" "$KEZ" -q -a -o /dev/null -i "$PROSE" \
    --cmd "kez all" --cd "$DATA/sample" -- "$KEZ" -q -a -o /dev/null -i "$PROSE" \
    --cmd mawk --cd "$DATA/sample" --in "$PROSE" -- taskset -c "$ONE" \
    mawk -v mode=2 -v fold=0 -v lastlf=1 -v dict=kez.lng -f "$AWK" ||
    die "a timed command failed (see above)"

  # GNU parallel's jobs, each kezcat on one thread, against kezcat's threads,
  # on the same 4 CPUs (or all there are, when fewer): --block -1 cuts the file
  # into one block per job, 32M into blocks of 32 MiB; "parallel cat" is
  # parallel's own cost of cutting the file and gathering the output in order.
  J=$((NCPU < 4 ? NCPU : 4))
  section "GNU parallel, $J jobs of kezcat -j 1, against kezcat -j $J (on $J CPUs): English prose, to /dev/null"
  HOME=$PARALLEL_HOME "$TIMER" -r "$ROUNDS" -w "$WARMUP" -b "$PROSE_SIZE" --ref "kezcat -j $J" \
    --pair "parallel --block -1" "kezcat -j $J" --pair "parallel --block 32M" "kezcat -j $J" \
    --cmd "kezcat -j $J" --cd "$DATA/sample" -- taskset -c "$(last_cpus "$J")" "$KEZCAT" -j "$J" -a "$PROSE" \
    --cmd "parallel --block -1" --cd "$DATA/sample" -- taskset -c "$(last_cpus "$J")" \
    parallel --pipe-part -a "$PROSE" --block -1 -j "$J" -k "$KEZCAT" -j 1 -a \
    --cmd "parallel --block 32M" --cd "$DATA/sample" -- taskset -c "$(last_cpus "$J")" \
    parallel --pipe-part -a "$PROSE" --block 32M -j "$J" -k "$KEZCAT" -j 1 -a \
    --cmd "parallel cat" -- taskset -c "$(last_cpus "$J")" \
    parallel --pipe-part -a "$PROSE" --block -1 -j "$J" -k cat ||
    die "a timed command failed (see above)"

  section "start-up: kezcat translating one word with the sample dictionary"
  "$TIMER" -r "$KEZCAT_START_ROUNDS" -w 10 --ref true --pair kezcat true --pair "kezcat -j 1" true \
    --pair "kezcat -w" true --pair "kezcat -w" kez \
    --cmd kezcat --cd "$DATA/sample" --in "$DATA/sample-word.txt" -- "$KEZCAT" -e \
    --cmd "kezcat -j 1" --cd "$DATA/sample" --in "$DATA/sample-word.txt" -- "$KEZCAT" -j 1 -e \
    --cmd "kezcat -w" --cd "$DATA/sample" --in "$DATA/sample-word.txt" -- "$KEZCAT" -w -e \
    --cmd kez --cd "$DATA/sample" -- "$KEZ" -q -e "$SAMPLE_WORD" \
    --cmd true -- true ||
    die "a timed command failed (see above)"

  section "kezcat by dictionary size: 8000 and 100000 pairs, the ${MB} MB synthetic corpus, to /dev/null"
  "$TIMER" -r "$ROUNDS" -w "$WARMUP" -b "$SIZE" --ref "8000 pairs -j 1" \
    --pair "100000 pairs -j 1" "8000 pairs -j 1" --pair "100000 pairs all" "8000 pairs all" \
    --cmd "8000 pairs -j 1" --cd "$DATA/d8000" -- taskset -c "$ONE" "$KEZCAT" -j 1 -a "$CORPUS" \
    --cmd "100000 pairs -j 1" --cd "$DATA/d100000" -- taskset -c "$ONE" "$KEZCAT" -j 1 -a "$CORPUS" \
    --cmd "8000 pairs all" --cd "$DATA/d8000" -- "$KEZCAT" -a "$CORPUS" \
    --cmd "100000 pairs all" --cd "$DATA/d100000" -- "$KEZCAT" -a "$CORPUS" ||
    die "a timed command failed (see above)"
fi

# --- kezcat keeps the text -------------------------------------------------
# The translation that keeps the text (kezcat without -w) on the English
# prose with the sample dictionary, against kezcat -w, kez's word list, and
# a perl script that does a simpler job (ASCII words, no folding, no
# capitals); and on the UTF-8 prose with its dictionary, against the English.
# English input, so -e throughout; perl runs on the one core.
# shellcheck disable=SC2016 # perl's own variables
PERL_TRANSLATE='open D,"<",shift; while(<D>){ $t{$1}//=$2 if /^[^"]*"([^"]*)"[^"]*"([^"]*)"/ } while(<STDIN>){ s/([A-Za-z]+(?:[\x27-][A-Za-z]+)*)/exists $t{$1}?$t{$1}:$1/ge; print }'
if part text; then
  section "check: kezcat keeps the text: the same on every core as on one and under GNU parallel; an empty dictionary gives the text back"
  OUT_1=$DATA/check-one.out
  OUT_N=$DATA/check-all.out
  for corpus in "$PROSE:sample" "$UTF8:fortunes"; do
    file=${corpus%:*}
    dir=$DATA/${corpus##*:}
    (cd "$dir" && taskset -c "$ONE" "$KEZCAT" -j 1 -e "$file" >"$OUT_1") ||
      die "kezcat -j 1 -e failed"
    (cd "$dir" && "$KEZCAT" -e "$file" >"$OUT_N") || die "kezcat -e failed"
    cmp "$OUT_1" "$OUT_N" || die "MISMATCH: kezcat -e on 1 and on $NCPU threads differ on $file"
    printf 'same: kezcat -e, 1 thread = %s threads on %s\n' "$NCPU" "$(basename "$file")"
    (cd "$dir" && HOME=$PARALLEL_HOME parallel --pipe-part -a "$file" --block 1M -j 4 -k \
      "$KEZCAT" -j 1 -e >"$OUT_N") || die "kezcat -e under GNU parallel failed"
    cmp "$OUT_1" "$OUT_N" || die "MISMATCH: kezcat -e and GNU parallel's jobs of it differ on $file"
    printf 'same: parallel --block 1M -j 4 -k kezcat -j 1 -e = kezcat -e on %s\n' \
      "$(basename "$file")"
    "$KEZCAT" -f "$DATA/empty.lng" "$file" >"$OUT_N" || die "kezcat with no pairs failed"
    cmp "$file" "$OUT_N" || die "MISMATCH: kezcat with no pairs changed $file"
    printf 'same: kezcat -f EMPTY = the text itself on %s\n' "$(basename "$file")"
  done
  rm -f "$OUT_1" "$OUT_N"

  section "kezcat keeps the text: the ${MB} MB English prose (sample dictionary) and UTF-8 prose (its own), -e, to /dev/null"
  echo "(targets: text all vs -w all >= 0.8; text -j 1 vs -w -j 1 >= 0.6; text -j 1 vs perl >= 15;"
  echo " UTF-8 -j 1 vs text -j 1 and UTF-8 all vs text all >= 0.4, by MB/s)"
  "$TIMER" -r "$ROUNDS" -w "$WARMUP" -b "$PROSE_SIZE" --ref perl \
    --pair "text all" "-w all" --pair "text -j 1" "-w -j 1" --pair "text -j 1" perl \
    --pair "UTF-8 -j 1" "text -j 1" --pair "UTF-8 all" "text all" \
    --cmd "text all" --cd "$DATA/sample" -- "$KEZCAT" -e "$PROSE" \
    --cmd "-w all" --cd "$DATA/sample" -- "$KEZCAT" -w -e "$PROSE" \
    --cmd "text -j 1" --cd "$DATA/sample" -- taskset -c "$ONE" "$KEZCAT" -j 1 -e "$PROSE" \
    --cmd "-w -j 1" --cd "$DATA/sample" -- taskset -c "$ONE" "$KEZCAT" -w -j 1 -e "$PROSE" \
    --cmd perl --cd "$DATA/sample" --in "$PROSE" -- \
    taskset -c "$ONE" perl -e "$PERL_TRANSLATE" kez.lng \
    --cmd "UTF-8 -j 1" --cd "$DATA/fortunes" -s "$UTF8" -- \
    taskset -c "$ONE" "$KEZCAT" -j 1 -e "$UTF8" \
    --cmd "UTF-8 all" --cd "$DATA/fortunes" -s "$UTF8" -- "$KEZCAT" -e "$UTF8" ||
    die "a timed command failed (see above)"
fi

# --- phrases -----------------------------------------------------------------
# kezcat keeping the text with phrases: the sample dictionary with 100 000
# phrases of two and three words made at random from the English prose's
# words, and with 100 000 made of the sample dictionary's own words (every
# English word of it then begins some 110 phrases: the hardest case),
# against the sample dictionary alone; and one phrase of 1000 words with a
# text of MB megabytes in one line of words and single spaces, on 1 and on
# every thread, the same output, its peak memory.
if part phrases; then
  PHRASE_DIR=$DATA/phrases
  mkdir -p "$PHRASE_DIR/vocab" "$PHRASE_DIR/dense" "$PHRASE_DIR/long"
  if [[ ! -s $PHRASE_DIR/vocab/kez.lng ]]; then
    echo "making the phrase dictionaries"
    head -c 5000000 "$PROSE" | tr -cs 'A-Za-z' '\n' | tr 'A-Z' 'a-z' | sort -u |
      grep . >"$PHRASE_DIR/prose-words"
    sed -n 's/^[^"]*"\([^" ]*\)".*/\1/p' "$ROOT/kez.lng" >"$PHRASE_DIR/sample-words"
    make_phrases() { # WORDS SEED: 100000 phrases of 2 and 3 of the words
      awk -v seed="$2" 'BEGIN { srand(seed) } { w[n++] = $0 }
        END { while (made < 100000) {
                p = w[int(rand() * n)] " " w[int(rand() * n)]
                if (rand() < 0.5) p = p " " w[int(rand() * n)]
                if (!(p in seen)) { seen[p] = 1; made++; printf "\"%s\", \"ph%d\"\n", p, made } } }' "$1"
    }
    { cat "$ROOT/kez.lng"; make_phrases "$PHRASE_DIR/prose-words" 1; } >"$PHRASE_DIR/vocab/kez.lng"
    { cat "$ROOT/kez.lng"; make_phrases "$PHRASE_DIR/sample-words" 2; } >"$PHRASE_DIR/dense/kez.lng"
    # One phrase of 1000 words, and a line of MB megabytes that holds it and
    # its first 999 words now and then among words at random.
    awk -v mb="$MB" 'BEGIN { srand(3) } { w[n++] = $0 }
      END { for (i = 0; i < 1000; i++) p = p (i ? " " : "") w[int(rand() * n)]
            print "\"" p "\", \"PHRASE\"" > "/dev/stderr"
            near = substr(p, 1, length(p) - 8)
            for (size = 0; size < mb * 1000000; k++) {
              s = k % 50000 == 0 ? p : k % 50000 == 25000 ? near : w[int(rand() * n)]
              printf "%s%s", (k ? " " : ""), s; size += length(s) + 1 } }' \
      "$PHRASE_DIR/prose-words" >"$PHRASE_DIR/long/line.txt" 2>"$PHRASE_DIR/long/phrase"
    cat "$ROOT/kez.lng" "$PHRASE_DIR/long/phrase" >"$PHRASE_DIR/long/kez.lng"
  fi
  LONG=$PHRASE_DIR/long/line.txt
  (cd "$PHRASE_DIR/long" && "$KEZCAT" -j 1 -e "$LONG" >"$DATA/check-one.out") ||
    die "kezcat -j 1 on the long line failed"
  (cd "$PHRASE_DIR/long" && "$KEZCAT" -e "$LONG" >"$DATA/check-all.out") ||
    die "kezcat on the long line failed"
  cmp "$DATA/check-one.out" "$DATA/check-all.out" ||
    die "MISMATCH: kezcat on 1 and on $NCPU threads differ on the long line"
  printf 'same: kezcat -e, 1 thread = %s threads on the line of %s MB with a 1000-word phrase (%s matches)\n' \
    "$NCPU" "$MB" "$(grep -o PHRASE "$DATA/check-one.out" | wc -l)"
  rm -f "$DATA/check-one.out" "$DATA/check-all.out"

  section "kezcat keeps the text with 100 000 phrases: the ${MB} MB English prose, -e, to /dev/null"
  echo "(targets: with phrases vs without >= 0.5, one core and every core)"
  "$TIMER" -r "$ROUNDS" -w "$WARMUP" -b "$PROSE_SIZE" --ref "none -j 1" \
    --pair "vocab -j 1" "none -j 1" --pair "vocab all" "none all" \
    --pair "dense -j 1" "none -j 1" --pair "dense all" "none all" \
    --cmd "none -j 1" --cd "$DATA/sample" -- taskset -c "$ONE" "$KEZCAT" -j 1 -e "$PROSE" \
    --cmd "none all" --cd "$DATA/sample" -- "$KEZCAT" -e "$PROSE" \
    --cmd "vocab -j 1" --cd "$PHRASE_DIR/vocab" -- taskset -c "$ONE" "$KEZCAT" -j 1 -e "$PROSE" \
    --cmd "vocab all" --cd "$PHRASE_DIR/vocab" -- "$KEZCAT" -e "$PROSE" \
    --cmd "dense -j 1" --cd "$PHRASE_DIR/dense" -- taskset -c "$ONE" "$KEZCAT" -j 1 -e "$PROSE" \
    --cmd "dense all" --cd "$PHRASE_DIR/dense" -- "$KEZCAT" -e "$PROSE" \
    --cmd "long -j 1" --cd "$PHRASE_DIR/long" -s "$LONG" -- \
    taskset -c "$ONE" "$KEZCAT" -j 1 -e "$LONG" \
    --cmd "long all" --cd "$PHRASE_DIR/long" -s "$LONG" -- "$KEZCAT" -e "$LONG" ||
    die "a timed command failed (see above)"
fi

# --- kezdict ----------------------------------------------------------------
# kezdict on a language file of 1 000 000 pairs (of distinct made-up words,
# in no order): check and sort, the time and the peak memory against the
# file's size (targets: 5 s and 3 times the file).
if part kezdict; then
  BIG=$DATA/kezdict/big.lng
  mkdir -p "$DATA/kezdict"
  if [[ ! -s $BIG ]]; then
    echo "making the language file of 1 000 000 pairs"
    awk 'BEGIN { srand(4); for (i = 1; i <= 1000000; i++) {
           w = ""; for (n = i; n > 0; n = int(n / 26)) w = w sprintf("%c", 97 + n % 26)
           printf "%09d \"%sa\", \"%so\"\n", rand() * 1e9, w, w } }' |
      sort | cut -c11- >"$BIG"
  fi
  section "kezdict on 1 000 000 pairs ($(($(wc -c <"$BIG") / 1000000)) MB)"
  echo "(targets: check and sort each within 5 s and 3 times the file's size in memory)"
  "$TIMER" -r "$ROUNDS" -w "$WARMUP" -s "$BIG" \
    --cmd "check" -- "$KEZDICT" check "$BIG" \
    --cmd "sort" -- "$KEZDICT" sort "$BIG" ||
    die "a timed command failed (see above)"
fi

# --- kezd ------------------------------------------------------------------
# The web service on loopback, with the sample dictionary: wrk at 64
# keep-alive connections for a one-sentence POST /translate against GET
# /health in the same run (target: at least half its requests per second),
# with the latencies wrk measures; and a 1 MiB text posted by curl against
# kezcat -j 1 on the same text (target: 0.3 of its throughput).
if part service; then
  section "kezd on loopback (wrk, 64 connections, 10 s each; curl for the 1 MiB text)"
  SERVICE_DIR=$DATA/service
  mkdir -p "$SERVICE_DIR"
  "$KEZD" -f "$ROOT/kez.lng" --listen 127.0.0.1:0 --quiet --max-bytes 4194304 \
    2>"$SERVICE_DIR/kezd.log" &
  KEZD_PID=$!
  trap 'kill "$KEZD_PID" 2>/dev/null || true' EXIT
  PORT=""
  for _ in $(seq 100); do
    PORT=$(sed -n 's|^kezd: listening on http://127.0.0.1:\([0-9]*\) .*|\1|p' "$SERVICE_DIR/kezd.log")
    [[ -n $PORT ]] && break
    sleep 0.05
  done
  [[ -n $PORT ]] || die "kezd did not start (see $SERVICE_DIR/kezd.log)"
  URL=http://127.0.0.1:$PORT
  cat >"$SERVICE_DIR/translate.lua" <<'LUA'
wrk.method = "POST"
wrk.headers["Content-Type"] = "application/json"
wrk.body = '{"q":"Hello, my friend! How are you today? The weather is fine.","source":"en","target":"qga"}'
LUA
  # wrk's figures: requests per second, and the latency at 50 and 99 %.
  wrk_figures() {
    awk '/^ +50%/ { p50 = $2 } /^ +99%/ { p99 = $2 } /^Requests\/sec:/ { rps = $2 }
         /Non-2xx|Socket errors/ { bad = bad " " $0 }
         END { printf "%s %s %s%s\n", rps, p50, p99, bad }'
  }
  health=$(wrk -t 4 -c 64 -d 10s --latency "$URL/health" | wrk_figures)
  translate=$(wrk -t 4 -c 64 -d 10s --latency -s "$SERVICE_DIR/translate.lua" \
    "$URL/translate" | wrk_figures)
  printf '%-22s %12s %10s %10s\n' "request" "requests/s" "p50" "p99"
  read -r h_rps h_p50 h_p99 h_bad <<<"$health"
  read -r t_rps t_p50 t_p99 t_bad <<<"$translate"
  printf '%-22s %12s %10s %10s %s\n' "GET /health" "$h_rps" "$h_p50" "$h_p99" "${h_bad:-}"
  printf '%-22s %12s %10s %10s %s\n' "POST /translate" "$t_rps" "$t_p50" "$t_p99" "${t_bad:-}"
  awk -v t="$t_rps" -v h="$h_rps" 'BEGIN { printf "translate vs health: %.2fx (target: 0.5x)\n", t / h }'

  TEXT=$SERVICE_DIR/text-1MiB.txt
  head -c 1048576 "$PROSE" >"$TEXT"
  perl -MJSON::PP -0777 -ne \
    'print JSON::PP->new->ascii(0)->encode({q => $_, source => "en", target => "qga"})' \
    "$TEXT" >"$SERVICE_DIR/text-1MiB.json"
  # The service gives what kezcat does.
  curl -s -H 'Content-Type: application/json' --data-binary "@$SERVICE_DIR/text-1MiB.json" \
    "$URL/translate" | perl -MJSON::PP -0777 -ne 'print decode_json($_)->{translatedText}' \
    >"$SERVICE_DIR/kezd.out"
  "$KEZCAT" -j 1 -e -f "$ROOT/kez.lng" "$TEXT" >"$SERVICE_DIR/kezcat.out"
  cmp -s "$SERVICE_DIR/kezd.out" "$SERVICE_DIR/kezcat.out" ||
    die "kezd's translation of the 1 MiB text is not kezcat's"
  # Alternately: kezcat -j 1 as a whole process (its start-up included), and
  # one request as its client sees it (curl's own time, from before it
  # connects to the last byte of the answer, without curl's start-up).
  kezcat_times=() kezd_times=()
  for round in $(seq $((WARMUP + ROUNDS))); do
    start=$EPOCHREALTIME
    "$KEZCAT" -j 1 -e -f "$ROOT/kez.lng" "$TEXT" >/dev/null
    took=$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.6f", b - a }')
    request=$(curl -s -o /dev/null -w '%{time_total}' -H 'Content-Type: application/json' \
      --data-binary "@$SERVICE_DIR/text-1MiB.json" "$URL/translate")
    if ((round > WARMUP)); then
      kezcat_times+=("$took")
      kezd_times+=("$request")
    fi
  done
  median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
  kezcat_s=$(median "${kezcat_times[@]}")
  kezd_s=$(median "${kezd_times[@]}")
  bytes=$(wc -c <"$TEXT")
  printf '%-28s %10s %10s\n' "the 1 MiB text" "median s" "MB/s"
  awk -v s="$kezcat_s" -v b="$bytes" 'BEGIN { printf "%-28s %10.6f %10.2f\n", "kezcat -j 1 (a process)", s, b / s / 1e6 }'
  awk -v s="$kezd_s" -v b="$bytes" 'BEGIN { printf "%-28s %10.6f %10.2f\n", "kezd (a request)", s, b / s / 1e6 }'
  awk -v k="$kezcat_s" -v d="$kezd_s" -v n="$ROUNDS" \
    'BEGIN { printf "kezd vs kezcat -j 1: %.2fx (%d rounds, alternating)\n", k / d, n }'
  echo "(target: kezd at least 0.3 of kezcat -j 1's throughput; kezd's peak memory:" \
    "$(awk '/VmHWM/ { print $2 / 1024 " MiB" }' "/proc/$KEZD_PID/status"))"
  kill "$KEZD_PID"
  wait "$KEZD_PID" || true
  trap - EXIT

  # From the start of kezd to its first /health answer, curl polling
  # (target: 100 ms with the sample).
  starts=()
  for _ in $(seq 5); do
    start=$EPOCHREALTIME
    "$KEZD" -f "$ROOT/kez.lng" --listen 127.0.0.1:0 --quiet 2>"$SERVICE_DIR/start.log" &
    pid=$!
    port=""
    until [[ -n $port ]] && curl -s -o /dev/null "http://127.0.0.1:$port/health"; do
      port=$(sed -n 's|^kezd: listening on http://127.0.0.1:\([0-9]*\) .*|\1|p' \
        "$SERVICE_DIR/start.log")
    done
    starts+=("$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", (b - a) * 1000 }')")
    kill "$pid"
    wait "$pid" || true
  done
  echo "start to the first /health answer: $(median "${starts[@]}") ms, the median of 5" \
    "(target: 100 ms)"
fi

# --- GNU parallel over ssh --------------------------------------------------
# One throw-away host on the loopback interface (a user and an sshd of its
# own, removed at the end): what shipping the blocks through ssh costs, to
# the host only and there and back, against the same on this machine, on
# five copies of the prose (a run's fixed costs, in the second table, are
# too much of a run on less).
ssh_table() {
  section "GNU parallel over ssh on the loopback interface"
  # shellcheck source=tests/cluster/hosts.sh
  source "$ROOT/tests/cluster/hosts.sh"
  local why ssh ship=$DATA/prose-${MB}MB-x5.txt
  if [[ "${KEZ_BENCH_SSH:-1}" == 0 ]]; then
    echo "(left out: KEZ_BENCH_SSH=0)"
    return 0
  fi
  if ! why=$(hosts_missing); then
    echo "(left out: $why)"
    return 0
  fi
  if [[ ! -s "$ship" || "$ship" -ot "$PROSE" ]]; then
    for _ in 1 2 3 4 5; do cat "$PROSE"; done >"$ship"
  fi
  trap 'trap "" INT TERM HUP; hosts_stop || true' EXIT
  hosts_start 1 "$KEZCAT" || die "the throw-away ssh host could not be made"
  read -ra ssh <<<"$HOSTS_SSH"
  echo "host1: a user of its own on an sshd of its own on 127.0.0.1; $(basename "$ship")," \
    "$(wc -c <"$ship") bytes; blocks of 32 MiB"
  HOME=$PARALLEL_HOME PARALLEL_SSH=$HOSTS_SSH "$TIMER" -r "$ROUNDS" -w "$WARMUP" -s "$ship" \
    --ref "ssh host1 cat" \
    --cmd "ssh host1 'cat >/dev/null'" --in "$ship" -- "${ssh[@]}" host1 'cat >/dev/null' \
    --cmd "ssh host1 cat" --in "$ship" -- "${ssh[@]}" host1 cat \
    --cmd "parallel -S host1 cat" -- \
    parallel -S host1 --pipe-part -a "$ship" --block 32M -k cat \
    --cmd "parallel -S host1 kezcat" --cd "$DATA/sample" -- \
    parallel -S host1 --basefile kez.lng --pipe-part -a "$ship" --block 32M -k kezcat -f kez.lng -a \
    --cmd "parallel kezcat" --cd "$DATA/sample" -- \
    parallel --pipe-part -a "$ship" --block 32M -k "$KEZCAT" -f kez.lng -a \
    --cmd "kezcat all" --cd "$DATA/sample" -- "$KEZCAT" -f kez.lng -a "$ship" ||
    die "a timed command failed (see above)"
  section "GNU parallel over ssh on the loopback interface: a run's fixed costs (one line)"
  HOME=$PARALLEL_HOME PARALLEL_SSH=$HOSTS_SSH "$TIMER" -r "$ROUNDS" -w "$WARMUP" \
    --ref "ssh host1 true" \
    --cmd "ssh host1 true" -- "${ssh[@]}" host1 true \
    --cmd "parallel -S host1 kezcat" --cd "$DATA/sample" -- \
    parallel -S host1 --basefile kez.lng --pipe-part -a "$DATA/sample-word.txt" -k kezcat -f kez.lng -a \
    --cmd "parallel kezcat" --cd "$DATA/sample" -- \
    parallel --pipe-part -a "$DATA/sample-word.txt" -k "$KEZCAT" -f kez.lng -a ||
    die "a timed command failed (see above)"
  hosts_stop || true
  trap - EXIT
}
if part ssh; then ssh_table; fi

# --- micro-benchmarks -------------------------------------------------------
if part micro; then
  section "micro-benchmarks"
  echo "(a \"built as DEBUG\" warning below is about the Debian build of the Google Benchmark"
  echo " library itself; kez and the benchmarks are built Release)"
  "$MICRO" --benchmark_min_time="$MICRO_MIN_TIME" ${MICRO_FILTER:+--benchmark_filter="$MICRO_FILTER"}
fi

echo
echo "done."
