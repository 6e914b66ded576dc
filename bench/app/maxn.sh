#!/bin/sh
# 2b. Largest N of moving 32x32 ScreenImages that holds TARGET fps, beside the peer's maxn.sh: the same
#     bisection (median of RUNS runs per probe) on bench/app/bunnymark, 800x600. The game shell's frame
#     limiter caps it at 30 fps, so a probe holds when its median reaches TARGET (default 29.5).
# usage: sh maxn.sh [OUT]      (LP_NUM_THREADS defaults to the core count)
. "$(dirname "$0")/common.sh"
RUNS="${RUNS:-3}" TARGET="${TARGET:-29.5}" LO="${LO:-1000}" HI="${HI:-40000}" STEP="${STEP:-500}"
WARMUP="${WARMUP:-1}" MEASURE="${MEASURE:-5}"
export LP_NUM_THREADS="${LP_NUM_THREADS:-$(nproc)}"
LOG="$OUT/maxn-t$LP_NUM_THREADS.log"
: > "$LOG"

DIR="$OUT/bunnymark-game"
game_copy "$DIR"
rm -f "$DIR/debug.xml"
cp "$HERE/bunnymark/settings.xml" "$DIR/"
cp -r "$HERE/bunnymark/mod" "$DIR/"

fps() { # median fps at N=$1
  echo "$1 $WARMUP $MEASURE" > "$DIR/bunnymark.txt"
  for _ in $(seq "$RUNS"); do (cd "$DIR" && "$BIN" 2>/dev/null); done | tee -a "$LOG" \
    | sed -n 's/.* fps=\([0-9.]*\).*/\1/p' | stats | cut -d' ' -f2
}
holds() { awk -v f="$1" -v t="$TARGET" 'BEGIN { exit !(f >= t) }'; }

lo=$LO hi=$HI lofps=
f=$(fps "$hi")
while holds "$f"; do lo=$hi lofps=$f hi=$((hi * 2)); f=$(fps "$hi"); done
hifps=$f
while [ $((hi - lo)) -gt "$STEP" ]; do
  mid=$(((lo + hi) / 2)); f=$(fps "$mid")
  echo "N=$mid median fps $f" >&2
  if holds "$f"; then lo=$mid lofps=$f; else hi=$mid hifps=$f; fi
done
echo "LP_NUM_THREADS=$LP_NUM_THREADS: largest N holding $TARGET fps ~ $lo (fps ${lofps:-not probed}); N=$hi gives $hifps fps" \
  | tee "$OUT/maxn-t$LP_NUM_THREADS.txt"
