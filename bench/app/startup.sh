#!/bin/sh
# 1. Start-up, memory and idle CPU of the sample game, headless, beside the peer's startup.sh:
#    the sample room with a probe overlay that quits in the room's first update (hyperfine, 30 runs;
#    peak RSS, 10 runs), and the room idling 10 s on the 30 fps limiter (RSS after 3 s, CPU time, 5 runs).
# usage: sh startup.sh [OUT]
. "$(dirname "$0")/common.sh"
RUNS="${RUNS:-30}"

with_probe "$OUT/startup-game" startup
(cd "$OUT/startup-game" && hyperfine -N --warmup 3 --runs "$RUNS" --export-csv "$OUT/startup.csv" "$BIN") \
  | tee "$OUT/startup.txt"
awk -F, 'NR == 2 { printf "startup wall ms: median %.1f  min %.1f  max %.1f  mean %.1f  sd %.1f\n",
  $4 * 1000, $7 * 1000, $8 * 1000, $2 * 1000, $3 * 1000 }' "$OUT/startup.csv" | tee -a "$OUT/startup.txt"

: > "$OUT/startup-rss.txt"
for _ in 1 2 3 4 5 6 7 8 9 10; do
  (cd "$OUT/startup-game" && /usr/bin/time -v "$BIN" 2>&1 >/dev/null) | awk '/Maximum resident/ { print $NF }' >> "$OUT/startup-rss.txt"
done
echo "startup peak RSS KiB: $(stats < "$OUT/startup-rss.txt")" | tee -a "$OUT/startup.txt"

with_probe "$OUT/idle-game" idle
: > "$OUT/idle.log"
for _ in 1 2 3 4 5; do
  (cd "$OUT/idle-game" && /usr/bin/time -v -o "$OUT/idle-time.txt" "$BIN" 2>/dev/null) >> "$OUT/idle.log"
  grep -E "User time|System time" "$OUT/idle-time.txt" >> "$OUT/idle.log"
done
for key in idle_rss_kib idle_peak_rss_kib; do
  echo "$key: $(awk -v k="$key" '$1 == k { print $2 }' "$OUT/idle.log" | stats)"
done | tee -a "$OUT/startup.txt"
echo "idle frames in 10 s: $(awk '$1 == "idle_frames" { print $2 }' "$OUT/idle.log" | stats)" | tee -a "$OUT/startup.txt"
echo "idle CPU s (user+sys) over 10 s: $(awk '/User time/ { u = $NF } /System time/ { print u + $NF }' "$OUT/idle.log" | stats)" \
  | tee -a "$OUT/startup.txt"
