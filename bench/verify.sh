#!/usr/bin/env bash
# SFV verification speed of checkwell-verify against the page-cache read limit (cat),
# against a copy-free reference (bench_mapped_reference: maps each file and loads
# one byte of every cache line, on two threads) and against the peers rhash and
# cksfv, all measured in this run on the same files:
#   large set: 8 files of 128 MiB;  small set: 20000 files of 4 KiB.
# The files are read from the page cache (warmed first), so this measures the
# program, not the disk. The programs take turns: each round runs every one of
# them once, RUNS rounds on the large set and SMALL_RUNS on the small one, whose
# runs are short enough for a single scheduling hiccup to move a figure by several
# per cent. A load that comes and goes (other programs on the machine) then weighs
# on all of them alike: each ratio checked is the median of the ratios within a
# round, printed with their spread and the load average of the machine.
# Targets: large set  --jobs 1 >= 1.3 x cat,  --jobs 2 >= 2.2 x cat (reachable only
#                     where the reference is faster still: its own ratio is printed) and its time
#                     <= 1.15 x the reference's;
#                     peak resident size of --jobs 2 < 64 MiB;
#                     from a cold cache (as root only: the caches are dropped before
#                     each run, then both programs are loaded once so that only the
#                     files come from the disk) the default job count >= 0.95 x cat;
#          small set  --jobs 2 >= 2.5 x rhash.
# "cat, two at once" shows how far this machine lets two readers go together; the
# --jobs 2 targets assume two otherwise idle cores. "mapped CRC ref." is the
# reference hashing each whole mapping with the verifier's CRC instead of loading
# it: what the checksum itself adds, the least any verifier can take.
# Also checks that checkwell-verify and rhash agree on every file of the sets rhash
# made, after one file of each set is damaged and one deleted.
set -euo pipefail

build=$(cd "${1:-build}" && pwd)
verify="$build/src/cli/checkwell-verify"
reference="$build/bench/mapped-reference/bench_mapped_reference"
runs=${RUNS:-7}
cold_runs=${COLD_RUNS:-5}
small_runs=${SMALL_RUNS:-15}
large_count=${LARGE_COUNT:-8}
large_mib=${LARGE_MIB:-128}
small_count=${SMALL_COUNT:-20000}
small_bytes=${SMALL_BYTES:-4096}

if [ ! -x "$verify" ]; then
  echo "checkwell-verify is not built: $verify" >&2
  exit 1
fi
if [ ! -x "$reference" ]; then
  cmake --build "$build" --target bench_mapped_reference
fi
have() { command -v "$1" >/dev/null 2>&1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/checkwell-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Random files: one stream from the kernel's generator, cut into pieces.
make_files() { # folder count bytes
  mkdir -p "$1"
  head -c $(($2 * $3)) /dev/urandom |
    (cd "$1" && split -b "$3" -d -a "${#2}" --additional-suffix=.bin - f)
}

# The SFV of a folder's *.bin files, made by a peer so that it is not our own format
# being checked against itself.
make_sfv() { # folder
  if have rhash; then
    (cd "$1" && find . -maxdepth 1 -name '*.bin' -printf '%f\n' | sort | xargs rhash --sfv >set.sfv)
  elif have cksfv; then
    (cd "$1" && find . -maxdepth 1 -name '*.bin' -printf '%f\n' | sort | xargs cksfv -b >set.sfv)
  else
    echo "neither rhash nor cksfv is installed: run scripts/install-deps.sh --bench" >&2
    exit 1
  fi
}

calc() { awk "BEGIN { printf \"%.6f\", $* }"; }
at_least() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a >= b) }'; }

now() { date +%s.%N; }

