#!/usr/bin/env bash
# Memory of checkwell-verify per listed entry: its peak resident size on an SFV of
# ENTRIES entries (default 1,000,000) minus its peak on an SFV of one entry, both
# measured in this run, divided by the number of entries. The entries name twenty
# empty files over and over (names of 23 characters in a folder of /tmp), so that
# every verification runs to its end.
# Target: at most 250 bytes per entry.
# The same SFVs exported (--format csv, --format json): every file gets its record
# as soon as it is done, so an export must peak where the verification does.
# Target: at most 1.1 times the verifier's peak, and what the export adds no
# larger at ENTRIES entries than at one (2 MiB of slack).
set -euo pipefail

build=$(cd "${1:-build}" && pwd)
verify="$build/src/cli/checkwell-verify"
entries=${ENTRIES:-1000000}
limit=250

if [ ! -x "$verify" ]; then
  echo "checkwell-verify is not built: $verify" >&2
  exit 1
fi
if [ ! -x /usr/bin/time ]; then
  echo "SKIP  GNU time (/usr/bin/time) is not installed: no peak resident size"
  exit 0
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/checkwell-memory.XXXXXX")
trap 'rm -rf "$work"' EXIT

for ((i = 0; i < 20; i++)); do : >"$work/$(printf 'release.part%07d.bin' "$i")"; done
list() { # count
  awk -v n="$1" 'BEGIN { for (i = 0; i < n; i++) printf "release.part%07d.bin 00000000\r\n", i % 20 }'
}
list "$entries" >"$work/large.sfv"
list 1 >"$work/tiny.sfv"

# Peak resident size in KiB of a verification that must succeed.
peak_kib() { # sfv [option...]; by default -q
  local sfv=$1
  shift
  [ $# -gt 0 ] || set -- -q
  /usr/bin/time -f '%M' -o "$work/time.txt" "$verify" "$@" "$sfv" >"$work/out" ||
    { echo "FAILED: checkwell-verify $* $sfv" >&2; exit 1; }
  tail -n 1 "$work/time.txt"
}

large=$(peak_kib "$work/large.sfv")
tiny=$(peak_kib "$work/tiny.sfv")
per_entry=$(((large - tiny) * 1024 / entries))
printf '%-34s %12s\n' "peak resident size" KiB
printf '  %-32s %12d\n' "one entry" "$tiny" "$entries entries" "$large"
echo
status=0
if [ "$per_entry" -le "$limit" ]; then
  echo "PASS  memory per listed entry: $per_entry bytes (target <= $limit)"
else
  echo "FAIL  memory per listed entry: $per_entry bytes (target <= $limit)"
  status=1
fi

for format in csv json; do
  export_large=$(peak_kib "$work/large.sfv" --format "$format")
  records=$(grep -c -e '^file,' -e '^{"record":"file"' "$work/out" || true)
  export_tiny=$(peak_kib "$work/tiny.sfv" --format "$format")
  ratio=$(awk -v a="$export_large" -v b="$large" 'BEGIN { printf "%.2f", a / b }')
  growth=$(((export_large - large) - (export_tiny - tiny)))
  printf '  %-32s %12d  %12d KiB, %d file records\n' "--format $format" "$export_tiny" \
    "$export_large" "$records"
  if awk -v a="$ratio" 'BEGIN { exit !(a <= 1.1) }' && [ "$growth" -le 2048 ]; then
    echo "PASS  --format $format peak: $ratio times the verifier's (target <= 1.1)," \
      "added memory grew $growth KiB (target <= 2048)"
  else
    echo "FAIL  --format $format peak: $ratio times the verifier's (target <= 1.1)," \
      "added memory grew $growth KiB (target <= 2048)"
    status=1
  fi
done
exit $status
