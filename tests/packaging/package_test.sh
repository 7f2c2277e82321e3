#!/bin/sh
# The Debian package on this machine: built by `make package` in a folder of its own, installed
# with apt-get, its programs run as a user would run them, its manual pages, menu entries and
# metainfo checked, lintian run on it, and removed again, whatever happens on the way.
# Usage: package_test.sh WORK_FOLDER. Needs root and apt-get; otherwise it is skipped (77).
set -eu
src=$(cd "$(dirname "$0")/../.." && pwd)
work=$1
skip() {
  echo "SKIPPED: $*"
  exit 77
}
fail() {
  echo "FAILED: $*"
  exit 1
}
[ "$(id -u)" -eq 0 ] || skip "installing the package needs root"
command -v apt-get >/dev/null 2>&1 || skip "no apt-get on this machine"

# Several checkouts may share the machine: one package test at a time. The marker says that
# the installed package is this test's, so a run that was killed is cleaned up by the next one,
# and a package the administrator installed is never removed.
lockdir=/run/lock
[ -d "$lockdir" ] || lockdir=/tmp
exec 9>"$lockdir/tensiovex-package-test.lock"
flock -w 3600 9 || fail "another package test holds the lock"
marker=/var/lib/tensiovex-package-test.installed
# The same for a system settings file the test wrote (it writes one only where there is none).
settings_marker=/var/lib/tensiovex-package-test.settings
installed() { dpkg-query -W -f='${Status}' tensiovex 2>/dev/null | grep -q "install ok installed"; }
remove() {
  if [ -e "$settings_marker" ]; then
    rm -f /etc/tensiovex.conf "$settings_marker"
  fi
  if [ -e "$marker" ]; then
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 purge -y -qq tensiovex >/dev/null 2>&1 || true
    rm -f "$marker"
  fi
}
remove
installed && skip "tensiovex is installed on this machine already; the test leaves it alone"
trap remove EXIT
trap 'exit 1' INT TERM HUP

rm -rf "$work"
mkdir -p "$work"
make -C "$src" package PACKAGE_BUILD="$work/build" JOBS="${JOBS:-4}" >"$work/build.log" 2>&1 ||
  { tail -40 "$work/build.log"; fail "make package"; }
deb=$(ls "$work"/build/tensiovex_*.deb)
version=$(dpkg-deb -f "$deb" Version)
echo "package $(basename "$deb"), $(du -k "$deb" | cut -f1) KiB"
echo "Depends: $(dpkg-deb -f "$deb" Depends)"
dpkg-deb -f "$deb" Depends | grep -q console-setup-linux || fail "console-setup-linux is not a dependency"
dpkg-deb -f "$deb" Depends | grep -q libsdl2 || fail "the computed library dependencies are missing"

touch "$marker"
DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq "$deb" >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log"; fail "apt-get install"; }

programs="tensiovex tensiovex-setup tensiovex-deluser tensiovex-unit tensiovex-analyse tensiovex-print tensiovex-export tensiovex-check"
echo "commands and manual pages:"
dpkg-deb -c "$deb" | awk '{print $6}' | grep -E '^\./usr/(s?bin/|share/man/)' | grep -v '/$' | sed 's/^\.//'
# Nothing that shadows a command of the system, or its manual page.
generic=$(dpkg-deb -c "$deb" | awk '{print $6}' |
  grep -E '^\./usr/(s?bin/(measure|setup|deluser)|share/man/man[0-9]/(measure|setup|deluser)\.[0-9])' || true)
[ -z "$generic" ] || fail "the package installs generic names: $generic"
for p in $programs; do
  [ -x "/usr/bin/$p" ] || fail "$p is not installed in /usr/bin"
  [ "$("/usr/bin/$p" --version)" = "$p (Tensiovex for Linux) $version" ] ||
    fail "$p --version says $("/usr/bin/$p" --version)"
done

# A user starting tensiovex from the menu: a fresh home as the working folder, no Measure.cfg,
# the unit's line named in the account's settings file.
home="$work/home"
mkdir -p "$home/.config/tensiovex"
printf '%s\n' '# the simulated unit' 'com1 = sim:sys=135,dia=85,hr=66,seed=5  # no unit here; a seed that measures' \
  >"$home/.config/tensiovex/tensiovex.conf"