# The wall time of one run of a command in a folder and the processor time it
# took (user and system, all its processes), as "wall cpu"; $before_each, when
# set, runs untimed before it.
time_once() { # folder command...
  local folder=$1; shift
  ${before_each:-}
  local start end cpu
  start=$(now)
  # times, a builtin, in the subshell that waited for the command: that shell's
  # own times, then those of the processes it waited for.
  (cd "$folder" && { "$@" >/dev/null 2>&1 || exit 1; } && times >"$work/times.txt") ||
    { echo "FAILED: $*" >&2; return 1; }
  end=$(now)
  cpu=$(awk 'NR == 2 { split($1, u, /[ms]/); split($2, s, /[ms]/)
    print u[1] * 60 + u[2] + s[1] * 60 + s[2] }' "$work/times.txt")
  echo "$(calc "$end - $start") $cpu"
}

median() { sort -g | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'; }

# Every round runs each named program once (run_NAME, in the folder), for $runs
# rounds. Each one's "wall cpu" times go to times[SET.NAME], one line per round,
# its median wall time to seconds[SET.NAME], its median processor time to
# cpu_seconds[SET.NAME].
declare -A seconds cpu_seconds times
time_rounds() { # set folder name...
  local set=$1 folder=$2; shift 2
  local name
  for name in "$@"; do times[$set.$name]=""; done
  for ((r = 0; r < runs; r++)); do
    for name in "$@"; do
      times[$set.$name]+="$(time_once "$folder" "run_$name")"$'\n'
    done
  done
  for name in "$@"; do
    seconds[$set.$name]=$(cut -d' ' -f1 <<<"${times[$set.$name]}" | grep . | median)
    cpu_seconds[$set.$name]=$(cut -d' ' -f2 <<<"${times[$set.$name]}" | grep . | median)
  done
}

# The ratio of two programs' wall times within each round: its median, and the
# smallest and largest, as "median min max".
round_ratios() { # key-numerator key-denominator
  paste -d' ' <(grep . <<<"${times[$1]}") <(grep . <<<"${times[$2]}") | awk '{ print $1 / $3 }' |
    sort -g | awk '{ r[NR] = $1 } END { printf "%.6f %.6f %.6f", r[int((NR + 1) / 2)], r[1], r[NR] }'
}

load_average() { cut -d' ' -f1-3 /proc/loadavg; }

cat_files() { find . -maxdepth 1 -name '*.bin' -print0 | xargs -0 cat; }
# Two cats at once, each on every other file: what the machine allows two readers.
cat_files_twice() {
  find . -maxdepth 1 -name '*.bin' | sort | awk 'NR % 2' | xargs cat &
  find . -maxdepth 1 -name '*.bin' | sort | awk '!(NR % 2)' | xargs cat
  wait
}
run_cat() { cat_files; }
run_cat2() { cat_files_twice; }
run_ref() { "$reference" 2 *.bin; }
run_refcrc() { "$reference" --crc 2 *.bin; }
run_j1() { "$verify" --jobs 1 -q set.sfv; }
run_j2() { "$verify" --jobs 2 -q set.sfv; }
run_rhash() { rhash -c set.sfv; }
run_cksfv() { cksfv -q -f set.sfv; }
run_verify() { "$verify" -q set.sfv; }

measure_set() { # name folder
  local name=$1 folder=$2
  (cd "$folder" && cat_files >/dev/null && cat_files >/dev/null)  # warm the page cache
  local programs=(cat cat2)
  [ "$name" = large ] && programs+=(ref refcrc)
  programs+=(j1 j2)
  have rhash && programs+=(rhash)
  have cksfv && programs+=(cksfv)
  time_rounds "$name" "$folder" "${programs[@]}"
}

report_set() { # name bytes
  local name=$1 bytes=$2
  local ref_cat=${seconds[$name.cat]} ref_rhash=${seconds[$name.rhash]:-}
  printf '%-28s %9s %9s %9s %9s\n' "$name ($((bytes >> 20)) MiB)" seconds "GB/s" "x cat" "x rhash"
  for tool in cat cat2 ref refcrc j1 j2 rhash cksfv cold.cat cold.verify; do
    local t=${seconds[$name.$tool]:-}
    [ -n "$t" ] || continue
    local label=$tool
    case $tool in
      cat2) label="cat, two at once" ;;
      ref) label="mapped ref., 2 threads" ;;
      refcrc) label="mapped CRC ref., 2 thr." ;;
      cold.cat) label="cat, cold cache" ;;
      cold.verify) label="checkwell-verify, cold" ;;
      j1) label="checkwell-verify --jobs 1" ;;
      j2) label="checkwell-verify --jobs 2" ;;
      rhash) label="rhash -c" ;;
      cksfv) label="cksfv -f" ;;
    esac
    local gbps vs_cat vs_rhash="-"
    gbps=$(calc "$bytes / $t / 1000000000")
    # Cold runs are set against cat on a cold cache too.
    local base=$ref_cat
    [[ $tool == cold.* ]] && base=${seconds[$name.cold.cat]}
    vs_cat=$(calc "$base / $t")
    [ -n "$ref_rhash" ] && vs_rhash=$(printf '%.2f' "$(calc "$ref_rhash / $t")")
    printf '  %-26s %9.3f %9.2f %9.2f %9s\n' "$label" "$t" "$gbps" "$vs_cat" "$vs_rhash"
  done
}

