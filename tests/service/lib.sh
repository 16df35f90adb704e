# shellcheck shell=bash
# lib.sh: what the tests of kezd against programs of others share, sourced
# by them: a temporary directory removed on exit, kezd started on a free
# port of the loopback interface (port 0: the port is read from its
# "listening on" line) and stopped again, a free port for a program that
# cannot take port 0, and the skip and failure reports.
#
# A test sources it, calls service_begin NAME once, and then uses:
#   skip REASON          print "SKIPPED: REASON" and exit 77
#   fail MESSAGE         print "FAIL: MESSAGE" and count a failure
#   service_end          the test's status: 0, or 1 after a failure
#   kezd_start LOG KEZD DICT [OPTION]...
#                        kezd -f DICT on 127.0.0.1:0, its stderr in LOG;
#                        sets kezd_pid and kezd_port
#   kezd_stop PID        SIGTERM, and its exit status (a kill after 20 s)
#   remember_pid PID, forget_pid PID
#                        end PID on exit, or no longer
#   free_port            a port of 127.0.0.1 that nothing listens on
#   wait_until SECONDS COMMAND...
#                        until COMMAND succeeds, at most SECONDS
#   peak_rss_kib PID     the process's peak resident size (VmHWM), in KiB
#   request_lines LOG    how many requests kezd logged in LOG
# Every process started with kezd_start or given to remember_pid is ended,
# by its id, on exit.

SKIP=77
WORK=""
_service_pids=()
_service_failures=0

skip() {
  echo "SKIPPED: $*"
  exit "$SKIP"
}

fail() {
  echo "FAIL: $*"
  _service_failures=$((_service_failures + 1))
}

# remember_pid PID: end PID on exit, if it still runs; forget_pid PID: no
# longer (it has been waited for, and its id may be another's).
remember_pid() {
  _service_pids+=("$1")
}

forget_pid() {
  local pid kept=()
  for pid in "${_service_pids[@]}"; do
    [[ "$pid" == "$1" ]] || kept+=("$pid")
  done
  _service_pids=("${kept[@]}")
}

_service_cleanup() {
  # An interrupt now would leave processes behind.
  trap '' INT TERM HUP
  local pid
  for pid in "${_service_pids[@]}"; do
    kill -TERM "$pid" 2>/dev/null || true
  done
  for pid in "${_service_pids[@]}"; do
    _wait_gone "$pid" 10 || kill -KILL "$pid" 2>/dev/null || true
  done
  [[ -n "$WORK" ]] && rm -rf "$WORK"
  return 0
}

# service_begin NAME: the temporary directory ($WORK) and the traps.
service_begin() {
  WORK=$(mktemp -d "${TMPDIR:-/tmp}/kez-$1.XXXXXX") || exit 1
  trap _service_cleanup EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM HUP
}

service_end() {
  if ((_service_failures > 0)); then
    echo "$_service_failures check(s) failed"
    return 1
  fi
  echo "all checks passed"
  return 0
}

# _wait_gone PID SECONDS: whether PID ended within SECONDS.
_wait_gone() {
  local tries=$(($2 * 10))
  while kill -0 "$1" 2>/dev/null; do
    ((tries-- > 0)) || return 1
    sleep 0.1
  done
  return 0
}

wait_until() {
  local tries=$(($1 * 10))
  shift
  until "$@"; do
    ((tries-- > 0)) || return 1
    sleep 0.1
  done
  return 0
}

kezd_start() {
  local log=$1 kezd=$2 dict=$3
  shift 3
  "$kezd" -f "$dict" --listen 127.0.0.1:0 "$@" 2>"$log" &
  kezd_pid=$!
  remember_pid "$kezd_pid"
  kezd_port=""
  # A build with sanitizers takes a while to start.
  local tries=600 line
  while :; do
    line=$(grep -m1 '^kezd: listening on http://127\.0\.0\.1:[0-9]* ' "$log" || true)
    if [[ -n "$line" ]]; then
      kezd_port=${line#kezd: listening on http://127.0.0.1:}
      kezd_port=${kezd_port%% *}
      return 0
    fi
    if ! kill -0 "$kezd_pid" 2>/dev/null; then
      wait "$kezd_pid" && true
      echo "kezd ended (status $?) before it listened:" >&2
      sed 's/^/  /' "$log" >&2
      return 1
    fi
    if ((tries-- == 0)); then
      echo "kezd did not say where it listens within 60 s:" >&2
      sed 's/^/  /' "$log" >&2
      return 1
    fi
    sleep 0.1
  done
}

kezd_stop() {
  local pid=$1
  kill -TERM "$pid" 2>/dev/null || true
  if ! _wait_gone "$pid" 20; then
    echo "kezd (pid $pid) still ran 20 s after SIGTERM; killed" >&2
    kill -KILL "$pid" 2>/dev/null || true
  fi
  forget_pid "$pid"
  wait "$pid"
}

# A random port of the upper range, tried until one refuses connections.
# Whoever listens on it next may still take it first: callers retry when the
# port turns out to be taken.
free_port() {
  local port tries=100
  while ((tries-- > 0)); do
    port=$((20000 + RANDOM % 40000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      echo "$port"
      return 0
    fi
  done
  echo "no free port found" >&2
  return 1
}

peak_rss_kib() {
  awk '$1 == "VmHWM:" { print $2 }' "/proc/$1/status"
}

request_lines() {
  grep -cE '^kezd: [A-Z]+ /[^ ]* [0-9]{3} [0-9]+ bytes [0-9]+ us$' "$1" || true
}
