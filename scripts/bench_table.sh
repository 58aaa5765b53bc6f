#!/usr/bin/env bash
# Runs the paired benchmarks of the release build and prints the performance table: for each
# row, the measured side and its baseline per item and their ratio, medians of repetitions with
# the lowest and highest ratio among them (the machine may be shared: run it several times, or
# on a quiet machine). The baseline is the plain Linux loop, except in the ExamineContext row (an
# empty folder) and DesktopPrintVsLs (`ls -l`); the peers (`ls -l`, GIO) are rows of their own
# against the same loop. The desktop's peak memory per listed item follows in a table of its own.
#   scripts/bench_table.sh [--large] [--repetitions N] [--programs "NAME..."]
# --large adds the 100,000-entry sizes (minutes of setup); --programs runs only those of bench/.
set -euo pipefail
cd "$(dirname "$0")/.."
large=()
reps=5
only=()
while [[ $# -gt 0 ]]; do
  case "$1" in
    --large) large=(--large) ;;
    --repetitions) reps="$2"; shift ;;
    --programs) read -ra only <<<"$2"; shift ;;
    *) echo "usage: $0 [--large] [--repetitions N] [--programs \"NAME...\"]" >&2; exit 2 ;;
  esac
  shift
done
if [[ ! -d build/release ]]; then cmake --preset release >/dev/null; fi
programs=(menu_event_bench desktop_print_bench menu_folder_bench catalog_walk_bench menu_recents_bench
  menu_delete_bench menu_examine_bench)
# Memory is measured apart (not with --programs): one run per size is enough, its figure is not
# a time.
memory=desktop_memory_bench
if [[ ${#only[@]} -gt 0 ]]; then programs=("${only[@]}"); memory=; fi
cmake --build --preset release --target "${programs[@]}" ${memory:+"$memory"} >/dev/null
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for p in "${programs[@]}"; do
  reps_here=$reps
  [[ $p == menu_delete_bench ]] && reps_here=$(( reps < 3 ? reps : 3 ))
  "build/release/bench/$p" "${large[@]}" --benchmark_repetitions="$reps_here" \
    --benchmark_format=json \
    --benchmark_out="$out/$p.json" --benchmark_out_format=json >/dev/null
done
if [[ -n $memory ]]; then
  "build/release/bench/$memory" "${large[@]}" --benchmark_format=json \
    --benchmark_out="$out/$memory.json" --benchmark_out_format=json >/dev/null
fi
python3 - "$out" "$memory" "${programs[@]}" <<'PY'
import json, sys
out, memory, programs = sys.argv[1], sys.argv[2], sys.argv[3:]
rows = []
spread = {}
for p in programs:
    benchmarks = json.load(open(f"{out}/{p}.json"))["benchmarks"]
    for b in benchmarks:
        name = b["run_name"].split("/manual_time")[0].split("/iterations")[0]
        if b.get("run_type") == "iteration":
            spread.setdefault(name, []).append(b.get("ratio", 0))
        elif b.get("aggregate_name") == "median":
            rows.append((name, b["toolbox_us_per_item"], b["raw_us_per_item"], b["ratio"]))
print("| benchmark (entries) | measured µs/item | baseline µs/item | ratio (median) | ratio (lowest–highest) |")
print("|---|---:|---:|---:|---:|")
for name, t, r, q in rows:
    low, high = min(spread.get(name, [q])), max(spread.get(name, [q]))
    print(f"| {name} | {t:.2f} | {r:.2f} | {q:.2f}× | {low:.2f}–{high:.2f}× |")
by = {n: t for n, t, _, _ in rows}
for base in ("MenuEventVsRaw", "FolderMenuVsRaw", "CatalogWalkVsRaw", "DeleteFlatVsRemoveAll"):
    small, big = by.get(f"{base}/10000"), by.get(f"{base}/100000")
    if small and big:
        print(f"\n{base}: 100,000 against 10,000 entries, per item: {big / small:.2f}×")
if not memory:
    sys.exit(0)
print("\n| desktop listing (entries) | listed items | peak | bytes per listed item |")
print("|---|---:|---:|---:|")
for b in json.load(open(f"{out}/{memory}.json"))["benchmarks"]:
    name = b["run_name"].split("/iterations")[0]
    print(f"| {name} | {b['listed_items']:.0f} | {b['peak_mib']:.1f} MiB | {b['bytes_per_item']:.0f} |")
PY
