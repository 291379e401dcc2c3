#!/usr/bin/env bash
# Runs the libFuzzer targets for a long session, each on a corpus of its own
# that grows from one run to the next.
#
#   fuzz/run-campaign.sh [options] [TARGET|all] [MINUTES]
#
#   TARGET    a target name without "fuzz_" (layout_loader, job_report, ...),
#             or "all" (the default) for every target built
#   MINUTES   the time each target runs (default 30; "45s" for seconds)
#   -b DIR    the sanitizer build holding bin/fuzz_* and bin/fdatgen
#             (default $FDAT_FUZZ_BUILD, else build/asan); nothing is built here
#   -o DIR    the campaign folder (default $FDAT_FUZZ_CAMPAIGN, else
#             fuzz/campaign); each target works in DIR/<target>/corpus and
#             writes what it finds to DIR/<target>/findings/
#   -j N      targets run at once, one a core (default: the number of cores,
#             at most 2)
#   -n        run at the lowest priority (nice -n 19); a unit then counts as
#             hung after 120 s instead of 20, since other work on the machine
#             can hold it up that long
#   -t SEC    the seconds after which a unit counts as hung (after -n, -t
#             still sets it)
#   -k        afterwards, merge each clean target's corpus into its kept corpus
#             fuzz/corpus/<target> (libFuzzer -set_cover_merge=1: few inputs
#             that reach everything the two reached), which the test command's
#             smoke starts from; with MINUTES 0 nothing runs, the corpora of
#             the last campaign are merged
#
# The first run of a target seeds its corpus from the smoke corpus
# (make-corpus.sh, with the build's fdatgen) and from the kept corpus in
# fuzz/corpus/<target>/. At the end every target's executions, coverage and
# findings are listed; the exit status is 1 when any target found something
# or could not run, 2 on a usage error.
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)
build=${FDAT_FUZZ_BUILD:-$root/build/asan}
campaign=${FDAT_FUZZ_CAMPAIGN:-$here/campaign}
jobs=$(nproc 2>/dev/null || echo 1)
((jobs > 2)) && jobs=2
nice=()
timeout=20
keep=0

usage() {
  sed -n '2,/^set /p' "${BASH_SOURCE[0]}" | sed '$d; s/^# \{0,1\}//' >&2
  exit 2
}

while getopts "b:o:j:t:nkh" opt; do
  case $opt in
    b) build=$OPTARG ;;
    o) campaign=$OPTARG ;;
    j) jobs=$OPTARG ;;
    n) nice=(nice -n 19); [ -n "${timeout_set:-}" ] || timeout=120 ;;
    t) timeout=$OPTARG; timeout_set=1 ;;
    k) keep=1 ;;
    *) usage ;;
  esac
done
shift $((OPTIND - 1))
which=${1:-all}
minutes=${2:-30}
if [[ $minutes =~ ^([0-9]+)s$ ]]; then
  seconds=${BASH_REMATCH[1]}
elif [[ $minutes =~ ^[0-9]+$ ]]; then
  seconds=$((minutes * 60))
else
  seconds=0
fi
((seconds > 0 || keep)) || { echo "MINUTES must be a whole number above 0 (or seconds as 45s)" >&2; exit 2; }
[[ $jobs =~ ^[0-9]+$ ]] && ((jobs > 0)) || { echo "-j takes a number above 0" >&2; exit 2; }
[[ -d $build ]] || { echo "no build folder $build (configure and build the asan preset first)" >&2; exit 2; }
build=$(cd "$build" && pwd)
mkdir -p "$campaign" && campaign=$(cd "$campaign" && pwd)

binary() {
  local f
  for f in "$build/bin/fuzz_$1" "$build/fuzz/fuzz_$1"; do
    [[ -x $f ]] && { echo "$f"; return 0; }
  done
  return 1
}

# The dictionary of a target, when it has one.
dictionary() {
  case $1 in
    layout_loader | parse_string) echo "$here/dicts/layout.dict" ;;
    config_file) echo "$here/dicts/settings.dict" ;;
    shell_command) echo "$here/dicts/shell_command.dict" ;;
    history_file) echo "$here/dicts/history.dict" ;;
  esac
}

