#!/usr/bin/env bash
# kezd_e2e_test.sh: kezd end to end over HTTP with curl, on free ports of the
# loopback interface (port 0, read from the "listening on" line). Checked:
#  - POST /translate with JSON and form bodies, a string and an array q, from
#    English and from galactic, with case fold and strict, and direction auto:
#    each translation is, byte for byte, what kezcat writes for the same text
#    with the same dictionary (-e, -g, -c, -s, -a), over a table of texts with
#    punctuation, capitals, Unicode, phrases, line breaks and runs of spaces,
#    from the sample dictionary and from a small one of the test's own;
#    source auto and its detectedLanguage; where the unknown words lie, in
#    UTF-16 code units; 1000 texts at once; a body of exactly --max-bytes
#    (the default 1 MiB, and a smaller one) and one byte more (413), whose
#    bytes are not then read as requests of their own;
#  - the errors: format html, source equal to target, unknown languages, a
#    missing or mistyped q, bad JSON, invalid UTF-8, an unknown path (404), a
#    wrong method (405 with Allow), a foreign Host header (421; localhost and
#    --allow-host names are answered);
#  - GET /languages (the exact body), POST /detect, GET /lookup (a text with
#    several pairs, exact and folded), GET /suggest, GET /health, GET
#    /metrics (its counters move with the requests); the log holds nothing
#    but the listening line, one line a request and the reloads' lines;
#    X-Content-Type-Options: nosniff on every answer; the command line's
#    --version and its usage errors (status 2);
#  - SIGHUP: a changed dictionary is served from the next request; a file that
#    cannot be read, then one without a pair, keep the pairs read before, and
#    the log says so;
#  - a /health answered while 64 clients each hold half a request line;
#  - SIGTERM while a request's body is still arriving: the request is
#    answered in full, and kezd exits with status 0; SIGINT ends it with
#    status 0 as well.
#
#   kezd_e2e_test.sh KEZD KEZCAT DICT
#
# Exit status 0 when all passed, 1 when a check failed (each failure prints a
# line with the request, what was expected and what came), 77 (skipped; the
# reason is printed) when curl or python3 is missing.
set -euo pipefail
export LC_ALL=C

