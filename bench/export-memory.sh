#!/usr/bin/env bash
# Memory of an export: the peak resident size of checkwell-verify --format csv and
# --format json on an SFV of ENTRIES entries (default 1,000,000) against the plain
# verifier's on the same SFV, and the same on an SFV of one entry, all in this run.
# The entries name twenty empty files over and over, so every file is checked and
# gets its record. Records are written as they are done, so an export must need
# what the verification needs and nothing more per record.
# Target: the export's peak at most 1.1 times the verifier's, and what the export
# adds to it no larger at ENTRIES entries than at one (2 MiB of slack).
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
verify="$build/src/cli/checkwell-verify"
entries=${ENTRIES:-1000000}
[ -x "$verify" ] || cmake --build "$build" --target checkwell-verify
if [ ! -x /usr/bin/time ]; then
  echo "SKIP  GNU time (/usr/bin/time) is not installed: no peak resident size"
  exit 0
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/checkwell-export-memory.XXXXXX")
trap 'rm -rf "$work"' EXIT
for ((i = 0; i < 20; i++)); do : >"$work/$(printf 'release.part%07d.bin' "$i")"; done
list() { # count
  awk -v n="$1" 'BEGIN { for (i = 0; i < n; i++) printf "release.part%07d.bin 00000000\r\n", i % 20 }'
}
list "$entries" >"$work/large.sfv"
list 1 >"$work/tiny.sfv"

peak_kib() { # sfv option...
  local sfv=$1
  shift
  /usr/bin/time -f '%M' -o "$work/time.txt" "$verify" "$@" "$sfv" >"$work/out" ||
    { echo "FAILED: checkwell-verify $* $sfv" >&2; exit 1; }
  tail -n 1 "$work/time.txt"
}

status=0
plain_large=$(peak_kib "$work/large.sfv" -q)
plain_tiny=$(peak_kib "$work/tiny.sfv" -q)
printf '%-30s %12s %12s\n' "peak resident size (KiB)" "1 entry" "$entries"
printf '  %-28s %12d %12d\n' "checkwell-verify -q" "$plain_tiny" "$plain_large"
for format in csv json; do
  large=$(peak_kib "$work/large.sfv" --format "$format")
  records=$(grep -c -e '^file,' -e '^{"record":"file"' "$work/out" || true)
  tiny=$(peak_kib "$work/tiny.sfv" --format "$format")
  printf '  %-28s %12d %12d   (%d file records)\n' "--format $format" "$tiny" "$large" "$records"
  ratio=$(awk -v a="$large" -v b="$plain_large" 'BEGIN { printf "%.2f", a / b }')
  growth=$(((large - plain_large) - (tiny - plain_tiny)))
  printf '  %-28s ratio %s (target <= 1.1), added memory grew %d KiB (target <= 2048)\n' \
    "--format $format" "$ratio" "$growth"
  awk -v a="$ratio" 'BEGIN { exit !(a <= 1.1) }' || { echo "  target missed"; status=1; }
  [ "$growth" -le 2048 ] || { echo "  growth target missed"; status=1; }
done
exit $status
