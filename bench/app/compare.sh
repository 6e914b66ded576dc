#!/bin/sh
# The game shell beside the peer (Debian's love, installed by hand, never by the project's scripts),
# measured in one run on the same pinned cores, runs interleaved (ours, peer, ours, peer, ...), at each
# llvmpipe thread count of THREADS. Prints one table per thread count:
#   start-up to exit with the first frame drawn, Mesa's shader cache warm and disabled (median ms);
#   peak RSS of that run; RSS after 3 s and at 10 s idle; CPU time (user + sys) of a 10 s idle run;
#   the largest N of 32x32 sprites moved from Lua that holds 30 fps (maxn.sh beside the peer's);
#   Entity_setPosition from Lua against a bare C function (facetcore_calls_bench).
# usage: sh compare.sh [OUT]
#   CORES (default 0-3) pins every process; THREADS (default "4 8"); STARTUP_RUNS (default 20);
#   IDLE_RUNS (default 3); SKIP_MAXN=1 leaves out the sprite bisections.
HERE="$(cd "$(dirname "$0")" && pwd)"
CORES="${CORES:-0-3}"
if [ -z "$COMPARE_PINNED" ]; then
  COMPARE_PINNED=1 exec taskset -c "$CORES" sh "$0" "$@"
fi
. "$HERE/common.sh"
THREADS="${THREADS:-4 8}" STARTUP_RUNS="${STARTUP_RUNS:-20}" IDLE_RUNS="${IDLE_RUNS:-3}"
LOVE="${LOVE:-love}"
command -v "$LOVE" > /dev/null || { echo "the peer ($LOVE) is not installed" >&2; exit 1; }

with_probe "$OUT/startup-game" startup
with_probe "$OUT/idle-game" idle

now_ns() { date +%s%N; }
median() { stats | sed 's/median \([^ ]*\).*/\1/'; }

# One start-up run of SIDE (ours | peer): appends "wall_ms peak_kib" to $OUT/SIDE-startup-LABEL.txt.
startup_run() { # SIDE LABEL
  t0=$(now_ns)
  if [ "$1" = ours ]; then
    (cd "$OUT/startup-game" && /usr/bin/time -f %M -o "$OUT/rss.tmp" "$BIN" > /dev/null 2>&1)
  else
    /usr/bin/time -f %M -o "$OUT/rss.tmp" "$LOVE" "$PEER/startup" > /dev/null 2>&1
  fi
  t1=$(now_ns)
  echo "$(( (t1 - t0) / 1000 )) $(tail -1 "$OUT/rss.tmp")" | awk '{ printf "%.1f %s\n", $1 / 1000, $2 }' \
    >> "$OUT/$1-startup-$2.txt"
}

# One 10 s idle run: appends "rss3 rss10 cpu_s" to $OUT/SIDE-idle.txt.
idle_run() { # SIDE
  if [ "$1" = ours ]; then
    (cd "$OUT/idle-game" && /usr/bin/time -f "%U %S" -o "$OUT/cpu.tmp" "$BIN" > "$OUT/idle.tmp" 2>/dev/null)
  else
    /usr/bin/time -f "%U %S" -o "$OUT/cpu.tmp" "$LOVE" "$HERE/peer-idle" > "$OUT/idle.tmp" 2>/dev/null
  fi
  awk '$1 == "idle_rss_kib" { a = $2 } $1 == "idle_rss10_kib" { b = $2 } END { printf "%s %s ", a, b }' \
    "$OUT/idle.tmp" >> "$OUT/$1-idle.txt"
  awk '{ print $1 + $2 }' "$OUT/cpu.tmp" | tail -1 >> "$OUT/$1-idle.txt"
}

column_median() { awk -v c="$2" '{ print $c }' "$1" | median; }
row() { # NAME OURS PEER UNIT
  awk -v n="$1" -v a="$2" -v b="$3" -v u="$4" \
    'BEGIN { r = (b + 0 != 0) ? sprintf("%.2f", a / b) : "-"; printf "| %s | %s %s | %s %s | %s |\n", n, a, u, b, u, r }'
}

