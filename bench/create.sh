#!/usr/bin/env bash
# Speed of checkwell-create writing the list of a set against checkwell-verify
# verifying that same list, and against rhash --sfv making one, all measured in this
# run on the same files: 8 files of 128 MiB, read from the page cache (warmed first),
# so this measures the programs, not the disk. Each figure is the best of RUNS rounds
# in which the three take turns.
# Targets: creating takes at most 1.1 x the time verifying takes;
#          creating is at least 4 x as fast as rhash --sfv.
set -euo pipefail

build=$(cd "${1:-build}" && pwd)
create="$build/src/cli/checkwell-create"
verify="$build/src/cli/checkwell-verify"
runs=${RUNS:-5}
count=${COUNT:-8}
mib=${MIB:-128}

for program in "$create" "$verify"; do
  if [ ! -x "$program" ]; then
    echo "not built: $program" >&2
    exit 1
  fi
done
if ! command -v rhash >/dev/null 2>&1; then
  echo "rhash is not installed: run scripts/install-deps.sh" >&2
  exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/checkwell-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

calc() { awk "BEGIN { printf \"%.6f\", $* }"; }
at_least() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a >= b) }'; }
now() { date +%s.%N; }

# Wall time of one run of a command in the set's folder.
time_once() {
  local start end
  start=$(now)
  (cd "$work/set" && "$@") >/dev/null 2>&1 || { echo "FAILED: $*" >&2; return 1; }
  end=$(now)
  calc "$end - $start"
}
least() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b < a) ? b : a }'; }

echo "Making $count files of $mib MiB in $work ..."
mkdir -p "$work/set"
head -c $((count * (mib << 20))) /dev/urandom |
  (cd "$work/set" && split -b $((mib << 20)) -d -a 2 --additional-suffix=.bin - f)
cat "$work"/set/*.bin >/dev/null  # warm the page cache
"$create" --force -o "$work/set/set.sfv" "$work/set" >/dev/null

# The three take turns, round after round, and each keeps its best round: a
# shared machine's load then weighs on all of them alike.
echo "Timing (best of $runs rounds, the three in turn; files in the page cache) ..."
t_create="" t_verify="" t_rhash=""
for ((r = 0; r < runs; r++)); do
  t_create=$(least "$t_create" "$(time_once "$create" --force -o set.sfv .)")
  t_verify=$(least "$t_verify" "$(time_once "$verify" -q set.sfv)")
  t_rhash=$(least "$t_rhash" "$(time_once bash -c 'rhash --sfv *.bin >../rhash.sfv')")
done

bytes=$((count * (mib << 20)))
printf '%-30s %9s %9s\n' "($((bytes >> 20)) MiB)" seconds "GB/s"
for row in "checkwell-create:$t_create" "checkwell-verify:$t_verify" "rhash --sfv:$t_rhash"; do
  t=${row#*:}
  printf '  %-28s %9.3f %9.2f\n' "${row%%:*}" "$t" "$(calc "$bytes / $t / 1000000000")"
done

# The list made is the list rhash makes, entry by entry.
ours=$(grep -v '^;' "$work/set/set.sfv" | tr -d '\r' | sort)
theirs=$(grep -v '^;' "$work/rhash.sfv" | tr -d '\r' | sort)

status=0
check() { # description value minimum
  if at_least "$2" "$3"; then
    printf 'PASS  %s: %.2f (target >= %s)\n' "$1" "$2" "$3"
  else
    printf 'FAIL  %s: %.2f (target >= %s)\n' "$1" "$2" "$3"
    status=1
  fi
}
echo
check "verify time / create time" "$(calc "$t_verify / $t_create")" "$(calc "1 / 1.1")"
check "rhash --sfv time / create time" "$(calc "$t_rhash / $t_create")" 4
if [ "$ours" = "$theirs" ]; then
  echo "PASS  checkwell-create and rhash --sfv list the same CRCs"
else
  echo "FAIL  checkwell-create and rhash --sfv list different CRCs"
  status=1
fi
exit $status
