# shellcheck shell=bash
# hosts.sh: throw-away ssh "hosts" on the loopback interface, for the cluster
# test and the shipping measurement. Sourced; needs root, sshd, ssh,
# ssh-keygen, useradd and userdel.
#
#   hosts_start N KEZCAT   makes hosts host1..hostN: for each a user of its own
#                          (a new home, KEZCAT copied into ~/bin, which is on
#                          the PATH of its ssh sessions) and an sshd of its own
#                          on 127.0.0.1 with a configuration, host key and
#                          authorized key made here; HOSTS_SSH is then the ssh
#                          command that reaches them as host1..hostN
#   hosts_stop             stops and removes all of it (safe to call again,
#                          and after a start that failed half way)
#
# Everything is kept under HOSTS_DIR (made by hosts_start); nothing of the
# calling user's ~/.ssh or of the system's sshd is read or changed. sshd
# needs its privilege separation directory /run/sshd; it is made when it is
# missing and removed again by hosts_stop.

HOSTS_DIR=""
HOSTS_SSH=""
HOSTS_USERS=()
HOSTS_SSHD_PIDS=()
HOSTS_MADE_PRIVSEP=0

# The sshd binary: on the PATH, else where Debian puts it.
HOSTS_SSHD=$(command -v sshd || echo /usr/sbin/sshd)

# Prints why hosts cannot be made here and fails; succeeds silently when
# they can.
hosts_missing() {
  local tool
  if [[ $(id -u) != 0 ]]; then
    echo "not root (the hosts are users made with useradd, each with an sshd of its own)"
    return 1
  fi
  if [[ ! -x "$HOSTS_SSHD" ]]; then
    echo "no sshd (Debian package openssh-server)"
    return 1
  fi
  for tool in ssh ssh-keygen rsync useradd userdel getent stat; do
    if ! command -v "$tool" >/dev/null; then
      case $tool in
        ssh | ssh-keygen) echo "no $tool (Debian package openssh-client)" ;;
        rsync) echo "no rsync (Debian package rsync; GNU parallel ships --basefile with it)" ;;
        *) echo "no $tool" ;;
      esac
      return 1
    fi
  done
}

hosts_fail() {
  echo "hosts.sh: $*" >&2
  return 1
}

# The sshd of host I for USER: a configuration of its own on a port chosen at
# random, tried again on another port when sshd cannot listen on it. Sets
# HOSTS_PORT.
hosts_start_sshd() {
  local i=$1 user=$2 port pid
  local conf=$HOSTS_DIR/sshd$i.conf log=$HOSTS_DIR/sshd$i.log
  for _ in 1 2 3 4 5 6 7 8; do
    port=$((20000 + (RANDOM * 32768 + RANDOM) % 40000))
    cat >"$conf" <<CONF
Port $port
ListenAddress 127.0.0.1
HostKey $HOSTS_DIR/host$i.key
PidFile $HOSTS_DIR/sshd$i.pid
AuthorizedKeysFile .ssh/authorized_keys
AllowUsers $user
PubkeyAuthentication yes
PasswordAuthentication no
KbdInteractiveAuthentication no
PermitRootLogin no
UsePAM no
StrictModes yes
X11Forwarding no
AllowTcpForwarding no
PrintMotd no
MaxStartups 100
MaxSessions 100
LogLevel ERROR
SetEnv PATH=$(getent passwd "$user" | cut -d: -f6)/bin:/usr/local/bin:/usr/bin:/bin
CONF
    "$HOSTS_SSHD" -t -f "$conf" || return 1
    "$HOSTS_SSHD" -D -e -f "$conf" </dev/null >>"$log" 2>&1 &
    pid=$!
    HOSTS_SSHD_PIDS+=("$pid")
    # Ready when a session runs; given up when sshd ended (port taken).
    for _ in $(seq 100); do
      kill -0 "$pid" 2>/dev/null || break
      if ssh -F "$HOSTS_DIR/ssh.conf.any" -p "$port" -l "$user" -o HostKeyAlias="host$i" \
        -o ConnectTimeout=5 127.0.0.1 true 2>/dev/null; then
        HOSTS_PORT=$port
        return 0
      fi
      sleep 0.1
    done
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  hosts_fail "sshd for host$i did not start; its log:" || true
  cat "$log" >&2
  return 1
}

