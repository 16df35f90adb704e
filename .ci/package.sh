#!/usr/bin/env bash
# Packaging: builds the release packages (a .deb and a .tar.gz) with the
# "package" workflow and Debian's build flags, checks the .deb with lintian
# and the programs in it for the hardening those flags give, unpacks the .deb
# into a scratch root and checks its file list, its Depends line and the
# programs in it, checks the tarball's file list, and installs with `cmake
# --install` under --prefix and under DESTDIR, then uninstalls with the
# uninstall target. In every one of these trees, none of them where it was
# configured to go, kezcat must find the installed sample dictionary from
# where it lies itself, and an example of the manual pages runs as they tell
# on the examples installed with it; kezd, the web service, started from
# each tree on a free loopback port, answers /health and a translation with
# that sample and stops on SIGTERM with status 0. The .deb's systemd unit is
# checked with systemd-analyze where it is there.
set -euo pipefail
cd "$(dirname "$0")/.."

# dpkg-shlibdeps (dpkg-dev) writes the Depends line; libreadline-dev and
# pkg-config give the package its line editor, libutf8proc-dev its Unicode,
# libpugixml-dev kezdict's TBX, libcpp-httplib-dev and nlohmann-json3-dev
# kezd's HTTP and JSON; curl asks the installed kezd.
# shellcheck source=.ci/packages.sh
source .ci/packages.sh
install_missing dpkg-dev libreadline-dev pkg-config libutf8proc-dev libpugixml-dev file \
  libcpp-httplib-dev nlohmann-json3-dev curl
# dpkg-buildflags (dpkg-dev) gives the build flags; lintian and
# hardening-check (devscripts) check the package.
install_missing lintian devscripts

