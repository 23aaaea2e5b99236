#!/usr/bin/env bash
# Builds the Debian package, installs it with apt-get, starts the installed Corvane offscreen
# as an unprivileged user inside a private network, checks that it keeps its files in the
# per-user folder (the program's folder /usr/bin is not writable for that user); checks the
# system service's unit (systemd-analyze verify, installed disabled, its user made) and runs
# it: under systemd where systemd runs the machine, else started directly as the service's
# user with the state folder, bound to the fleet's ports, stopped by SIGTERM; then removes and
# purges the package and checks that everything it installed is gone. Needs root (as CI runs).
# Usage: scripts/deb-test.sh [build-dir]   (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
if [[ $(id -u) -ne 0 ]]; then
  echo "deb-test.sh: needs root (apt-get install and remove)" >&2
  exit 2
fi
fail() {
  echo "deb-test.sh: $*" >&2
  exit 1
}

cmake --build "$build" -j2 --target Corvane Corvane_Config manual
rm -rf "$build/package"
cpack --config "$build/CPackConfig.cmake" -B "$build/package" >/dev/null
# apt-get takes a local package only by a path it cannot mistake for a package name.
deb=$(realpath "$(ls "$build"/package/corvane_*.deb)")
echo "deb-test.sh: built $deb"
contents=$(dpkg-deb -c "$deb")
for f in ./usr/bin/Corvane ./usr/bin/Corvane_Config ./usr/share/corvane/Docs/Corvane_Manual.pdf \
  ./usr/lib/corvane/libcorvane_window.so ./usr/lib/systemd/system/corvane.service \
  ./usr/share/applications/corvane.desktop ./usr/share/applications/corvane-config.desktop \
  ./usr/share/icons/hicolor/scalable/apps/corvane.svg ./usr/share/corvane/prometheus/prometheus.yml \
  ./usr/share/corvane/prometheus/corvane-alerts.yml; do
  grep -q " $f\$" <<<"$contents" || fail "the package lacks $f"
done