for t in $THREADS; do
  export LP_NUM_THREADS="$t"
  rm -f "$OUT"/ours-*.txt "$OUT"/peer-*.txt
  # Warm-up: fills Mesa's shader cache for both.
  for _ in 1 2 3; do startup_run ours warmup; startup_run peer warmup; done
  for _ in $(seq "$STARTUP_RUNS"); do
    startup_run ours warm; startup_run peer warm
    export MESA_SHADER_CACHE_DISABLE=true
    startup_run ours cold; startup_run peer cold
    unset MESA_SHADER_CACHE_DISABLE
  done
  for _ in $(seq "$IDLE_RUNS"); do idle_run ours; idle_run peer; done
  if [ -z "$SKIP_MAXN" ]; then
    sh "$HERE/maxn.sh" "$OUT/maxn" > /dev/null 2>&1
    sh "$PEER/maxn.sh" "$OUT/peer-maxn" > /dev/null 2>&1
  fi
  ours_maxn=$(sed -n 's/.*~ \([0-9]*\).*/\1/p' "$OUT/maxn/maxn-t$t.txt" 2>/dev/null)
  peer_maxn=$(sed -n 's/.*~ \([0-9]*\).*/\1/p' "$OUT/peer-maxn/maxn-draw-t$t.txt" 2>/dev/null)
  if [ -x "$BUILD/bench/facetcore_calls_bench" ]; then
    "$BUILD/bench/facetcore_calls_bench" --benchmark_filter='setPosition' --benchmark_repetitions=5 \
      --benchmark_report_aggregates_only=true 2>/dev/null > "$OUT/calls.txt"
  fi
  calls() { sed -n "s/^BM_$1_median.*ns_per_call=\([0-9.]*\).*/\1/p" "$OUT/calls.txt" 2>/dev/null; }
  {
    echo
    echo "LP_NUM_THREADS=$t, cores $CORES, $SDL_VIDEODRIVER driver; medians of $STARTUP_RUNS start-up and $IDLE_RUNS idle runs"
    echo
    echo "| measure | ours | peer | ours/peer |"
    echo "|---|---|---|---|"
    row "start-up to first frame, shader cache warm" "$(column_median "$OUT/ours-startup-warm.txt" 1)" \
      "$(column_median "$OUT/peer-startup-warm.txt" 1)" ms
    row "start-up, MESA_SHADER_CACHE_DISABLE=true" "$(column_median "$OUT/ours-startup-cold.txt" 1)" \
      "$(column_median "$OUT/peer-startup-cold.txt" 1)" ms
    row "peak RSS of the start-up run" "$(column_median "$OUT/ours-startup-warm.txt" 2 | awk '{ printf "%.1f", $1 / 1024 }')" \
      "$(column_median "$OUT/peer-startup-warm.txt" 2 | awk '{ printf "%.1f", $1 / 1024 }')" MB
    row "RSS after 3 s idle" "$(column_median "$OUT/ours-idle.txt" 1 | awk '{ printf "%.1f", $1 / 1024 }')" \
      "$(column_median "$OUT/peer-idle.txt" 1 | awk '{ printf "%.1f", $1 / 1024 }')" MB
    row "RSS at 10 s idle" "$(column_median "$OUT/ours-idle.txt" 2 | awk '{ printf "%.1f", $1 / 1024 }')" \
      "$(column_median "$OUT/peer-idle.txt" 2 | awk '{ printf "%.1f", $1 / 1024 }')" MB
    row "CPU time over 10 s idle (start-up included)" "$(column_median "$OUT/ours-idle.txt" 3)" \
      "$(column_median "$OUT/peer-idle.txt" 3)" s
    row "largest N of 32x32 sprites at 30 fps" "${ours_maxn:-not run}" "${peer_maxn:-not run}" ""
    row "Entity_setPosition call (peer column: bare C function)" "$(calls Entity_setPosition)" \
      "$(calls Bare_setPosition)" ns
  } | tee -a "$OUT/table.txt"
done