build=build/package
version=$(sed -n 's/^project(kez VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "no version in CMakeLists.txt"; exit 1; }

# The changes in packaging/changelog end with this version.
[ "$(dpkg-parsechangelog -l packaging/changelog -S Version)" = "$version" ] ||
  { echo "packaging/changelog: the newest entry is not version $version"; exit 1; }

# Debian's build flags with all the hardening (PIE, stack protector,
# fortified functions, read-only relocations and immediate binding), taken
# in by CMake from the environment at the first configure (the workflow runs
# --fresh); CMake has no CPPFLAGS, so those go with CXXFLAGS. Release's own
# optimisation (-O3) is kept: dpkg's -O2 is left out.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all DEB_CXXFLAGS_MAINT_STRIP=-O2
CXXFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
LDFLAGS=$(dpkg-buildflags --get LDFLAGS)
export CXXFLAGS LDFLAGS
echo "CXXFLAGS=$CXXFLAGS"
echo "LDFLAGS=$LDFLAGS"
cmake --workflow --preset package --fresh
unset CXXFLAGS LDFLAGS
# Every compile had them, and optimised at -O3 alone.
commands=$(grep '"command":' "$build/compile_commands.json")
[ -n "$commands" ] || { echo "no compile commands"; exit 1; }
if grep -v -e '-D_FORTIFY_SOURCE=2 .*-fstack-protector-strong .* -O3 ' <<<"$commands" ||
  grep -e ' -O[^3]' <<<"$commands"; then
  echo "compiled without Debian's flags or at another optimisation level than -O3"
  exit 1
fi

scratch=$(mktemp -d)
# A kezd started by check_kezd, stopped if a check fails while it runs.
kezd_pid=""
cleanup() {
  if [ -n "$kezd_pid" ]; then
    kill "$kezd_pid" 2>/dev/null || true
    wait "$kezd_pid" 2>/dev/null || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT

fail() {
  echo "package check failed: $*" >&2
  exit 1
}

# The files (not directories) below "$1", one a line, relative and sorted.
files_under() {
  (cd "$1" && find . -type f -o -type l) | sed 's|^\./||' | LC_ALL=C sort
}

# The installed files below a prefix.
expected_files() {
  LC_ALL=C sort <<EOF
bin/kez
bin/kezcat
bin/kezd
bin/kezdict
lib/systemd/system/kezd.service
share/bash-completion/completions/kez
share/bash-completion/completions/kezcat
share/bash-completion/completions/kezdict
share/doc/kez/README.md
share/doc/kez/changelog.gz
share/doc/kez/copyright
share/doc/kez/examples/story.txt
share/doc/kez/examples/vulcan.lng
share/kez/kez.lng
share/man/man1/kez.1.gz
share/man/man1/kezcat.1.gz
share/man/man1/kezdict.1.gz
share/man/man5/kez.5.gz
share/man/man8/kezd.8.gz
EOF
}

# What kezcat -e prints for "hello" with the sample dictionary, its line feed
# aside: the first galactic partner of "hello", the text kept around it.
hello=$(sed -n 's/^"hello", "\([^"]*\)".*/\1/p' kez.lng | head -n 1)
[ -n "$hello" ] || { echo "no \"hello\" in kez.lng"; exit 1; }
# The pairs of the sample: its lines with four double quotes.
pairs=$(grep -c '"[^"]*"[^"]*"[^"]*"' kez.lng)

# Checks the installed tree below "$1" (a prefix).
check_tree() {
  local prefix=$1 what=$2
  diff -u <(expected_files) <(files_under "$prefix") || fail "$what: file list"
  [ -x "$prefix/bin/kez" ] || fail "$what: bin/kez is not executable"
  [ -x "$prefix/bin/kezcat" ] || fail "$what: bin/kezcat is not executable"
  [ -x "$prefix/bin/kezdict" ] || fail "$what: bin/kezdict is not executable"
  [ -x "$prefix/bin/kezd" ] || fail "$what: bin/kezd is not executable"
  cmp -s packaging/kezd.service "$prefix/lib/systemd/system/kezd.service" ||
    fail "$what: lib/systemd/system/kezd.service differs from packaging/kezd.service"
  cmp -s kez.lng "$prefix/share/kez/kez.lng" || fail "$what: sample dictionary differs"
  cmp -s packaging/copyright "$prefix/share/doc/kez/copyright" ||
    fail "$what: share/doc/kez/copyright differs from packaging/copyright"
  local source installed
  for source in story.txt vulcan.lng; do
    cmp -s "$source" "$prefix/share/doc/kez/examples/$source" ||
      fail "$what: share/doc/kez/examples/$source differs from $source"
  done
  # One completion file serves the programs, under each one's name.
  for installed in kez kezcat kezdict; do
    installed=share/bash-completion/completions/$installed
    cmp -s completion/kez.bash "$prefix/$installed" ||
      fail "$what: $installed differs from completion/kez.bash"
  done
  # Compressed as `gzip -9n` does it, so the same on every build.
  for source in man/kez.1 man/kezcat.1 man/kezdict.1 man/kez.5 man/kezd.8 \
    packaging/changelog; do
    case $source in
      man/*) installed=share/man/man${source##*.}/${source#man/}.gz ;;
      *) installed=share/doc/kez/${source#packaging/}.gz ;;
    esac
    cmp -s <(gzip -9nc "$source") "$prefix/$installed" ||
      fail "$what: $installed is not $source compressed by gzip -9n"
  done
  # kezcat, run where there is no kez.lng, finds the sample dictionary beside
  # its own bin/, also through a symbolic link from elsewhere.
  mkdir -p "$scratch/nowhere" "$scratch/links"
  ln -sf "$prefix/bin/kezcat" "$scratch/links/kezcat"
  local program out status
  for program in "$prefix/bin/kezcat" "$scratch/links/kezcat"; do
    status=0
    out=$(cd "$scratch/nowhere" && echo hello | "$program" -e 2>"$scratch/errors") || status=$?
    if [ "$status" -ne 0 ] || [ -s "$scratch/errors" ]; then
      fail "$what: $program -e: status $status: $(cat "$scratch/errors")"
    fi
    [ "$out" = "$hello" ] || fail "$what: $program -e translated hello as '$out'"
  done
  [ "$("$prefix/bin/kezcat" -V)" = "kezcat (kez) $version" ] || fail "$what: kezcat -V"
  bash -c 'source "$1" && complete -p kezcat' _ \
    "$prefix/share/bash-completion/completions/kezcat" >/dev/null ||
    fail "$what: the completion does not register for kezcat"
  [ "$("$prefix/bin/kezdict" --version)" = "kezdict (kez) $version" ] ||
    fail "$what: kezdict --version"
  [ "$("$prefix/bin/kezdict" check "$prefix/share/kez/kez.lng")" = "0 errors, 0 warnings" ] ||
    fail "$what: kezdict check of the installed sample"
  # The program as installed translates with the installed sample dictionary.
  local out
  out=$(cd "$prefix/share/kez" && "$prefix/bin/kez" -q -e hello)
  grep -q '^[0-9]* words read$' <<<"$out" || fail "$what: kez did not load its dictionary"
  grep -q '^0 words read$' <<<"$out" && fail "$what: kez loaded no words"
  [ "$("$prefix/bin/kezd" --version)" = "kezd (kez) $version" ] || fail "$what: kezd --version"
  check_kezd "$prefix" "$what"
  check_examples "$prefix" "$what"
  return 0
}

# Starts the kezd installed below "$1" where there is no kez.lng, on a free
# loopback port, as a service manager would: it finds the installed sample,
# says where it listens, answers /health and a translation, and stops on
# SIGTERM with status 0.
check_kezd() {
  local prefix=$1 what=$2
  local log=$scratch/kezd.log port="" status=0 answer i
  mkdir -p "$scratch/nowhere"
  (cd "$scratch/nowhere" && exec "$prefix/bin/kezd" --listen 127.0.0.1:0 2>"$log") &
  kezd_pid=$!
  # The listening line, once it accepts connections (or its end, if it fails).
  for ((i = 0; i < 300; i++)); do
    port=$(sed -n 's|^kezd: listening on http://127\.0\.0\.1:\([0-9]*\) .*|\1|p' "$log")
    [ -n "$port" ] || ! kill -0 "$kezd_pid" 2>/dev/null && break
    sleep 0.1
  done
  [ -n "$port" ] || fail "$what: kezd did not start: $(cat "$log")"
  grep -qx "kezd: listening on http://127.0.0.1:$port ($pairs pairs from kez.lng)" "$log" ||
    fail "$what: kezd did not serve the installed sample: $(cat "$log")"
  answer=$(curl -sS --max-time 30 "http://127.0.0.1:$port/health") ||
    fail "$what: kezd did not answer /health"
  if ! grep -q "\"pairs\":${pairs}[,}]" <<<"$answer" || ! grep -q '"status":"ok"' <<<"$answer"; then
    fail "$what: kezd's /health answered '$answer'"
  fi
  answer=$(curl -sS --max-time 30 -d q=hello -d source=en -d target=qga \
    "http://127.0.0.1:$port/translate") || fail "$what: kezd did not answer /translate"
  [ "$answer" = "{\"translatedText\":\"$hello\"}" ] ||
    fail "$what: kezd translated hello as '$answer'"
  kill -TERM "$kezd_pid"
  wait "$kezd_pid" || status=$?
  kezd_pid=""
  [ "$status" -eq 0 ] || fail "$what: kezd ended with status $status on SIGTERM"
  grep -q '^kezd: GET /health 200 ' "$log" || fail "$what: kezd logged no /health line"
  return 0
}

# Runs an example of kezcat.1 as its EXAMPLES section tells: the examples
# copied from the installation below "$1" into an empty directory, the
# words of story.txt that vulcan.lng lacks counted there.
check_examples() {
  local prefix=$1 what=$2
  local dir=$scratch/examples
  rm -rf "$dir"
  mkdir "$dir"
  # The manual's own commands, /usr being "$prefix" here.
  local copy
  copy=$(sed -n 's/^cp \(.*\)\/\* \.$/\1/p' man/kezcat.1 | sed 's/\\-/-/g')
  [ "$copy" = /usr/share/doc/kez/examples ] || fail "kezcat.1 copies the examples from '$copy'"
  cp "$prefix${copy#/usr}"/* "$dir"
  local lacking status=0
  lacking=$(cd "$dir" && PATH="$prefix/bin:$PATH" &&
    kezcat -l -e -f vulcan.lng story.txt | sort | uniq -c | sort -rn) || status=$?
  [ "$status" -eq 0 ] || fail "$what: the example of kezcat.1 failed with status $status"
  # story.txt has words vulcan.lng lacks (boy three times), and some it has.
  grep -qx ' *3 boy' <<<"$lacking" || fail "$what: the example did not count boy: $lacking"
  grep -q ' water$' <<<"$lacking" && fail "$what: the example listed water"
  return 0
}

echo "-- the .deb"
deb=$build/kez_${version}_amd64.deb
[ -f "$deb" ] || fail "no $deb"
dpkg-deb --info "$deb"
depends=$(dpkg-deb --field "$deb" Depends)
echo "Depends: $depends"
grep -q 'libc6' <<<"$depends" || fail "Depends lacks libc6"
[ "$(dpkg-deb --field "$deb" Package)" = kez ] || fail "package name"
[ "$(dpkg-deb --field "$deb" Version)" = "$version" ] || fail "package version"
dpkg-deb --extract "$deb" "$scratch/root"
check_tree "$scratch/root/usr" ".deb"
for program in kez kezcat kezd; do
  binary=$scratch/root/usr/bin/$program
  file "$binary" | grep -q ', stripped' || fail ".deb: $program is not stripped"
  # Hardened: position independent, relocations read-only and bound at
  # start (BIND_NOW), stack protector and fortified functions.
  # hardening-check also looks for control flow protection (and reports on
  # stack clash protection), which Debian 12's dpkg-buildflags does not give.
  elf=$(readelf -hdlSW "$binary")
  grep -q 'Type: *DYN' <<<"$elf" || fail ".deb: $program is not PIE"
  grep -q 'FLAGS_1.*PIE' <<<"$elf" || fail ".deb: $program is not PIE"
  grep -q '(FLAGS) *BIND_NOW' <<<"$elf" || fail ".deb: $program is not bound at start"
  grep -q 'GNU_RELRO' <<<"$elf" || fail ".deb: $program has no RELRO"
  hardening-check --nocfprotection "$binary" || fail ".deb: $program is not hardened"
  # No sections that dh_strip would remove.
  grep -q ' \.comment \| \.note ' <<<"$elf" &&
    fail ".deb: $program has a .comment or .note section"
done
# The line editor is in: GNU readline, linked dynamically and named in Depends.
ldd "$scratch/root/usr/bin/kez" | grep -q 'libreadline' || fail ".deb: kez has no line editor"
grep -q 'libreadline8' <<<"$depends" || fail "Depends lacks libreadline8"
# Unicode for the text kezcat keeps: utf8proc, linked dynamically, named in Depends.
ldd "$scratch/root/usr/bin/kezcat" | grep -q 'libutf8proc' || fail ".deb: kezcat has no utf8proc"
grep -q 'libutf8proc2' <<<"$depends" || fail "Depends lacks libutf8proc2"
# kez, kezcat and kezdict have the C++ runtime linked in; kezd shares C++
# objects with the shared cpp-httplib, and so the shared runtime with it:
# Depends names both.
for program in kez kezcat kezdict kezd; do
  needed=$(readelf -dW "$scratch/root/usr/bin/$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
  if [ "$program" = kezd ]; then
    grep -q '^libstdc++' <<<"$needed" || fail ".deb: kezd does not link the shared C++ runtime"
    grep -q '^libcpp-httplib' <<<"$needed" || fail ".deb: kezd does not link cpp-httplib"
  elif grep -q '^libstdc++\|^libgcc_s' <<<"$needed"; then
    fail ".deb: $program links the shared C++ runtime"
  fi
done
grep -q 'libstdc++6' <<<"$depends" || fail "Depends lacks libstdc++6 (kezd)"
grep -q 'libcpp-httplib0.11' <<<"$depends" || fail "Depends lacks libcpp-httplib0.11 (kezd)"
# Nothing outside /usr.
extra=$(cd "$scratch/root" && find . -mindepth 1 -maxdepth 1 ! -name usr)
[ -z "$extra" ] || fail ".deb: files outside /usr: $extra"

# The systemd unit, as systemd would load it from the installed package: in
# a root of the package's files and this system's units, its manual page
# found where the package puts it. Skipped without systemd-analyze or units.
units=""
for dir in /usr/lib/systemd/system /lib/systemd/system; do
  [ -f "$dir/multi-user.target" ] && units=$dir && break
done
if command -v systemd-analyze >/dev/null && [ -n "$units" ]; then
  unitroot=$scratch/unitroot
  mkdir -p "$unitroot/bin"
  cp -a "$scratch/root/usr" "$unitroot/"
  cp -a "$units/." "$unitroot/usr/lib/systemd/system/"
  # ExecReload's /bin/kill, which a merged /usr has in /usr/bin.
  cp "$(type -P kill)" "$unitroot/bin/kill"
  man=no
  command -v man >/dev/null && man=yes
  MANPATH=$unitroot/usr/share/man systemd-analyze verify --man="$man" --root="$unitroot" \
    /usr/lib/systemd/system/kezd.service || fail ".deb: systemd-analyze verify kezd.service"
  echo "systemd-analyze verify kezd.service: clean"
else
  echo "systemd-analyze verify kezd.service: SKIPPED: no systemd-analyze or no system units"
fi

# lintian: no errors and no warnings. Its tags are printed, the
# informational ones too: hardening-no-fortify-functions stays, as the calls
# that could be fortified (read, readlink, realpath) write into buffers whose
# size is not known when compiling; and so does
# package-supports-alternative-init-but-no-init.d-script, as kezd comes with
# a systemd unit and no init.d script.
echo "lintian:"
lintian --display-info --fail-on error,warning "$deb" || fail "lintian"

echo "-- the .tar.gz"
tgz=$build/kez-${version}-Linux.tar.gz
[ -f "$tgz" ] || fail "no $tgz"
mkdir "$scratch/tgz"
tar -xzf "$tgz" -C "$scratch/tgz"
check_tree "$scratch/tgz/kez-${version}-Linux" ".tar.gz"

echo "-- cmake --install --prefix"
cmake --install "$build" --prefix "$scratch/prefix"
check_tree "$scratch/prefix" "--prefix"

echo "-- cmake --install with DESTDIR, and uninstall"
DESTDIR="$scratch/dest" cmake --install "$build" --prefix /opt/kez
check_tree "$scratch/dest/opt/kez" "DESTDIR"
# The manifest names the files as installed, without DESTDIR.
manifest=$build/install_manifest.txt
diff -u <(expected_files | sed 's|^|/opt/kez/|') <(LC_ALL=C sort "$manifest") ||
  fail "install manifest"
# A file of someone else's in a directory of kez's own keeps that directory.
echo mine >"$scratch/dest/opt/kez/share/kez/mine.lng"
DESTDIR="$scratch/dest" cmake --build "$build" --target uninstall
left=$(find "$scratch/dest" -type f)
[ "$left" = "$scratch/dest/opt/kez/share/kez/mine.lng" ] || fail "uninstall left: $left"
rm "$left"
# No empty directory of kez's own is left; those it shares with other
# programs stay.
DESTDIR="$scratch/dest" cmake --build "$build" --target uninstall
empty=$(cd "$scratch/dest/opt/kez" && find . -type d -empty -path '*/kez*')
[ -z "$empty" ] || fail "uninstall left empty directories of kez's own: $empty"
for shared in bin share/man/man1 share/doc; do
  [ -d "$scratch/dest/opt/kez/$shared" ] || fail "uninstall removed $shared"
done

echo "packages: $deb $tgz"