work=$(mktemp -d)
installed=0
# The service's user is made by the package; one this test made goes again at the end.
user_before=0
if getent passwd corvane >/dev/null; then user_before=1; fi
cleanup() {
  if ((installed)); then DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq corvane >/dev/null || true; fi
  if ((!user_before)) && getent passwd corvane >/dev/null; then deluser --quiet --system corvane >/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

export DEBIAN_FRONTEND=noninteractive
apt-get install -y -qq --no-install-recommends "$deb" >/dev/null
installed=1
files=$(dpkg -L corvane | while read -r f; do if [[ -f "$f" ]]; then echo "$f"; fi; done)
[[ -x /usr/bin/Corvane ]] || fail "/usr/bin/Corvane was not installed"
if command -v desktop-file-validate >/dev/null; then desktop-file-validate /usr/share/applications/corvane*.desktop; fi

# An unprivileged user (nobody) with a home of its own; the report is switched on by its
# settings file, which Corvane can only have read from the per-user folder.
home=$work/home
data=$home/.local/share/Corvane
mkdir -p "$data"
printf '[Report Activado]\r\nValor=1\r\n' >"$data/corvane.ini"
cp "$root/scripts/isolated-net.sh" "$work/isolated-net.sh"
chmod 755 "$work" "$work/isolated-net.sh"
chown -R 65534:65534 "$home"
run_as_nobody() {
  setpriv --reuid=65534 --regid=65534 --clear-groups \
    env -i PATH=/usr/sbin:/usr/bin:/bin HOME="$home" QT_QPA_PLATFORM=offscreen "$@"
}
# Started from its installed path; after a few seconds a stop from outside closes it as a
# logout would. Its lock file shows where it keeps its files while it runs.
run_as_nobody "$work/isolated-net.sh" -- bash -c '
  /usr/bin/Corvane & pid=$!
  sleep 4
  [[ -e "$HOME/.local/share/Corvane/corvane.ini.lock" ]] && echo lock-in-per-user-folder
  kill -TERM $pid
  wait $pid' >"$work/run.log" 2>&1 || fail "Corvane did not run: $(cat "$work/run.log")"
grep -q lock-in-per-user-folder "$work/run.log" || fail "no lock file in $data while Corvane ran"

report=$(ls "$data"/Reports/*__log.txt 2>/dev/null | head -1)
[[ -n "$report" ]] || fail "no report in $data/Reports"
mapfile -t lines < <(tr -d '\r' <"$report")
[[ "${lines[0]:-}" =~ ^\[[0-9:]{8}\]:\ \*\*\*\*\*\ Start\ Corvane\ \*\*\*\*\*$ ]] || fail "first line: ${lines[0]:-}"
[[ "${lines[1]:-}" == *"]: ***** Files in the per-user folder $data/ *****" ]] || fail "second line: ${lines[1]:-}"
grep -q 'Exit Corvane' "$report" || fail "no exit banner in $report"
for f in /usr/bin/corvane.ini /usr/bin/corvane.ini.lock /usr/bin/Reports /usr/bin/Scenes /usr/bin/Presets; do
  [[ ! -e "$f" ]] || fail "$f was written beside the program"
done
echo "deb-test.sh: the installed Corvane wrote $report:"
sed 's/^/  /' "$report"

# The system service: a valid unit, installed disabled, with its own system user.
unit=/usr/lib/systemd/system/corvane.service
[[ -f $unit ]] || fail "$unit was not installed"
systemd-analyze verify "$unit" || fail "systemd-analyze verify $unit"
getent passwd corvane >/dev/null || fail "the package made no user corvane"
[[ ! -e /etc/systemd/system/multi-user.target.wants/corvane.service ]] || fail "the service was enabled by the package"
if [[ -d /run/systemd/system ]]; then
  systemctl start corvane.service
  sleep 4
  systemctl is-active --quiet corvane.service || fail "corvane.service is not active: $(systemctl status corvane.service)"
  ss -uanp | grep -q ':25000 .*Corvane' || fail "the service does not hold UDP port 25000"
  systemctl stop corvane.service
  [[ -f /var/lib/corvane/corvane.ini ]] || fail "the stopped service saved no settings in /var/lib/corvane"
  echo "deb-test.sh: corvane.service started and stopped under systemd"
else
  # No systemd here (a container): the unit's start done by hand, as its user with its folder,
  # inside a private network, without a display.
  install -d -o corvane -g corvane -m 0750 /var/lib/corvane
  setpriv --reuid=corvane --regid=corvane --clear-groups \
    env -i PATH=/usr/sbin:/usr/bin:/bin HOME=/var/lib/corvane STATE_DIRECTORY=/var/lib/corvane \
    "$work/isolated-net.sh" -- bash -c '
      cd /var/lib/corvane
      /usr/bin/Corvane --service & pid=$!
      sleep 4
      kill -0 $pid && echo service-runs
      ss -uanp | grep -q ":25000 .*Corvane" && echo port-25000-bound
      grep -qE "libQt6(Gui|Widgets)|corvane_window" /proc/$pid/maps && echo widgets-mapped
      kill -TERM $pid
      wait $pid
      echo "service-exit=$?"' >"$work/service.log" 2>&1 || fail "the service did not run: $(cat "$work/service.log")"
  for want in service-runs port-25000-bound service-exit=0 'Exit Corvane'; do
    grep -q -- "$want" "$work/service.log" || fail "service: no '$want' in: $(cat "$work/service.log")"
  done
  ! grep -q widgets-mapped "$work/service.log" || fail "the service mapped the widget libraries"
  [[ $(stat -c %U /var/lib/corvane/corvane.ini 2>/dev/null) == corvane ]] ||
    fail "the service saved no settings of its own in /var/lib/corvane"
  echo "deb-test.sh: Corvane --service ran as user corvane in /var/lib/corvane (no systemd here: $(ps -p 1 -o comm=))"
  sed 's/^/  /' "$work/service.log"
fi

apt-get purge -y -qq corvane >/dev/null
installed=0
[[ ! -e /var/lib/corvane ]] || fail "/var/lib/corvane left after purging"
left=$(while read -r f; do if [[ -e "$f" ]]; then echo "$f"; fi; done <<<"$files")
[[ -z "$left" ]] || fail "left after apt-get purge: $left"
echo "deb-test.sh: installed, started and removed $(wc -l <<<"$files") files"