data="$home/.local/share/tensiovex"
as_user() { (cd "$home" && env -i HOME="$home" PATH=/usr/bin:/bin "$@" </dev/null); }
printf '%s\n' 'wait 4000' 'key U' 'key Enter' 'type ROSSI' 'key Enter' 'key S' 'type Mario Rossi' 'key Enter' \
  'key S' 'key Enter' 'key Esc' 'key M' 'key s' 'key Enter' 'key Enter' 'wait 600000' 'key S' 'key S' \
  'wait 3000' 'key Space' 'key Esc' 'key S' >"$work/measure.script"
as_user tensiovex --headless --script "$work/measure.script" >"$work/out" 2>"$work/err" ||
  { cat "$work/out" "$work/err"; fail "tensiovex from a fresh home"; }
[ "$(head -1 "$work/out")" = "tensiovex: data folder $data (made); new: Measure.cfg PATIENT.TAB" ] ||
  fail "tensiovex said: $(head -1 "$work/out")"
[ "$(tail -1 "$work/err")" = "exit 0" ] || fail "tensiovex ended with: $(tail -1 "$work/err")"
[ "$(stat -c %a "$data")" = 700 ] || fail "the data folder is not private"
[ "$(od -An -c "$data/Measure.cfg" | tr -d ' ')" = '411004' ] || fail "a new data folder does not start in VGA"
cmp -s "$data/PATIENT.TAB" /usr/share/tensiovex/PATIENT.TAB || fail "PATIENT.TAB is not the shipped one"
# The export started the same way reads the same folder.
as_user tensiovex-export trend ROSSI --csv >"$work/trend.csv" 2>"$work/err" || { cat "$work/err"; fail "tensiovex-export trend"; }
[ "$(wc -l <"$work/trend.csv")" -eq 2 ] || { cat "$work/trend.csv"; fail "the saved measurement is not in the trend"; }
stored=$(ls "$data"/*.01)
as_user tensiovex-analyse "$stored" | grep -q '"outcome"' || fail "tensiovex-analyse on the saved measurement"

# setup and deluser started the same way find the same folder.
printf '%s\n' 'key Space' 'type 13' 'key 4' 'key S' >"$work/setup.script"
as_user tensiovex-setup --headless --script "$work/setup.script" >"$work/out" 2>&1 || { cat "$work/out"; fail "tensiovex-setup"; }
[ "$(od -An -c "$data/Measure.cfg" | tr -d ' ')" = '311004' ] || fail "tensiovex-setup did not choose EGA in the data folder"
printf '%s\n' 'type ROSSI' 'key Enter' 'key s' 'key Esc' >"$work/deluser.script"
as_user tensiovex-deluser --headless --script "$work/deluser.script" >"$work/out" 2>&1 || { cat "$work/out"; fail "tensiovex-deluser"; }
as_user tensiovex-export users --csv 2>/dev/null | grep -q ROSSI && fail "tensiovex-deluser did not remove ROSSI"

# The system's settings file names a clinic's folder: the installed program reads /etc. A file
# the administrator wrote is left alone, and this check with it.
if [ -e /etc/tensiovex.conf ]; then
  echo "SKIPPED (part): /etc/tensiovex.conf exists on this machine"
else
  clinic="$work/clinic"
  mkdir -p "$clinic"
  touch "$settings_marker"
  printf 'data-folder = %s   # the clinic\n' "$clinic" >/etc/tensiovex.conf
  printf '%s\n' 'wait 4000' 'key Esc' 'key S' >"$work/quit.script"
  as_user tensiovex --headless --script "$work/quit.script" >"$work/out" 2>"$work/err" ||
    { cat "$work/out" "$work/err"; fail "tensiovex with a clinic's folder"; }
  [ "$(head -1 "$work/out")" = "tensiovex: data folder $clinic (from /etc/tensiovex.conf, line 1); new: Measure.cfg PATIENT.TAB" ] ||
    fail "with /etc/tensiovex.conf tensiovex said: $(head -1 "$work/out")"
  rm -f /etc/tensiovex.conf "$settings_marker"
fi

# A wrong line in the settings: one line naming the file and the line, status 2, no window.
printf '%s\n' 'com1 = /dev/ttyS0' 'printer = cups' >"$home/.config/tensiovex/tensiovex.conf"
status=0
as_user tensiovex --headless >"$work/out" 2>"$work/err" || status=$?
[ "$status" -eq 2 ] || fail "a wrong settings line ended tensiovex with $status"
[ "$(cat "$work/err")" = "tensiovex: $home/.config/tensiovex/tensiovex.conf, line 2: unknown key 'printer' (keys: data-folder, com1, com2, lpt1)" ] ||
  fail "a wrong settings line: $(cat "$work/err")"
status=0
as_user tensiovex --bogus >"$work/out" 2>"$work/err" || status=$?
[ "$status" -eq 2 ] && [ "$(wc -l <"$work/err")" -eq 1 ] || fail "tensiovex --bogus ended with $status: $(cat "$work/err")"

# A serial device the user may not open: told on standard error with the dialout remedy.
nobody="$work/nobody"
mkdir -p "$nobody"
printf '411\004' >"$nobody/Measure.cfg"
: >"$nobody/ttyS9"
chmod 600 "$nobody/ttyS9"
chown -R 65534:65534 "$nobody"
chown 0:0 "$nobody/ttyS9"
chmod 755 "$work"
printf '%s\n' 'wait 4000' 'key M' 'key s' 'key Enter' 'key Enter' 'wait 120000' 'key Esc' 'key Esc' 'key S' \
  >"$nobody/script"
(cd "$nobody" && setpriv --reuid=65534 --regid=65534 --clear-groups env -i HOME="$nobody" PATH=/usr/bin:/bin \
  tensiovex --headless --script script --com1 "$nobody/ttyS9" </dev/null >/dev/null 2>"$work/err") || true
grep -q "serial port $nobody/ttyS9: permission denied.*adduser \$USER dialout" "$work/err" ||
  { cat "$work/err"; fail "no dialout remedy for a port the user may not open"; }

# Manual pages, menu entries, icon, metainfo.
for p in $programs tensiovex.conf.5; do
  name=${p%.5}
  section=1
  [ "$name" = "$p" ] || section=5
  page=$(man -w "$section" "$name" 2>/dev/null) || fail "no manual page for $name($section)"
  [ "$page" = "/usr/share/man/man$section/$name.$section.gz" ] || fail "man $section $name finds $page"
  warnings=$(man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man $p: $warnings"
  warnings=$(zcat "$page" | groff -k -ww -man -z 2>&1)
  [ -z "$warnings" ] || fail "groff $p: $warnings"
done
for entry in /usr/share/applications/org.tensiovex.Measure.desktop /usr/share/applications/org.tensiovex.Setup.desktop \
  /usr/share/applications/org.tensiovex.Deluser.desktop; do
  desktop-file-validate "$entry" || fail "desktop-file-validate $entry"
done
# The menu starts the namespaced command, with no options.
[ "$(grep '^Exec=' /usr/share/applications/org.tensiovex.Measure.desktop)" = "Exec=/usr/bin/tensiovex" ] ||
  fail "the menu entry starts $(grep '^Exec=' /usr/share/applications/org.tensiovex.Measure.desktop)"
for size in 16 22 24 32 48 64 128 256; do
  file -b "/usr/share/icons/hicolor/${size}x$size/apps/tensiovex.png" | grep -q "PNG image data, $size x $size" ||
    fail "no $size-pixel icon"
done
[ -s /usr/share/icons/hicolor/scalable/apps/tensiovex.svg ] || fail "no scalable icon"
appstreamcli validate --no-net /usr/share/metainfo/org.tensiovex.Measure.metainfo.xml || fail "appstreamcli validate"

lintian --allow-root --fail-on error --display-info "$deb" >"$work/lintian.log" 2>&1 ||
  { cat "$work/lintian.log"; fail "lintian reports errors"; }
echo "lintian (no errors):"
cat "$work/lintian.log"

remove
installed && fail "the package is still installed after its removal"
[ ! -e /usr/bin/tensiovex ] || fail "/usr/bin/tensiovex is left after the removal"
echo "the package installs, runs and goes again"