hosts_start() {
  local n=$1 kezcat=$2 i user home
  local why
  why=$(hosts_missing) || hosts_fail "$why" || return 1
  HOSTS_DIR=$(mktemp -d "${TMPDIR:-/tmp}/kez-hosts.XXXXXX") || return 1
  if [[ ! -d /run/sshd ]]; then
    mkdir -m 755 /run/sshd || return 1
    HOSTS_MADE_PRIVSEP=1
  fi
  ssh-keygen -q -t ed25519 -N '' -C kez-cluster -f "$HOSTS_DIR/id" || return 1
  : >"$HOSTS_DIR/known_hosts"
  {
    echo "Host *"
    echo "  HostName 127.0.0.1"
    echo "  IdentityFile $HOSTS_DIR/id"
    echo "  IdentitiesOnly yes"
    echo "  UserKnownHostsFile $HOSTS_DIR/known_hosts"
    echo "  StrictHostKeyChecking yes"
    echo "  BatchMode yes"
    echo "  LogLevel ERROR"
  } >"$HOSTS_DIR/ssh.conf.any"
  : >"$HOSTS_DIR/ssh.conf"
  for ((i = 1; i <= n; i++)); do
    user=kzc$$h$i
    # Listed first, so that an interrupt cannot leave it behind.
    HOSTS_USERS+=("$user")
    useradd -m -p '*' -s /bin/bash -c "kez cluster test host$i" "$user" || return 1
    home=$(getent passwd "$user" | cut -d: -f6)
    [[ -d "$home" ]] || hosts_fail "no home for $user" || return 1
    install -d -o "$user" -g "$user" -m 700 "$home/.ssh" "$home/bin" || return 1
    install -o "$user" -g "$user" -m 600 "$HOSTS_DIR/id.pub" "$home/.ssh/authorized_keys" || return 1
    install -o "$user" -g "$user" -m 755 "$kezcat" "$home/bin/kezcat" || return 1
    ssh-keygen -q -t ed25519 -N '' -C "host$i" -f "$HOSTS_DIR/host$i.key" || return 1
    echo "host$i $(cut -d' ' -f1,2 "$HOSTS_DIR/host$i.key.pub")" >>"$HOSTS_DIR/known_hosts"
    hosts_start_sshd "$i" "$user" || return 1
    printf 'Host host%s\n  Port %s\n  User %s\n  HostKeyAlias host%s\n' \
      "$i" "$HOSTS_PORT" "$user" "$i" >>"$HOSTS_DIR/ssh.conf"
  done
  cat "$HOSTS_DIR/ssh.conf.any" >>"$HOSTS_DIR/ssh.conf"
  # shellcheck disable=SC2034 # for the scripts that source this one
  HOSTS_SSH="ssh -F $HOSTS_DIR/ssh.conf"
}

hosts_stop() {
  local pid user uid proc pids
  for pid in "${HOSTS_SSHD_PIDS[@]}"; do
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  HOSTS_SSHD_PIDS=()
  for user in "${HOSTS_USERS[@]}"; do
    getent passwd "$user" >/dev/null || continue
    # What still runs as the user (a session being torn down) ends first.
    uid=$(id -u "$user")
    for _ in 1 2 3 4 5; do
      pids=()
      for proc in /proc/[0-9]*; do
        [[ $(stat -c %u "$proc" 2>/dev/null) == "$uid" ]] && pids+=("${proc#/proc/}")
      done
      ((${#pids[@]})) || break
      kill "${pids[@]}" 2>/dev/null
      sleep 0.2
    done
    userdel -r "$user" 2>/dev/null || userdel -r -f "$user" ||
      echo "hosts.sh: could not remove the user $user" >&2
  done
  HOSTS_USERS=()
  if ((HOSTS_MADE_PRIVSEP)); then
    rmdir /run/sshd 2>/dev/null
    HOSTS_MADE_PRIVSEP=0
  fi
  [[ -n "$HOSTS_DIR" ]] && rm -rf "$HOSTS_DIR"
  HOSTS_DIR=""
  return 0
}
