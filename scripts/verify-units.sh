#!/usr/bin/env bash
# Checks the scheduled check's systemd units with systemd-analyze verify, where
# systemd-analyze is installed. The service names its program without a folder,
# which systemd looks up in /usr/bin and the like; a copy naming the program to
# test is checked instead, so the check needs no installed Checkwell.
#   scripts/verify-units.sh UNIT-FOLDER CHECKWELL-VERIFY
set -euo pipefail
units=$1
program=$(realpath "$2")
if ! command -v systemd-analyze >/dev/null; then
  echo "systemd-analyze is not installed: the units were not verified"
  exit 0
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
sed "s|^ExecStart=checkwell-verify |ExecStart=$program |" "$units/checkwell-check.service" \
  >"$scratch/checkwell-check.service"
cp "$units/checkwell-check.timer" "$scratch/"
grep -q "^ExecStart=$program " "$scratch/checkwell-check.service" || {
  echo "checkwell-check.service does not start checkwell-verify"
  exit 1
}
grep -q '^OnCalendar=weekly$' "$scratch/checkwell-check.timer" || {
  echo "checkwell-check.timer is not weekly"
  exit 1
}
cd "$scratch"
# The manual pages are not installed where this runs; the program is.
if ! output=$(systemd-analyze verify --man=no ./checkwell-check.timer ./checkwell-check.service 2>&1) ||
  [ -n "$output" ]; then
  echo "$output"
  echo "the systemd units do not verify"
  exit 1
fi
echo "systemd units verified"
