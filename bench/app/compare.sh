#!/bin/sh
# Runs the game shell's measurements and the peer's beside them in one go, on the same machine and
# environment. love and hyperfine must be installed by hand (they are not part of the project's
# dependencies). usage: sh compare.sh [OUT]   (SKIP_MAXN=1 leaves out the sprite bisections)
HERE="$(cd "$(dirname "$0")" && pwd)"
OUT="${1:-compare-results}"
PEER="${PEER:-$HERE/../../../shared/peer/love}"
mkdir -p "$OUT/app" "$OUT/peer"
sh "$PEER/info.sh" "$OUT/peer" > /dev/null 2>&1 || true
sh "$HERE/startup.sh" "$OUT/app"
sh "$PEER/startup.sh" "$OUT/peer"
# The peer idling 10 s, as the game shell's idle probe does (its startup.sh idles 3 s).
: > "$OUT/peer/idle10.log"
for _ in 1 2 3; do
  SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}" ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}" \
    /usr/bin/time -v -o "$OUT/peer/idle10-time.txt" love "$PEER/idle" 10 >> "$OUT/peer/idle10.log" 2>/dev/null
  grep -E "User time|System time" "$OUT/peer/idle10-time.txt" >> "$OUT/peer/idle10.log"
done
echo "peer idle CPU s (user+sys) over 10 s: $(awk '/User time/ { u = $NF } /System time/ { print u + $NF }' "$OUT/peer/idle10.log" | sort -g | sed -n 2p) (median of 3)" \
  >> "$OUT/peer/startup.txt"
if [ -z "$SKIP_MAXN" ]; then
  sh "$HERE/maxn.sh" "$OUT/app"
  sh "$PEER/maxn.sh" "$OUT/peer"
fi
echo "== game shell"; cat "$OUT/app/startup.txt" | grep -v "^ *Time\|Range\|Benchmark\|^$"
echo "== peer"; cat "$OUT/peer/startup.txt" | grep -v "^ *Time\|Range\|Benchmark\|^$"
cat "$OUT"/app/maxn-*.txt "$OUT"/peer/maxn-*.txt 2>/dev/null
