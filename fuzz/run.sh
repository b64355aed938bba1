#!/usr/bin/env bash
# Runs each fuzz target for a bounded time, one after the other, and prints per target the
# executions, coverage, peak memory and findings that libFuzzer reports.
#
#   fuzz/run.sh <fuzz build folder> <seconds per target> <work folder> [--fresh] [target...]
#
# In the work folder: corpus/<target> (the corpus as it grows, seeded from the seed corpora
# the build wrote), findings/<target>-crash-… (reproducers), logs/<target>.log and
# history.tsv (one line a run, so that the executions of several runs add up).
# --fresh starts from the seeds alone. Exits 1 when any target found something.
set -uo pipefail

if [ $# -lt 3 ]; then
    echo "usage: $0 <fuzz build folder> <seconds per target> <work folder> [--fresh] [target...]" >&2
    exit 2
fi
build=$1 seconds=$2 work=$3
shift 3
fresh=no
if [ "${1:-}" = --fresh ]; then
    fresh=yes
    shift
fi
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_open fuzz_section fuzz_copydata)

# The largest single allocation each target may make, in MB: a section at the fuzz build's
# 2 MiB ceiling (fuzz_open draws sets of up to 100 tiles, whose sheet takes 400 KiB);
# records of 64 KiB for fuzz_copydata. More than that has escaped a ceiling: a finding.
malloc_limit() {
    case $1 in
    fuzz_open | fuzz_section) echo 8 ;;
    *) echo 16 ;;
    esac
}
# The whole process, sanitizers included, stays under this.
rss_limit=1024
# One input may take this long; the slowest expected, a section inflated to the ceiling
# twice over, takes well under a second in this build.
timeout=30

mkdir -p "$work/findings" "$work/logs"
history="$work/history.tsv"
[ -f "$history" ] || printf 'date\ttarget\tseconds\texecutions\tcov\tft\tpeak_rss_mb\tresult\n' >"$history"

stat_of() { sed -n "s/^stat::$1: *\([0-9]*\).*/\1/p" "$2" | tail -n 1; }

failed=0
summary=()
for target in "${targets[@]}"; do
    binary="$build/fuzz/$target"
    seeds="$build/fuzz/seeds/${target#fuzz_}"
    corpus="$work/corpus/$target"
    log="$work/logs/$target.log"
    if [ ! -x "$binary" ] || [ ! -d "$seeds" ]; then
        echo "$target: $binary or $seeds missing; build the fuzz_all target first" >&2
        exit 2
    fi
    [ $fresh = yes ] && rm -rf "$corpus"
    mkdir -p "$corpus"
    before=$(ls "$work/findings" | grep -c "^$target-" || true)

    echo "== $target: ${seconds}s (log: $log)"
    # A smaller quarantine than ASan's 256 MB keeps freed sheets from piling up against
    # the RSS limit; use-after-free is still caught for the last 16 MB freed.
    ASAN_OPTIONS=quarantine_size_mb=16:detect_leaks=1 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        "$binary" -max_total_time="$seconds" -print_final_stats=1 \
        -rss_limit_mb=$rss_limit -malloc_limit_mb="$(malloc_limit "$target")" -timeout=$timeout \
        -entropic_scale_per_exec_time=1 \
        -artifact_prefix="$work/findings/$target-" "$corpus" "$seeds" >"$log" 2>&1
    status=$?

    executions=$(stat_of number_of_executed_units "$log")
    rate=$(stat_of average_exec_per_sec "$log")
    peak=$(stat_of peak_rss_mb "$log")
    last=$(grep -E '^#[0-9]+.* cov: ' "$log" | tail -n 1)
    cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
    ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
    after=$(ls "$work/findings" | grep -c "^$target-" || true)
    if [ $status -eq 0 ] && [ "$after" -eq "$before" ]; then
        result=ok
    else
        result="FINDING (exit $status)"
        failed=1
        echo "-- $target found something:"
        grep -E 'ERROR|SUMMARY|runtime error|fuzz_[a-z]+: |Test unit written|out-of-memory|timeout' "$log" | head -n 20
    fi
    printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$(date -u +%FT%TZ)" "$target" "$seconds" \
        "${executions:-0}" "${cov:-?}" "${ft:-?}" "${peak:-?}" "$result" >>"$history"
    summary+=("$(printf '%-14s %12s %8s %6s %7s %8s MB  %s' "$target" "${executions:-0}" \
        "${rate:-?}" "${cov:-?}" "${ft:-?}" "${peak:-?}" "$result")")
done

echo
printf '%-14s %12s %8s %6s %7s %11s  %s\n' target executions exec/s cov ft "peak RSS" result
printf '%s\n' "${summary[@]}"
echo
echo "All runs recorded in $history, executions per target:"
awk -F'\t' 'NR > 1 { total[$2] += $4; runs[$2]++ }
    END { for (t in total) printf "  %-14s %12d in %d runs\n", t, total[t], runs[t] }' "$history" | sort
exit $failed