status=0
# A figure against its target; a failed one fails the benchmark. spread: "min max"
# of the per-round figures, printed when given.
check_against() { # description value target relation(>= or <=) [spread]
  local met
  if [ "$4" = ">=" ]; then at_least "$2" "$3" && met=1 || met=0; else at_least "$3" "$2" && met=1 || met=0; fi
  printf '%s  %s: %.2f (target %s %s' "$([ $met = 1 ] && echo PASS || echo FAIL)" "$1" "$2" "$4" "$3"
  if [ -n "${5:-}" ]; then
    local low high
    read -r low high <<<"$5"
    printf '; rounds %.2f to %.2f' "$low" "$high"
  fi
  printf ')\n'
  [ $met = 1 ] || status=1
}
check_at_most() { check_against "$1" "$2" "$3" "<="; }  # description value maximum
# A ratio of two programs' times from the rounds (see round_ratios).
check_rounds() { # description key-numerator key-denominator target relation
  local median low high
  read -r median low high <<<"$(round_ratios "$2" "$3")"
  check_against "$1" "$median" "$4" "$5" "$low $high"
}

# Peak resident size in KiB of a verification in the folder.
peak_kib() { # folder arguments...
  local folder=$1; shift
  (cd "$folder" && /usr/bin/time -f '%M' -o "$work/time.txt" "$verify" "$@" >/dev/null 2>&1) ||
    { echo "FAILED: checkwell-verify $*" >&2; return 1; }
  tail -n 1 "$work/time.txt"
}

# Whether this run may empty the page cache (root only).
can_drop_caches() { [ "$(id -u)" -eq 0 ] && [ -w /proc/sys/vm/drop_caches ]; }
drop_caches() { sync; echo 3 >/proc/sys/vm/drop_caches; }
# The files come from the disk; the programs do not: loading the verifier's shared
# libraries (tens of MiB against cat's few KiB) is start-up, not reading.
drop_caches_but_programs() {
  drop_caches
  find /dev/null -maxdepth 0 | xargs cat >/dev/null
  : >"$work/warm-up.sfv"
  "$verify" -q "$work/warm-up.sfv" >/dev/null 2>&1 || true
}

# From an empty page cache each time.
cold_rounds() { # set folder name...
  runs=$cold_runs before_each=drop_caches_but_programs time_rounds "$@"
}

# Both programs' verdict per file, as "name OK" or "name BAD", sorted.
verdicts_ours() { # folder
  # The verifier names files by their full path; rhash as listed.
  (cd "$1" && "$verify" set.sfv || true) | awk -F'\t' '$1 !~ /^(SFV |Summary)/ {
    n = split($2, part, "/"); print part[n], ($1 == "OK" ? "OK" : "BAD") }' | sort
}
verdicts_rhash() { # folder
  (cd "$1" && rhash -c set.sfv 2>&1 || true) | awk '/^f[0-9]+\.bin / {
    print $1, ($NF == "OK" ? "OK" : "BAD") }' | sort
}
agreement() { # name folder
  local files
  mapfile -t files < <(find "$2" -maxdepth 1 -name '*.bin' | sort)
  printf 'x' >>"${files[0]}"
  rm -f "${files[1]}"
  local ours theirs
  ours=$(verdicts_ours "$2")
  theirs=$(verdicts_rhash "$2")
  local bad
  bad=$(grep -c ' BAD$' <<<"$ours" || true)
  if [ "$ours" = "$theirs" ] && [ "$bad" -eq 2 ]; then
    echo "PASS  $1: checkwell-verify and rhash agree on all $(wc -l <<<"$ours") files ($bad damaged or missing)"
  else
    echo "FAIL  $1: checkwell-verify and rhash disagree"
    diff <(echo "$ours") <(echo "$theirs") | head -20 || true
    status=1
  fi
}