if (($# != 3)); then
  echo "usage: kezd_e2e_test.sh KEZD KEZCAT DICT" >&2
  exit 2
fi
KEZD=$(realpath "$1")
KEZCAT=$(realpath "$2")
DICT=$(realpath "$3")

skip() {
  echo "SKIPPED: $*"
  exit 77
}
command -v curl >/dev/null || skip "curl is not installed (Debian package curl)"
command -v python3 >/dev/null || skip "python3 is not installed (Debian package python3)"

WORK=$(mktemp -d "${TMPDIR:-/tmp}/kezd-e2e.XXXXXX")
pids=()
slow_fds=()

# gone PID SECONDS: whether PID ended within SECONDS.
gone() {
  local tries=$(($2 * 10))
  while kill -0 "$1" 2>/dev/null; do
    ((tries-- > 0)) || return 1
    sleep 0.1
  done
}

cleanup() {
  trap '' INT TERM HUP
  local pid fd
  for fd in "${slow_fds[@]}"; do
    exec {fd}>&-
  done
  for pid in "${pids[@]}"; do
    kill -TERM "$pid" 2>/dev/null || true
  done
  for pid in "${pids[@]}"; do
    gone "$pid" 10 || kill -KILL "$pid" 2>/dev/null || true
  done
  rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

failures=0
# shown TEXT: TEXT on one line, cut to 200 bytes.
shown() {
  local s=${1//$'\n'/\\n}
  s=${s//$'\r'/\\r}
  ((${#s} <= 200)) || s="${s:0:200}..."
  printf '%s' "$s"
}
# fail REQUEST EXPECTED GOT
fail() {
  echo "FAIL: $(shown "$1"): expected $(shown "$2"); got $(shown "$3")"
  failures=$((failures + 1))
}

# The JSON side of the checks, in Python: "make" writes the large request
# bodies; "judge" reads the answers kept by judge() below and prints a line
# for each one that is not as expected; its status is the number of those.
cat >"$WORK/json_checks.py" <<'PYTHON'
import json
import os
import random
import sys


def canon(value):
    return json.dumps(value, sort_keys=True, ensure_ascii=False,
                      separators=(",", ":"))


def short(value, limit=200):
    text = value if isinstance(value, str) else canon(value)
    text = text.replace("\n", "\\n").replace("\r", "\\r")
    return text if len(text) <= limit else text[:limit] + "..."


def texts_of(dict_path, column):
    texts = []
    with open(dict_path, "rb") as f:
        for line in f.read().split(b"\x1a")[0].split(b"\n"):
            parts = line.rstrip(b"\r").split(b'"')
            if len(parts) >= 5:
                texts.append(parts[1 if column == "en" else 3].decode("utf-8"))
    return texts


def body_of(text):
    return json.dumps({"q": text, "source": "en", "target": "qga"},
                      ensure_ascii=False, separators=(",", ":")).encode()


def sized_text(words, rng, body_size):
    """A text of words, capitals, unknown words, Unicode, punctuation and line
    breaks whose body_of() is exactly body_size bytes."""
    pieces, size = [], len(body_of(""))
    extras = ["xq", "Xyzzy", "é", "😀", "日本", "42", "dog-kennel", "friend's"]
    separators = [" ", " ", " ", ", ", ". ", "! ", "\n", "  ", "\t", " — "]
    while True:
        word = rng.choice(words if rng.random() < 0.8 else extras)
        shape = rng.random()
        if shape < 0.1:
            word = word.upper()
        elif shape < 0.25:
            word = word.capitalize()
        piece = word + rng.choice(separators)
        piece_size = len(json.dumps(piece, ensure_ascii=False).encode()) - 2
        if size + piece_size > body_size - 8:
            break
        pieces.append(piece)
        size += piece_size
    text = "".join(pieces)
    text += "x" * (body_size - len(body_of(text)))
    assert len(body_of(text)) == body_size
    return text


def make(dict_path, out):
    rng = random.Random(1)
    words = [w for w in texts_of(dict_path, "en") if w and " " not in w]
    for name, size in (("big", 1048576), ("slow", 262144)):
        text = sized_text(words, rng, size)
        with open(os.path.join(out, name + ".txt"), "wb") as f:
            f.write(text.encode())
        with open(os.path.join(out, name + ".json"), "wb") as f:
            f.write(body_of(text))
        with open(os.path.join(out, name + "-over.json"), "wb") as f:
            f.write(body_of(text + "x"))
    # A body of exactly 2000 bytes, and one of 2001.
    text = "hello " + "x" * 2000
    text = text[:len(text) - (len(body_of(text)) - 2000)]
    for name, piece in (("b2000", text), ("b2001", text + "x")):
        with open(os.path.join(out, name + ".json"), "wb") as f:
            f.write(body_of(piece))
        with open(os.path.join(out, name + ".txt"), "wb") as f:
            f.write(piece.encode())
    # 1000 texts of one line each, and the same joined by line feeds: kezcat
    # translates lines independently.
    texts = []
    for i in range(1000):
        a, b, c = rng.choice(words), rng.choice(words), rng.choice(words)
        texts.append(f"{a.capitalize()} {b}, {i}: xq{i}! {c.upper()} é😀 {a}")
    with open(os.path.join(out, "many.txt"), "wb") as f:
        f.write("\n".join(texts).encode())
    with open(os.path.join(out, "many.json"), "wb") as f:
        f.write(json.dumps({"q": texts, "source": "en", "target": "qga"},
                           ensure_ascii=False).encode())


def confidence_ok(value):
    return type(value) is int and 0 <= value <= 100


def detected_ok(value, language):
    return (isinstance(value, dict) and set(value) == {"confidence", "language"}
            and value["language"] == language and confidence_ok(value["confidence"]))


def first_difference(want, got):
    if want == got:
        return None
    i = 0
    while i < min(len(want), len(got)) and want[i] == got[i]:
        i += 1
    return (f"{short(want[i:i + 60])!r} at character {i} (of {len(want)})",
            f"{short(got[i:i + 60])!r} (of {len(got)})")


def check_text(kind, args, answer, expected):
    detected, unknown = args[0], args[1]
    keys = {"translatedText"}
    if detected:
        keys.add("detectedLanguage")
    if unknown:
        keys.add("unknown")
    if not isinstance(answer, dict) or set(answer) != keys:
        return f"an object of {sorted(keys)}", short(answer)
    got = answer["translatedText"]
    if kind == "text":
        if not isinstance(got, str):
            return "a string translatedText", short(got)
        wrong = first_difference(expected[0], got)
        if wrong:
            return wrong
    else:
        if not isinstance(got, list) or len(got) != len(expected):
            return f"a list of {len(expected)} texts", short(got)
        for i, (want, text) in enumerate(zip(expected, got)):
            if not isinstance(text, str):
                return f"text {i} a string", short(text)
            wrong = first_difference(want, text)
            if wrong:
                return f"text {i}: " + wrong[0], wrong[1]
    if detected:
        languages = detected.split(",")
        value = answer["detectedLanguage"]
        if kind == "text":
            ok = detected_ok(value, languages[0])
        else:
            ok = (isinstance(value, list) and len(value) == len(languages)
                  and all(detected_ok(v, l) for v, l in zip(value, languages)))
        if not ok:
            return (f"detectedLanguage {detected} with a confidence of 0 to 100",
                    short(value))
    if unknown and canon(answer["unknown"]) != canon(json.loads(unknown)):
        return f"unknown {unknown}", short(answer["unknown"])
    return None


def check(kind, args, answer, expected):
    if kind == "json":
        want = json.loads(args[0])
        if canon(answer) != canon(want):
            return canon(want), short(answer)
    elif kind == "error":
        if not (isinstance(answer, dict) and list(answer) == ["error"]
                and isinstance(answer["error"], str) and answer["error"]):
            return '{"error": "..."}', short(answer)
    elif kind in ("text", "texts"):
        return check_text(kind, args, answer, expected)
    elif kind == "lines":
        return check_text("texts", ["", ""], answer, expected[0].split("\n"))
    elif kind == "detect":
        ok = (isinstance(answer, list) and len(answer) == 2
              and all(isinstance(d, dict) and set(d) == {"confidence", "language"}
                      and confidence_ok(d["confidence"]) for d in answer)
              and sorted(d["language"] for d in answer) == ["en", "qga"]
              and answer[0]["language"] == args[0]
              and answer[0]["confidence"] >= answer[1]["confidence"])
        if not ok:
            return f"both languages, {args[0]} first, confidences 0 to 100", short(answer)
    elif kind == "suggest":
        dict_path, column, prefix = args
        folded = prefix.casefold()
        want = sorted({t for t in texts_of(dict_path, column)
                       if t.casefold().startswith(folded)})[:20]
        if canon(answer) != canon(want):
            return canon(want), short(answer)
    else:
        raise ValueError(kind)
    return None


def judge(root):
    failed = 0
    for name in sorted(os.listdir(root)):
        path = os.path.join(root, name)

        def read(file):
            with open(os.path.join(path, file), "rb") as f:
                return f.read()

        files = sorted(os.listdir(path))
        label = read("label").decode("utf-8", "replace")
        kind = read("kind").decode()
        args = [read(f"arg{i}").decode("utf-8")
                for i in range(sum(f.startswith("arg") for f in files))]
        expected = [read(f"exp{i}").decode("utf-8")
                    for i in range(sum(f.startswith("exp") for f in files))]
        raw = read("answer")
        try:
            answer = json.loads(raw.decode("utf-8"))
        except ValueError as e:
            wrong = "a JSON answer", f"{short(raw.decode('utf-8', 'replace'))} ({e})"
        else:
            wrong = check(kind, args, answer, expected)
        if wrong:
            print(f"FAIL: {short(label)}: expected {wrong[0]}; got {wrong[1]}")
            failed += 1
    return failed


if sys.argv[1] == "make":
    make(sys.argv[2], sys.argv[3])
else:
    sys.exit(min(judge(sys.argv[2]), 100))
PYTHON

# judge KIND LABEL [ARG]... [-- EXPECTED_FILE...]: keeps the last answer for
# the judge: json (ARG: the expected JSON), error, text and texts (ARGs: the
# detected language(s), comma-separated, or ""; the unknown list, or "";
# then -- and kezcat's output, one file a text), lines (-- one file, a text
# a line), detect (ARG: the best language), suggest (ARGs: DICT COLUMN
# PREFIX).
checks=0
judge() {
  local dir i=0
  dir=$WORK/checks/$(printf %05d "$checks")
  checks=$((checks + 1))
  mkdir -p "$dir"
  cp "$WORK/body" "$dir/answer"
  printf '%s' "$1" >"$dir/kind"
  printf '%s' "$2" >"$dir/label"
  shift 2
  while (($# > 0)) && [[ $1 != -- ]]; do
    printf '%s' "$1" >"$dir/arg$i"
    i=$((i + 1))
    shift
  done
  (($# == 0)) || shift
  i=0
  for file in "$@"; do
    cp "$file" "$dir/exp$i"
    i=$((i + 1))
  done
}

# The instances, by name: their process ids, ports and pairs.
declare -A pid port pairs

# start_kezd NAME DICT [OPTION]...: kezd -f DICT on 127.0.0.1:0, its stderr
# in $WORK/NAME.log; sets pid[NAME].
start_kezd() {
  local name=$1 dict=$2
  shift 2
  "$KEZD" -f "$dict" --listen 127.0.0.1:0 "$@" 2>"$WORK/$name.log" &
  pid[$name]=$!
  pids+=("$!")
}

# listening NAME: waits for its "listening on" line (a build with sanitizers
# takes a while to start); sets port[NAME] and pairs[NAME].
listening() {
  local name=$1 line tries=600
  while :; do
    line=$(grep -m1 -E '^kezd: listening on http://127\.0\.0\.1:[0-9]+ \([0-9]+ pairs from .+\)$' \
      "$WORK/$name.log" || true)
    if [[ -n $line ]]; then
      line=${line#kezd: listening on http://127.0.0.1:}
      port[$name]=${line%% *}
      line=${line#* (}
      pairs[$name]=${line%% *}
      return 0
    fi
    if ! kill -0 "${pid[$name]}" 2>/dev/null || ((tries-- == 0)); then
      echo "kezd ($name) did not print its \"listening on\" line:"
      sed 's/^/  /' "$WORK/$name.log"
      exit 1
    fi
    sleep 0.1
  done
}

# on NAME DICT: the instance the requests below go to, and its dictionary
# (kezcat's, for the expected translations).
on() {
  PORT=${port[$1]}
  URL=http://127.0.0.1:$PORT
  ON_DICT=$2
  ON_LOG=$WORK/$1.log
}

# send METHOD PATH [CURL_ARG]...: the answer's body in $WORK/body, its
# headers in $WORK/headers (without CRs), its status in $status; every
# answer has X-Content-Type-Options: nosniff.
send() {
  local method=$1 path=$2
  shift 2
  status=$(curl -sS --max-time 30 -o "$WORK/body" -D "$WORK/headers.raw" -w '%{http_code}' \
    -X "$method" -H 'Expect:' "$@" "$URL$path" 2>"$WORK/curl.err") ||
    status="no answer: curl: $(head -c 200 "$WORK/curl.err")"
  tr -d '\r' <"$WORK/headers.raw" >"$WORK/headers" 2>/dev/null || : >"$WORK/headers"
  if [[ $status =~ ^[0-9]{3}$ ]] && ! grep -qix 'X-Content-Type-Options: nosniff' "$WORK/headers"; then
    fail "$method $path" "X-Content-Type-Options: nosniff" "$(tr '\n' ' ' <"$WORK/headers")"
  fi
}

# header NAME: the value of the last answer's header NAME.
header() {
  sed -n "s/^$1: *//Ip" "$WORK/headers" | head -n 1
}

# answered REQUEST STATUS: whether the last answer has STATUS and Content-Type
# application/json; a failure otherwise.
answered() {
  if [[ $status != "$2" ]]; then
    fail "$1" "status $2" "$status $(head -c 200 "$WORK/body")"
    return 1
  fi
  local type
  type=$(header Content-Type)
  if [[ $type != application/json* ]]; then
    fail "$1" "Content-Type: application/json" "Content-Type: $type"
    return 1
  fi
}

# t STATUS EXPECTED METHOD PATH [BODY [CONTENT_TYPE]]: one request, with
# BODY (application/json unless CONTENT_TYPE says otherwise) when given;
# EXPECTED is the answer's JSON, "error" for an error object, or "-".
t() {
  local want=$1 expected=$2 method=$3 path=$4 request="${NOTE-}$3 $4" args=()
  if (($# >= 5)); then
    printf '%s' "$5" >"$WORK/request"
    args=(--data-binary "@$WORK/request" -H "Content-Type: ${6:-application/json}")
    request+=" $5"
  fi
  send "$method" "$path" "${args[@]}"
  answered "$request" "$want" || return 0
  case $expected in
  -) ;;
  error) judge error "$request" ;;
  *) judge json "$request" "$expected" ;;
  esac
}

# host HOST STATUS METHOD PATH: a request with that Host header, answered
# with STATUS (421 with an error object).
host() {
  local request="$3 $4 (Host: $1)"
  send "$3" "$4" -H "Host: $1"
  answered "$request" "$2" || return 0
  [[ $2 != 421 ]] || judge error "$request"
}

# json_string VAR TEXT: TEXT as a JSON string, in VAR.
json_string() {
  local s=$2 i hex c
  s=${s//\\/\\\\}
  s=${s//\"/\\\"}
  s=${s//$'\n'/\\n}
  s=${s//$'\r'/\\r}
  s=${s//$'\t'/\\t}
  if [[ $s == *[[:cntrl:]]* ]]; then
    for ((i = 1; i < 32; i++)); do
      printf -v hex %02x "$i"
      printf -v c %b "\\x$hex"
      s=${s//"$c"/\\u00$hex}
    done
  fi
  printf -v "$1" '"%s"' "$s"
}

# kezcat_of FLAGS TEXT OUT: kezcat's translation of TEXT with the instance's
# dictionary, in OUT.
kezcat_of() {
  local options
  read -ra options <<<"$1"
  printf '%s' "$2" | "$KEZCAT" "${options[@]}" -f "$ON_DICT" >"$3"
}

# translation FLAGS MEMBERS TEXT: POST /translate {"q": TEXT, MEMBERS}
# translates as kezcat FLAGS does. DETECTED and UNKNOWN, when set, are the
# expected detectedLanguage and unknown members.
translation() {
  local q body
  json_string q "$3"
  body="{\"q\":$q${2:+,$2}}"
  printf '%s' "$body" >"$WORK/request"
  send POST /translate --data-binary "@$WORK/request" -H 'Content-Type: application/json'
  answered "POST /translate $body" 200 || return 0
  kezcat_of "$1" "$3" "$WORK/expected"
  judge text "POST /translate $body (as kezcat $1)" "${DETECTED-}" "${UNKNOWN-}" -- "$WORK/expected"
}

# translations FLAGS MEMBERS TEXT...: the same with an array q.
translations() {
  local flags=$1 members=$2 q items="" i=0 files=()
  shift 2
  for text in "$@"; do
    json_string q "$text"
    items+=${items:+,}$q
    kezcat_of "$flags" "$text" "$WORK/expected.$i"
    files+=("$WORK/expected.$i")
    i=$((i + 1))
  done
  printf '{"q":[%s]%s}' "$items" "${members:+,$members}" >"$WORK/request"
  send POST /translate --data-binary "@$WORK/request" -H 'Content-Type: application/json'
  answered "POST /translate $(<"$WORK/request")" 200 || return 0
  judge texts "POST /translate $(<"$WORK/request") (as kezcat $flags)" \
    "${DETECTED-}" "${UNKNOWN-}" -- "${files[@]}"
}

# form_translation FLAGS TEXT FIELD=VALUE...: a form body, q url-encoded.
form_translation() {
  local flags=$1 text=$2 fields=()
  shift 2
  printf '%s' "$text" >"$WORK/text"
  for field in "$@"; do
    fields+=(-d "$field")
  done
  send POST /translate --data-urlencode "q@$WORK/text" "${fields[@]}"
  answered "POST /translate (form) q=$text $*" 200 || return 0
  kezcat_of "$flags" "$text" "$WORK/expected"
  judge text "POST /translate (form) q=$text $* (as kezcat $flags)" "" "" -- "$WORK/expected"
}

# log_has REGEX [COUNT]: waits (up to 10 s) until the instance's log has
# COUNT (default 1) lines matching REGEX.
log_has() {
  local tries=100
  until (($(grep -cE "$1" "$ON_LOG" || true) >= ${2:-1})); do
    ((tries-- > 0)) || return 1
    sleep 0.1
  done
}

# metric NAME TEXT: the value of NAME in the Prometheus TEXT (0 when missing).
metric() {
  awk -v name="$1" '$1 == name { print $2; found = 1 } END { if (!found) print 0 }' <<<"$2"
}

# ended NAME STATUS HOW: the instance ends within 30 s with STATUS.
ended() {
  local rc=0 id=${pid[$1]}
  if ! gone "$id" 30; then
    fail "$3" "kezd ended" "still running after 30 s"
    return 0
  fi
  wait "$id" || rc=$?
  local others=() p
  for p in "${pids[@]}"; do
    [[ $p == "$id" ]] || others+=("$p")
  done
  pids=("${others[@]}")
  [[ $rc == "$2" ]] || fail "$3" "exit status $2" "exit status $rc; log: $(tail -n 3 "$WORK/$1.log")"
}

# The test's own dictionary: one English text in three pairs, in two cases;
# a galactic text in capitals; phrases; a text in both columns; Unicode.
OWN=$WORK/own.lng
cat >"$OWN" <<'EOF'
"hello", "zoxi"
"Hello", "Salu"
"hello", "ciao"
"greetings", "HELLO"
"ice cream", "gelu"
"new york", "nova yorka"
"straße", "strata"
"'tis", "tiz"
"cat", "xeki"
"xeki", "feline"
"café", "kafe"
"friend", "vamo"
EOF

start_kezd sample "$DICT"
start_kezd own "$OWN" --allow-host kez.example --max-bytes 2000
python3 "$WORK/json_checks.py" make "$DICT" "$WORK"
listening sample
listening own

# --- The command line -------------------------------------------------------
version=$("$KEZD" --version 2>&1) || true
[[ $version == "kezd (kez) 2.0.0" ]] || fail "kezd --version" "kezd (kez) 2.0.0" "$version"
# usage_error ARG...: kezd ARG... ends with status 2 and a kezd: message.
usage_error() {
  local rc=0
  timeout 20 "$KEZD" "$@" >/dev/null 2>"$WORK/usage.err" || rc=$?
  if [[ $rc != 2 ]] || ! grep -q '^kezd: ' "$WORK/usage.err"; then
    fail "kezd $*" "status 2 and a kezd: message" "status $rc: $(head -c 200 "$WORK/usage.err")"
  fi
}
usage_error -f "$DICT" --listen 127.0.0.1:0 --no-such-option
usage_error -f "$DICT" --listen nowhere
usage_error -f "$DICT" --listen 127.0.0.1:0 --max-bytes lots
usage_error -f "$WORK/missing.lng" --listen 127.0.0.1:0

# --- Translations as kezcat writes them: the sample dictionary --------------
on sample "$DICT"
# shellcheck disable=SC1112 # curly quotes are text to translate
sample_texts=(
  'Hello, world!'
  'The cat and the dog are here. I think you are my friend.'
  'HELLO WORLD, Hello World, hello world'
  $'  Hello   there\t\tfriend  '
  $'hello\nworld\n\n  the end\r\nyes\n'
  'Café 😀 hello — “water”, ‘friend’… 日本 Straße 𠀀x'
  "don't dog's DOG'S dog-water 'water' can't-stop"
  'At 3 p.m. John A. Smith said: I am here, e.g. now. So do I.'
  'see http://example.org/the/cat and me@example.org, www.the.cat'
  $'42 cats, 3 dogs; 100% good? [yes] {no} <the> a|b "the" \\back\\ bell\x01the\x7f'
  'Zoxi, reku! Mi xeki mo mi mozi zu zivo.'
  $'ZOXI vamo\nKumi naro, Vamo.'
)
# kezcat's options | the request's members
variants=(
  '-e|"source":"en","target":"qga"'
  '-g|"source":"qga","target":"en"'
  '-e -c|"source":"en","target":"qga","case":"fold"'
  '-e -s|"source":"en","target":"qga","case":"strict"'
  '-g -c|"source":"qga","target":"en","case":"fold"'
  '-g -s|"source":"qga","target":"en","case":"strict"'
  '-a|"direction":"auto"'
)
translate_table() {
  local text variant
  for text in "$@"; do
    for variant in "${variants[@]}"; do
      translation "${variant%%|*}" "${variant#*|}" "$text"
    done
    form_translation -e "$text" source=en target=qga
  done
  translations -e '"source":"en","target":"qga"' "$@"
  translations -g '"source":"qga","target":"en"' "$@"
}
translate_table "${sample_texts[@]}"

translation -e '"source":"en","target":"qga","case":"smart","format":"text","api_key":"anything"' \
  'Hello, my Friend.'
form_translation -g 'Zoxi, mi xeki!' source=qga target=en format=text api_key=x
DETECTED=en translation -e '"source":"auto","target":"qga"' 'Hello, my friend! The cat is here.'
DETECTED=qga translation -g '"source":"auto","target":"en"' 'Zoxi, vamo! Mi xeki zu zivo.'
DETECTED=en,en translations -e '"source":"auto","target":"qga"' 'the cat and the dog' 'Hello, friend'
DETECTED=qga,qga translations -g '"source":"auto","target":"en"' 'mi xeki mo mi mozi' 'Zoxi, vamo'

# Where the unknown words lie, in the translation, in UTF-16 code units: an
# emoji and U+20000 take two each.
unknown_cases=(
  '😀 xyzzy hello|[[3,5]]'
  'friend xyzzy|[[5,5]]'
  'hello 𠀀x the|[[5,3]]'
  'hello, world|[]'
  'dog-kennel 42|[[5,6]]'
  'Xyzzy, hello. Café!|[[0,5],[13,4]]'
)
for case in "${unknown_cases[@]}"; do
  UNKNOWN=${case#*|} translation -e '"source":"en","target":"qga","unknown":true' "${case%|*}"
done
UNKNOWN='[[6,5]]' translation -g '"source":"qga","target":"en","unknown":true' 'zoxi xyzzy'
UNKNOWN='[[[0,5]],[]]' translations -e '"source":"en","target":"qga","unknown":true' 'xyzzy hello' 'hello'
translation -e '"source":"en","target":"qga","unknown":false' 'xyzzy hello'
# The same through JSON escapes: a surrogate pair, \u0048 and \u00e9.
t 200 '{"translatedText":"😀 xyzzy Zoxi café","unknown":[[3,5],[14,4]]}' POST /translate \
  '{"q":"\ud83d\ude00 xyzzy \u0048ello caf\u00e9","source":"en","target":"qga","unknown":true}'
# NUL bytes are text like any other.
printf 'hello\0world the\0' >"$WORK/nul.txt"
"$KEZCAT" -e -f "$DICT" <"$WORK/nul.txt" >"$WORK/nul.expected"
send POST /translate -H 'Content-Type: application/json' \
  --data-binary '{"q":"hello\u0000world the\u0000","source":"en","target":"qga"}'
if answered 'POST /translate {"q":"hello\u0000world the\u0000",...}' 200; then
  judge text 'POST /translate {"q":"hello\u0000world the\u0000",...}' "" "" -- "$WORK/nul.expected"
fi

# 1000 texts at once, and a body of exactly the default --max-bytes, 1 MiB.
"$KEZCAT" -e -f "$DICT" <"$WORK/many.txt" >"$WORK/many.expected"
send POST /translate -H 'Content-Type: application/json' --data-binary "@$WORK/many.json"
if answered "POST /translate (1000 texts)" 200; then
  judge lines "POST /translate (1000 texts)" -- "$WORK/many.expected"
fi
"$KEZCAT" -e -f "$DICT" <"$WORK/big.txt" >"$WORK/big.expected"
send POST /translate -H 'Content-Type: application/json' --data-binary "@$WORK/big.json"
if answered "POST /translate (a body of 1048576 bytes)" 200; then
  judge text "POST /translate (a body of 1048576 bytes)" "" "" -- "$WORK/big.expected"
fi
send POST /translate -H 'Content-Type: application/json' --data-binary "@$WORK/big-over.json"
answered "POST /translate (a body of 1048577 bytes)" 413 && judge error "POST /translate (a body of 1048577 bytes)"

# --- Errors -----------------------------------------------------------------
# status | expected | method | path | body | content type
t 400 error POST /translate '{"q":"hello","source":"en","target":"qga","format":"html"}'
t 400 error POST /translate '{"q":"hello","source":"en","target":"en"}'
t 400 error POST /translate '{"q":"zoxi","source":"qga","target":"qga"}'
t 400 error POST /translate '{"q":"hello","source":"fr","target":"qga"}'
t 400 error POST /translate '{"q":"hello","source":"en","target":"de"}'
t 400 error POST /translate '{"q":"hello","source":"en"}'
t 400 error POST /translate '{"source":"en","target":"qga"}'
t 400 error POST /translate '{"q":5,"source":"en","target":"qga"}'
t 400 error POST /translate '{"q":["hello",5],"source":"en","target":"qga"}'
t 400 error POST /translate '{"q":"hello","source":"en","target":"qga","case":"loud"}'
t 400 error POST /translate '{"q":"hello","source":"en",'
t 400 error POST /translate '["hello"]'
t 400 error POST /translate ''
t 400 error POST /translate $'{"q":"caf\xe9 \xff","source":"en","target":"qga"}'
t 400 error POST /translate '{"q":"\ud800 hello","source":"en","target":"qga"}'
t 400 error POST /translate 'source=en&target=qga' application/x-www-form-urlencoded
t 400 error POST /translate 'q=hello&source=en&target=qga&format=html' application/x-www-form-urlencoded
t 400 error POST /translate 'q=hello&source=en&target=en' application/x-www-form-urlencoded
t 400 error POST /translate 'q=caf%E9&source=en&target=qga' application/x-www-form-urlencoded
t 400 error POST /translate $'q=caf\xe9&source=en&target=qga' application/x-www-form-urlencoded
# The page, from the program itself, under a policy that lets it take
# nothing from elsewhere.
send GET /
if [[ $status != 200 || $(header Content-Type) != text/html* ]] ||
  ! grep -q '<html' "$WORK/body" ||
  [[ $(header Content-Security-Policy) != *"default-src 'none'"* ]]; then
  fail "GET /" "200, the page, text/html and its Content-Security-Policy" \
    "$status $(tr '\n' ' ' <"$WORK/headers")"
fi
t 404 error GET /index.html
t 404 error POST /pairs '{"english":"a","galactic":"b"}'
t 404 error GET /nope
t 404 error POST /nope '{"q":"hello"}'
t 404 error GET /translate/more
# status | method | path | methods the Allow header must name
allow_cases=(
  'GET /translate POST'
  'PUT /translate POST'
  'GET /detect POST'
  'POST /languages GET'
  'POST /lookup GET'
  'POST /suggest GET'
  'DELETE /health GET'
  'POST /metrics GET'
)
for case in "${allow_cases[@]}"; do
  read -r method path allowed <<<"$case"
  t 405 error "$method" "$path"
  allow=$(header Allow)
  [[ ,${allow// /}, == *",$allowed,"* ]] || fail "$method $path" "Allow: naming $allowed" "Allow: $allow"
done

# --- Hosts ------------------------------------------------------------------
host "evil.example" 421 GET /health
host "evil.example:$PORT" 421 GET /health
host "evil.example" 421 POST /translate
host "kez.example" 421 GET /health
host "localhost:$PORT" 200 GET /health
host "localhost" 200 GET /health
host "127.0.0.1:$PORT" 200 GET /languages
on own "$OWN"
host "kez.example" 200 GET /health
host "kez.example:$PORT" 200 GET /health
host "localhost:$PORT" 200 GET /health
host "evil.example:$PORT" 421 GET /health

# --- The other endpoints ----------------------------------------------------
on sample "$DICT"
languages='[{"code":"en","name":"English","targets":["qga"]},{"code":"qga","name":"Galactic","targets":["en"]}]'
send GET /languages
if answered "GET /languages" 200 && [[ $(<"$WORK/body") != "$languages" ]]; then
  fail "GET /languages" "$languages" "$(<"$WORK/body")"
fi
languages_bytes=$(wc -c <"$WORK/body")
log_has "^kezd: GET /languages 200 $languages_bytes bytes [0-9]+ us$" ||
  fail "GET /languages" "a log line kezd: GET /languages 200 $languages_bytes bytes N us" "$(tail -n 2 "$ON_LOG")"
t 200 "{\"status\":\"ok\",\"pairs\":${pairs[sample]},\"editing\":false}" GET /health
t 200 '{"word":"hello","english":[{"english":"hello","galactic":"zoxi","match":"exact","winner":true}],"galactic":[]}' \
  GET '/lookup?word=hello'
log_has '^kezd: GET /lookup 200 [0-9]+ bytes [0-9]+ us$' ||
  fail "GET /lookup?word=hello" "a log line kezd: GET /lookup 200 N bytes N us" "$(tail -n 2 "$ON_LOG")"
! grep -q 'word=' "$ON_LOG" || fail "GET /lookup?word=hello" "a log line without the query" "$(grep 'word=' "$ON_LOG")"
for suggest in 'he en' 'HE en' 'ZO qga' 'xyzzy en'; do
  read -r prefix source <<<"$suggest"
  send GET "/suggest?prefix=$prefix&source=$source"
  answered "GET /suggest?prefix=$prefix&source=$source" 200 &&
    judge suggest "GET /suggest?prefix=$prefix&source=$source" "$DICT" "$source" "$prefix"
done
t 400 error GET '/suggest?prefix=he&source=fr'
t 200 - POST /detect '{"q":"zoxi mi xeki mo mi mozi"}'
[[ $status != 200 ]] || judge detect 'POST /detect {"q":"zoxi mi xeki mo mi mozi"}' qga
t 200 - POST /detect '{"q":"the cat and the dog"}'
[[ $status != 200 ]] || judge detect 'POST /detect {"q":"the cat and the dog"}' en
t 400 error POST /detect '{"text":"the cat"}'
t 400 error POST /detect '{"q":'

# The counters move with the requests: two translations, one 400.
send GET /metrics
before=$(<"$WORK/body")
translation -e '"source":"en","target":"qga"' 'hello'
translation -e '"source":"en","target":"qga"' 'the cat'
t 400 error POST /translate '{"q":"hello","source":"en","target":"en"}'
send GET /metrics
if [[ $status != 200 ]]; then
  fail "GET /metrics" "status 200" "$status"
else
  type=$(header Content-Type)
  [[ $type == text/plain* ]] || fail "GET /metrics" "Content-Type: text/plain" "Content-Type: $type"
  after=$(<"$WORK/body")
  for counter in \
    'kezd_requests_total{path="/translate",status="200"} 2' \
    'kezd_requests_total{path="/translate",status="400"} 1' \
    'kezd_request_duration_seconds_count 4'; do
    name=${counter% *}
    was=$(metric "$name" "$before")
    now=$(metric "$name" "$after")
    ((now - was == ${counter##* })) ||
      fail "GET /metrics" "$name up by ${counter##* }" "$was, then $now"
  done
  for line in 'kezd_request_duration_seconds_bucket\{le="0\.001"\} [0-9]+' \
    'kezd_request_duration_seconds_bucket\{le="\+Inf"\} [0-9]+' \
    'kezd_response_bytes_total [0-9]+' "kezd_pairs ${pairs[sample]}" \
    'kezd_reloads_total\{result="ok"\} 0' 'kezd_reloads_total\{result="failed"\} 0'; do
    grep -qE "^$line\$" "$WORK/body" || fail "GET /metrics" "a line $line" "$(head -c 300 "$WORK/body")"
  done
  [[ $(metric 'kezd_request_duration_seconds_bucket{le="+Inf"}' "$after") == \
    "$(metric kezd_request_duration_seconds_count "$after")" ]] ||
    fail "GET /metrics" "the +Inf bucket equal to the count" "$(grep 'Inf\|_count' "$WORK/body")"
fi

# --- The test's own dictionary: phrases, several pairs of a text ------------
on own "$OWN"
own_texts=(
  $'I love ice cream in New York, and NEW YORK ice  cream.\nice\ncream, new york-based'
  "Hello hello HELLO, Straße STRASSE 'tis café Café cat xeki friend's"
  'gelu, nova yorka! Salu zoxi ZOXI feline HELLO tiz kafe'
)
translate_table "${own_texts[@]}"
t 200 '{"word":"hello","english":[{"english":"hello","galactic":"zoxi","match":"exact","winner":true},{"english":"Hello","galactic":"Salu","match":"folded","winner":false},{"english":"hello","galactic":"ciao","match":"exact","winner":false}],"galactic":[{"english":"greetings","galactic":"HELLO","match":"folded","winner":true}]}' \
  GET '/lookup?word=hello'
t 200 '{"word":"Hello","english":[{"english":"hello","galactic":"zoxi","match":"folded","winner":false},{"english":"Hello","galactic":"Salu","match":"exact","winner":true},{"english":"hello","galactic":"ciao","match":"folded","winner":false}],"galactic":[{"english":"greetings","galactic":"HELLO","match":"folded","winner":true}]}' \
  GET '/lookup?word=Hello'
t 200 '{"word":"STRASSE","english":[{"english":"straße","galactic":"strata","match":"folded","winner":true}],"galactic":[]}' \
  GET '/lookup?word=STRASSE'
t 200 '{"word":"Straße","english":[{"english":"straße","galactic":"strata","match":"folded","winner":true}],"galactic":[]}' \
  GET '/lookup?word=Stra%C3%9Fe'
t 200 '{"word":"xeki","english":[{"english":"xeki","galactic":"feline","match":"exact","winner":true}],"galactic":[{"english":"cat","galactic":"xeki","match":"exact","winner":true}]}' \
  GET '/lookup?word=xeki'
t 200 '{"word":"xyzzy","english":[],"galactic":[]}' GET '/lookup?word=xyzzy'
t 200 '["straße"]' GET '/suggest?prefix=STR&source=en'
t 200 '["nova yorka"]' GET '/suggest?prefix=nov&source=qga'
# --max-bytes 2000: a body of 2000 bytes is read, one of 2001 is not.
kezcat_of -e "$(<"$WORK/b2000.txt")" "$WORK/expected"
send POST /translate -H 'Content-Type: application/json' --data-binary "@$WORK/b2000.json"
answered "POST /translate (2000 bytes, --max-bytes 2000)" 200 &&
  judge text "POST /translate (2000 bytes, --max-bytes 2000)" "" "" -- "$WORK/expected"
send POST /translate -H 'Content-Type: application/json' --data-binary "@$WORK/b2001.json"
answered "POST /translate (2001 bytes, --max-bytes 2000)" 413 &&
  judge error "POST /translate (2001 bytes, --max-bytes 2000)"
# The body refused is not read as requests of its own: with the headers sent
# first, then a body that starts with a request of its own, the only answer
# on the connection is the 413. (The inner request asks for the connection
# to be closed, so that a kezd that answers it is not waited for.)
inner=$'GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n'
printf -v padding '%*s' 2100 ''
exec {fd}<>"/dev/tcp/127.0.0.1/$PORT"
slow_fds+=("$fd")
printf 'POST /translate HTTP/1.1\r\nHost: 127.0.0.1:%s\r\nContent-Type: application/json\r\nContent-Length: %s\r\n\r\n' \
  "$PORT" "$((${#inner} + ${#padding}))" >&"$fd"
sleep 0.3
# In a subshell: kezd may have closed the connection already (SIGPIPE).
(printf '%s%s' "$inner" "$padding" >&"$fd") 2>/dev/null || true
timeout 10 cat <&"$fd" >"$WORK/over.answer" || true
exec {fd}>&-
slow_fds=()
answers=$(grep -ao 'HTTP/1\.[01] [0-9][0-9][0-9]' "$WORK/over.answer" | tr '\n' ' ' || true)
[[ $answers == "HTTP/1.1 413 " ]] ||
  fail "POST /translate (2100 bytes, --max-bytes 2000, the body a GET /health)" \
    "one answer, HTTP/1.1 413" "$answers"

# --- SIGHUP -----------------------------------------------------------------
# reloaded WHAT PAIRS TRANSLATION: after WHAT, the next requests see PAIRS
# pairs and translate "robot hello" as TRANSLATION.
reloaded() {
  local NOTE="after $1: "
  t 200 "{\"translatedText\":\"$3\"}" POST /translate '{"q":"robot hello","source":"en","target":"qga"}'
  t 200 "{\"status\":\"ok\",\"pairs\":$2,\"editing\":false}" GET /health
}
reloaded "(before)" 12 "robot zoxi"
printf '"robot", "kelo"\n' >>"$OWN"
kill -HUP "${pid[own]}"
log_has '^kezd: .*own\.lng: read again, 13 pairs$' ||
  fail "SIGHUP (a pair added)" "a log line kezd: ...own.lng: read again, 13 pairs" "$(tail -n 2 "$ON_LOG")"
reloaded "SIGHUP (a pair added)" 13 "kelo zoxi"

# A file that cannot be read: root reads a file of mode 000, so for root the
# name becomes a dangling symbolic link.
if (($(id -u) == 0)); then
  mv "$OWN" "$WORK/own.saved"
  ln -s "$WORK/no-such.lng" "$OWN"
else
  chmod 000 "$OWN"
fi
kill -HUP "${pid[own]}"
kept='^kezd: .*own\.lng: .+: kept the 13 pairs read before$'
log_has "$kept" ||
  fail "SIGHUP (an unreadable file)" "a log line kezd: ...own.lng: REASON: kept the 13 pairs read before" \
    "$(tail -n 2 "$ON_LOG")"
reloaded "SIGHUP (an unreadable file)" 13 "kelo zoxi"

rm -f "$OWN"
printf 'no pair here\n"nor" here\n' >"$OWN"
kill -HUP "${pid[own]}"
log_has "$kept" 2 ||
  fail "SIGHUP (a file without a pair)" "a second log line kezd: ...own.lng: REASON: kept the 13 pairs read before" \
    "$(tail -n 2 "$ON_LOG")"
reloaded "SIGHUP (a file without a pair)" 13 "kelo zoxi"
send GET /metrics
for line in 'kezd_reloads_total{result="ok"} 1' 'kezd_reloads_total{result="failed"} 2' 'kezd_pairs 13'; do
  grep -qxF "$line" "$WORK/body" || fail "GET /metrics (after the reloads)" "$line" "$(grep 'reloads\|pairs' "$WORK/body")"
done
kill -INT "${pid[own]}"
ended own 0 "SIGINT"

# --- 64 clients that send half a request line, and a /health --------------
on sample "$DICT"
for ((i = 0; i < 64; i++)); do
  exec {fd}<>"/dev/tcp/127.0.0.1/$PORT"
  slow_fds+=("$fd")
  printf 'GET /health HT' >&"$fd"
done
sleep 0.5
status=$(curl -sS --max-time 2 -o "$WORK/body" -w '%{http_code}' "$URL/health" 2>&1) || true
[[ $status == 200 ]] || fail "GET /health (64 clients holding half a request)" "status 200 within 2 s" "$status"
for fd in "${slow_fds[@]}"; do
  exec {fd}>&-
done
slow_fds=()

# --- SIGTERM while a request's body is still arriving -----------------------
"$KEZCAT" -e -f "$DICT" <"$WORK/slow.txt" >"$WORK/slow.expected"
size=$(wc -c <"$WORK/slow.json")
half=$((size / 2))
exec {fd}<>"/dev/tcp/127.0.0.1/$PORT"
slow_fds+=("$fd")
{
  printf 'POST /translate HTTP/1.1\r\nHost: 127.0.0.1:%s\r\nContent-Type: application/json\r\n' "$PORT"
  printf 'Content-Length: %s\r\nConnection: close\r\n\r\n' "$size"
  head -c "$half" "$WORK/slow.json"
} >&"$fd"
sleep 0.5
kill -TERM "${pid[sample]}"
sleep 0.5
tail -c +"$((half + 1))" "$WORK/slow.json" 2>/dev/null 1>&"$fd" || true
timeout 30 cat <&"$fd" >"$WORK/slow.answer" || true
exec {fd}>&-
slow_fds=()
status_line=$(head -n 1 "$WORK/slow.answer" | tr -d '\r')
if [[ $status_line != "HTTP/1.1 200 "* ]]; then
  fail "POST /translate (SIGTERM while its body arrives)" "HTTP/1.1 200" "$(head -c 200 "$WORK/slow.answer")"
else
  sed '1,/^\r$/d' "$WORK/slow.answer" >"$WORK/body"
  judge text "POST /translate (SIGTERM while its body arrives)" "" "" -- "$WORK/slow.expected"
fi
ended sample 0 "SIGTERM (a request under way)"

# --- The logs: nothing but the listening line, request lines and reloads ----
for name in sample own; do
  odd=$(grep -vE '^kezd: (listening on http://.*|([A-Z]+ /[^ ]*|- -) [0-9]{3} [0-9]+ bytes [0-9]+ us|.+: (read again, [0-9]+ pairs|.+: kept the [0-9]+ pairs read before))$' \
    "$WORK/$name.log" | head -n 3 || true)
  [[ -z $odd ]] || fail "the log of kezd ($name)" "lines kezd: METHOD PATH STATUS N bytes N us" "$odd"
done

# --- The answers' JSON ------------------------------------------------------
judged=0
python3 "$WORK/json_checks.py" judge "$WORK/checks" || judged=$?
failures=$((failures + judged))
if ((failures > 0)); then
  echo "$failures check(s) failed (of $checks answers judged and the checks above)"
  exit 1
fi
echo "all checks passed ($checks answers judged)"
