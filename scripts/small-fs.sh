#!/usr/bin/env bash
# Runs a command with a small empty file system of its own, to test what a full disk does:
# a 64 KiB tmpfs mounted in a private user and mount namespace, so nothing of the machine's
# file systems is touched and the mount vanishes with the command. A second, read-only tmpfs
# stands for a folder nobody may write, not even root (a program installed in a system folder).
#
# Usage: scripts/small-fs.sh COMMAND [ARGS...]
# COMMAND runs with CORVANE_SMALL_FS set to the small folder and CORVANE_READONLY_FS to the
# read-only one. The exit status is COMMAND's.
set -euo pipefail

if [[ "${1:-}" != "--inside-namespace" ]]; then
  if ! command -v unshare >/dev/null; then
    echo "small-fs.sh: needs unshare (util-linux)" >&2
    exit 2
  fi
  exec unshare -rm bash "$0" --inside-namespace "$@"
fi
shift
if (($# == 0)); then
  echo "small-fs.sh: no command given" >&2
  exit 2
fi

dir=$(mktemp -d)
mount -t tmpfs -o size=64k,mode=0777 corvane-small-fs "$dir"
export CORVANE_SMALL_FS=$dir
readonly_dir=$(mktemp -d)
mount -t tmpfs -o size=16k,mode=0755,ro corvane-readonly-fs "$readonly_dir"
export CORVANE_READONLY_FS=$readonly_dir
set +e
"$@"
status=$?
set -e
umount "$dir" "$readonly_dir" 2>/dev/null || true
rmdir "$dir" "$readonly_dir" 2>/dev/null || true
exit "$status"