echo "Making the sets in $work ..."
make_files "$work/large" "$large_count" $((large_mib << 20))
make_files "$work/small" "$small_count" "$small_bytes"
make_sfv "$work/large"
make_sfv "$work/small"
large_bytes=$((large_count * (large_mib << 20)))
small_bytes_total=$((small_count * small_bytes))

echo "Timing ($runs rounds, $small_runs on the small set; files in the page cache; load average $(load_average)) ..."
measure_set large "$work/large"
runs=$small_runs measure_set small "$work/small"

peak=""
if [ -x /usr/bin/time ]; then peak=$(peak_kib "$work/large" --jobs 2 -q set.sfv); fi
if can_drop_caches; then
  echo "Timing from a cold cache ($cold_runs rounds, the caches dropped before each run) ..."
  cold_rounds large.cold "$work/large" cat verify
fi
echo "Load average at the end: $(load_average)"
echo
report_set large "$large_bytes"
report_set small "$small_bytes_total"
echo
check_rounds "large set, --jobs 1 speed / cat speed" large.cat large.j1 1.3 ">="
check_rounds "large set, --jobs 2 speed / cat speed" large.cat large.j2 2.2 ">="
# No program can outrun the copy-free reference, which only loads the data: where
# that is under 2.2 x cat, the memory, not the verifier, misses the target above.
read -r ref_cat _ <<<"$(round_ratios large.cat large.ref)"
read -r refcrc_cat _ <<<"$(round_ratios large.cat large.refcrc)"
printf '      (the mapped reference itself reaches %.2f x cat on this machine, hashing %.2f x cat)\n' \
  "$ref_cat" "$refcrc_cat"
check_rounds "large set, --jobs 2 time / mapped reference time" large.j2 large.ref 1.15 "<="
read -r j2_refcrc low high <<<"$(round_ratios large.j2 large.refcrc)"
printf '      (--jobs 2 time / mapped CRC reference time: %.2f; rounds %.2f to %.2f)\n' \
  "$j2_refcrc" "$low" "$high"
# Processor time is what other work on the machine changes least: where that
# work takes turns with the programs timed, it tells which would be ahead on
# otherwise idle cores.
printf '      (processor time of --jobs 2 / of the mapped reference: %.2f, of the mapped CRC reference: %.2f)\n' \
  "$(calc "${cpu_seconds[large.j2]} / ${cpu_seconds[large.ref]}")" \
  "$(calc "${cpu_seconds[large.j2]} / ${cpu_seconds[large.refcrc]}")"
if [ -n "$peak" ]; then
  check_at_most "large set, --jobs 2 peak resident size (MiB)" "$(calc "$peak / 1024")" 64
else
  echo "SKIP  GNU time (/usr/bin/time) is not installed: no peak resident size"
fi
if [ -n "${seconds[large.cold.verify]:-}" ]; then
  check_rounds "large set from a cold cache, speed / cat speed" large.cold.cat large.cold.verify 0.95 ">="
else
  echo "SKIP  cold cache: only root may drop the page cache"
fi
if have rhash; then
  check_rounds "small set, --jobs 2 speed / rhash speed" small.rhash small.j2 2.5 ">="
  agreement "large set" "$work/large"
  agreement "small set" "$work/small"
else
  echo "SKIP  rhash is not installed (scripts/install-deps.sh --bench): no peer ratio, no agreement check"
fi
exit $status
