#!/usr/bin/env bash
# Runs a command inside a private network that touches no real interface: a new user and
# network namespace (the workstation, 10.77.0.1/16) joined by a veth pair to a nested network
# namespace (the fleet), so that broadcasts to 255.255.255.255 stay inside.
#
# Usage: scripts/isolated-net.sh [--fleet 'SHELL COMMAND'] [--amps N] [--foreign N] [--] COMMAND [ARGS...]
#   --fleet CMD   run CMD (a shell command line) in the fleet namespace, in the background,
#                 before COMMAND starts; it is stopped when COMMAND ends
#   --amps N      add 10.77.1.1 .. 10.77.1.N to the fleet interface beforehand
#   --foreign N   add 10.78.0.1 .. 10.78.0.N (outside the workstation's subnet) as well
# COMMAND runs in the workstation namespace with:
#   CORVANE_FLEET_PID            a process whose network namespace is the fleet's: run fleet
#                                processes with  nsenter -t "$CORVANE_FLEET_PID" -n -- CMD
#   CORVANE_FLEET_DEV            the fleet's interface (amplifier addresses go there)
#   CORVANE_WORKSTATION_ADDRESS  10.77.0.1
#   CORVANE_ISOLATED_NET         1
# The exit status is COMMAND's.
set -euo pipefail

if [[ "${1:-}" != "--inside-namespace" ]]; then
  if ! command -v unshare >/dev/null || ! command -v ip >/dev/null || ! command -v nsenter >/dev/null; then
    echo "isolated-net.sh: needs unshare, nsenter (util-linux) and ip (iproute2)" >&2
    exit 2
  fi
  exec unshare -rn --pid --fork --mount-proc --kill-child bash "$0" --inside-namespace "$@"
fi
shift

fleet_cmd=""
amps=0
foreign=0
while (($#)); do
  case "$1" in
    --fleet) fleet_cmd=$2; shift 2 ;;
    --amps) amps=$2; shift 2 ;;
    --foreign) foreign=$2; shift 2 ;;
    --) shift; break ;;
    *) break ;;
  esac
done
if (($# == 0)); then
  echo "isolated-net.sh: no command given" >&2
  exit 2
fi

# The fleet namespace lives as long as this holder process.
unshare -n sleep infinity &
holder=$!
fleet_pids=()
cleanup() {
  for p in "${fleet_pids[@]}"; do kill "$p" 2>/dev/null || true; done
  kill "$holder" 2>/dev/null || true
}
trap cleanup EXIT

own_ns=$(readlink /proc/self/ns/net)
for _ in $(seq 1 200); do
  ns=$(readlink "/proc/$holder/ns/net" 2>/dev/null || true)
  [[ -n "$ns" && "$ns" != "$own_ns" ]] && break
  sleep 0.01
done

ip link set lo up
ip link add v0 type veth peer name v1
ip link set v1 netns "$holder"
ip link set v0 up
ip addr add 10.77.0.1/16 brd + dev v0
# Without a default route, sending to 255.255.255.255 fails.
ip route add default dev v0

{
  echo "link set lo up"
  echo "link set v1 up"
  echo "route add default dev v1"
  for ((i = 1; i <= amps; i++)); do echo "address add 10.77.1.$i/32 dev v1"; done
  for ((i = 1; i <= foreign; i++)); do echo "address add 10.78.0.$i/32 dev v1"; done
} | nsenter -t "$holder" -n -- ip -batch -

export CORVANE_FLEET_PID=$holder
export CORVANE_FLEET_DEV=v1
export CORVANE_WORKSTATION_ADDRESS=10.77.0.1
export CORVANE_ISOLATED_NET=1

if [[ -n "$fleet_cmd" ]]; then
  nsenter -t "$holder" -n -- bash -c "$fleet_cmd" &
  fleet_pids+=($!)
fi

set +e
"$@"
status=$?
set -e
exit "$status"