targets=()
if [[ $which == all ]]; then
  for f in "$build"/bin/fuzz_* "$build"/fuzz/fuzz_*; do
    [[ -x $f && ! -d $f && ${f##*/} != *.* ]] || continue
    [[ " ${targets[*]} " == *" ${f##*/fuzz_} "* ]] || targets+=("${f##*/fuzz_}")
  done
  [[ ${#targets[@]} -gt 0 ]] || { echo "no fuzz targets in $build" >&2; exit 2; }
else
  binary "$which" >/dev/null || { echo "no target fuzz_$which in $build" >&2; exit 2; }
  targets=("$which")
fi

# The smoke corpus, written once per session when some target needs seeding.
smoke=$campaign/.smoke-corpus
smoke_ready=0
make_smoke() {
  ((smoke_ready)) && return 0
  smoke_ready=1
  local gen=$build/bin/fdatgen
  [[ -x $gen ]] || gen=$build/tools/fdatgen
  if [[ -x $gen ]]; then
    bash "$here/make-corpus.sh" "$gen" "$smoke" "$here/seeds" >/dev/null ||
      echo "warning: the smoke corpus could not be written" >&2
  else
    echo "warning: no fdatgen in $build; seeding from the kept corpus only" >&2
  fi
}

seed() {
  local target=$1 corpus=$2
  [[ -n $(ls -A "$corpus" 2>/dev/null) ]] && return 0
  make_smoke
  [[ -d $smoke/$target ]] && cp -rp "$smoke/$target"/. "$corpus"/ 2>/dev/null
  [[ -d $here/corpus/$target ]] && cp -p "$here/corpus/$target"/* "$corpus"/ 2>/dev/null
  [[ -d $here/seeds/$target ]] && cp -p "$here/seeds/$target"/* "$corpus"/ 2>/dev/null
  return 0
}

# One target: runs it and leaves its log in the target's folder.
run() {
  local target=$1 dir=$campaign/$1 bin dict
  bin=$(binary "$target")
  mkdir -p "$dir/corpus" "$dir/findings"
  seed "$target" "$dir/corpus"
  local args=(-max_total_time=$seconds -timeout=$timeout -report_slow_units=$timeout -rss_limit_mb=2048
              -print_final_stats=1 -artifact_prefix="$dir/findings/")
  dict=$(dictionary "$target")
  [[ -n $dict && -f $dict ]] && args+=(-dict="$dict")
  # The working folder keeps the files a target writes beside itself.
  mkdir -p "$dir/work"
  (cd "$dir/work" && exec "${nice[@]}" "$bin" "${args[@]}" "$dir/corpus") >"$dir/last.log" 2>&1
  echo $? >"$dir/last.status"
}

echo "fuzzing ${targets[*]} for $seconds s each, $jobs at a time, in $campaign"
# The runs go on in the background, two at a time: the smoke corpus is
# written here, once, before any of them seeds from it.
for target in "${targets[@]}"; do
  if [[ -z $(ls -A "$campaign/$target/corpus" 2>/dev/null) ]]; then
    make_smoke
    break
  fi
done
start=$(date +%s)
running=0
for target in "${targets[@]}"; do
  ((seconds > 0)) || break
  while ((running >= jobs)); do
    wait -n
    running=$((running - 1))
  done
  rm -f "$campaign/$target/last.status"
  run "$target" &
  running=$((running + 1))
done
wait

failed=0
printf '\n%-16s %12s %8s %8s %8s  %s\n' target executions cov ft corpus result
for target in "${targets[@]}"; do
  dir=$campaign/$target
  log=$dir/last.log
  status=$(cat "$dir/last.status" 2>/dev/null || echo 1)
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  last=$(grep -E '^#[0-9]+.*cov: [0-9]+' "$log" | tail -1)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
  files=$(find "$dir/corpus" -type f | wc -l)
  result=ok
  # A slow unit is written down too, but is no finding.
  repro=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | grep -v '/slow-unit-' | tail -1)
  if [[ $status != 0 || -n $repro ]]; then
    failed=1
    reason=$(grep -m1 -E '^(==[0-9]+==ERROR|SUMMARY|.*runtime error:|ALARM|==[0-9]+== ERROR)' "$log" | cut -c1-120)
    result="FOUND (exit $status) ${reason:-see $log}"
  fi
  printf '%-16s %12s %8s %8s %8s  %s\n' "$target" "${execs:-?}" "${cov:-?}" "${ft:-?}" "$files" "$result"
  [[ -n $repro ]] && echo "    reproducer: $repro" && echo "    log: $log"
  if ((keep)) && [[ $result == ok ]]; then
    kept=$here/corpus/$target
    merged=$(mktemp -d)
    if "${nice[@]}" "$(binary "$target")" -set_cover_merge=1 -timeout=$timeout -rss_limit_mb=2048 \
         "$merged" "$kept" "$dir/corpus" >"$dir/merge.log" 2>&1; then
      rm -rf "$kept"
      mkdir -p "$kept"
      cp -p "$merged"/* "$kept"/
      echo "    kept corpus: $(find "$kept" -type f | wc -l) inputs, $(du -sh "$kept" | cut -f1)"
    else
      echo "    the merge failed; the kept corpus stays (log: $dir/merge.log)"
    fi
    rm -rf "$merged"
  fi
done
echo "took $(( ($(date +%s) - start) / 60 )) min"
exit $failed
