#!/usr/bin/env bash
# Runs the paired benchmarks of the release build and prints the performance table: for each
# row, the toolbox side and the plain Linux side per item and their ratio, medians of
# repetitions (the machine may be shared: run it several times, or on a quiet machine). In the
# ExamineContext row the two sides are a full folder and an empty one; the desktop's peak
# memory per listed item follows in a table of its own.
#   scripts/bench_table.sh [--large] [--repetitions N]
# --large adds the 100,000-entry sizes (minutes of setup).
set -euo pipefail
cd "$(dirname "$0")/.."
large=()
reps=5
while [[ $# -gt 0 ]]; do
  case "$1" in
    --large) large=(--large) ;;
    --repetitions) reps="$2"; shift ;;
    *) echo "usage: $0 [--large] [--repetitions N]" >&2; exit 2 ;;
  esac
  shift
done
if [[ ! -d build/release ]]; then cmake --preset release >/dev/null; fi
programs=(menu_folder_bench catalog_walk_bench menu_recents_bench menu_delete_bench menu_examine_bench)
# Memory is measured apart: one run per size is enough, its figure is not a time.
memory=desktop_memory_bench
cmake --build --preset release --target "${programs[@]}" "$memory" >/dev/null
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for p in "${programs[@]}"; do
  reps_here=$reps
  [[ $p == menu_delete_bench ]] && reps_here=$(( reps < 3 ? reps : 3 ))
  "build/release/bench/$p" "${large[@]}" --benchmark_repetitions="$reps_here" \
    --benchmark_report_aggregates_only=true --benchmark_format=json \
    --benchmark_out="$out/$p.json" --benchmark_out_format=json >/dev/null
done
"build/release/bench/$memory" "${large[@]}" --benchmark_format=json \
  --benchmark_out="$out/$memory.json" --benchmark_out_format=json >/dev/null
python3 - "$out" "$memory" "${programs[@]}" <<'PY'
import json, sys
out, memory, programs = sys.argv[1], sys.argv[2], sys.argv[3:]
rows = []
for p in programs:
    for b in json.load(open(f"{out}/{p}.json"))["benchmarks"]:
        if b.get("aggregate_name") != "median":
            continue
        name = b["run_name"].split("/manual_time")[0].split("/iterations")[0]
        rows.append((name, b["toolbox_us_per_item"], b["raw_us_per_item"], b["ratio"]))
print("| benchmark (entries) | toolbox µs/item | Linux µs/item | ratio |")
print("|---|---:|---:|---:|")
for name, t, r, q in rows:
    print(f"| {name} | {t:.2f} | {r:.2f} | {q:.2f}× |")
by = {n: t for n, t, _, _ in rows}
for base in ("FolderMenuVsRaw", "CatalogWalkVsRaw", "DeleteFlatVsRemoveAll"):
    small, big = by.get(f"{base}/10000"), by.get(f"{base}/100000")
    if small and big:
        print(f"\n{base}: 100,000 against 10,000 entries, per item: {big / small:.2f}×")
print("\n| desktop listing (entries) | listed items | peak | bytes per listed item |")
print("|---|---:|---:|---:|")
for b in json.load(open(f"{out}/{memory}.json"))["benchmarks"]:
    name = b["run_name"].split("/iterations")[0]
    print(f"| {name} | {b['listed_items']:.0f} | {b['peak_mib']:.1f} MiB | {b['bytes_per_item']:.0f} |")
PY
