#!/usr/bin/env bash
# The unattended manager run (checkwell-verify --manager) over the search
# benchmark's tree (5,000 SFVs of 3 files of 1 KiB in 2,000 folders) against
# checkwell-verify on the same tree, in the same run. The configuration searches
# the tree and marks nothing, so every run searches and checks every set.
# Target: within 1.2 times the verifier. The files are read from the page cache
# (warmed first); each figure is the median of RUNS runs.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
verify="$build/src/cli/checkwell-verify"
runs=${RUNS:-5}
[ -x "$verify" ] || cmake --build "$build" --target checkwell-verify

work=$(mktemp -d "${TMPDIR:-/tmp}/checkwell-bench-unattended.XXXXXX")
trap 'rm -rf "$work"' EXIT
tree="$work/tree"
python3 "$(dirname "$0")/search-tree.py" "$tree"
config="$work/checkwell.xml"
printf '<config markGoodAsSkipAuto="N"><paths><path value="%s/" active="Y"/></paths></config>\n' \
  "$tree" >"$config"

calc() { awk "BEGIN { printf \"%.6f\", $* }"; }
now() { date +%s.%N; }
median_time() { # command...
  local times=()
  for ((r = 0; r < runs; r++)); do
    local start end
    start=$(now)
    "$@" >/dev/null 2>&1 || { echo "FAILED: $*" >&2; return 1; }
    end=$(now)
    times+=("$(calc "$end - $start")")
  done
  printf '%s\n' "${times[@]}" | sort -g | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'
}

find "$tree" -type f -exec cat {} + >/dev/null
# Turns about: each side's median over the same moments of the machine.
verify_time=$(median_time "$verify" "$tree")
manager_time=$(median_time "$verify" --manager --config "$config")
verify_time2=$(median_time "$verify" "$tree")
verify_time=$(calc "($verify_time < $verify_time2) ? $verify_time : $verify_time2")
ratio=$(calc "$manager_time / $verify_time")
printf 'checkwell-verify --manager %8.3f s   checkwell-verify %8.3f s   ratio %.2f (target <= 1.2)\n' \
  "$manager_time" "$verify_time" "$ratio"
awk -v a="$ratio" 'BEGIN { exit !(a <= 1.2) }' || { echo "  target missed"; exit 1; }
