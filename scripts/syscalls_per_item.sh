#!/usr/bin/env bash
# System calls per listed item of the menu's own event (pointing at a folder item of 1,000
# entries), of a folder's menu built outside any event (BuildFolderMenu) and of the plain Linux
# listing beside them: each side runs under strace -c -f with 1 and with 6
# iterations, and the difference is divided by 5 listings of the items.
#   scripts/syscalls_per_item.sh
set -euo pipefail
cd "$(dirname "$0")/.."
command -v strace >/dev/null || { echo "strace is missing: scripts/setup.sh installs it" >&2; exit 1; }
if [[ ! -d build/release ]]; then cmake --preset release >/dev/null; fi
cmake --build --preset release --target menu_folder_bench menu_event_bench >/dev/null
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for side in MenuEventOnly FolderMenuOnly RawListingOnly; do
  program=build/release/bench/menu_folder_bench
  [[ $side == MenuEventOnly ]] && program=build/release/bench/menu_event_bench
  for n in 1 6; do
    VANTOREL_BENCH_ITERATIONS=$n strace -c -f -o "$out/$side.$n" \
      "$program" --benchmark_filter="^$side/" --benchmark_format=json >"$out/$side.$n.json" 2>/dev/null
  done
  python3 - "$side" "$out/$side.1" "$out/$side.6" "$out/$side.1.json" <<'PY'
import json, sys
side, one, six, report = sys.argv[1:]
def counts(path):
    out = {}
    for line in open(path):
        f = line.split()
        if len(f) >= 5 and f[-1] != "total" and f[0][0].isdigit():
            out[f[-1]] = int(f[3])
    return out
items = int(json.load(open(report))["benchmarks"][0]["items"])
a, b = counts(one), counts(six)
per = {k: (b.get(k, 0) - a.get(k, 0)) / (5 * items) for k in b}
print(f"{side}: {sum(per.values()):.1f} system calls per listed item ({items} items)")
for name, n in sorted(per.items(), key=lambda kv: -kv[1])[:8]:
    if n > 0.005:
        print(f"    {name}: {n:.2f}")
PY
done
