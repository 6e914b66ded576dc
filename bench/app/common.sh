# Shared settings for the game shell's side-by-side measurements (sourced, not run). The same headless
# defaults as the peer's scripts; override from the environment.
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}"
export ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}"
HERE="$(cd "$(dirname "$0")" && pwd)"
ROOT="$(cd "$HERE/../.." && pwd)"
BUILD="${BUILD:-$ROOT/build}"
BIN="$BUILD/brindlewick"
GAME="$BUILD/game"
PEER="${PEER:-$ROOT/../shared/peer/love}"
OUT="$(mkdir -p "${1:-app-results}" && cd "${1:-app-results}" && pwd)"
[ -x "$BIN" ] && [ -d "$GAME" ] || { echo "build first: $BIN and $GAME are missing" >&2; exit 1; }

# stats: numbers on stdin, one per line -> "median M  min A  max B  n K"
stats() {
  sort -g | awk '{ v[NR] = $1 }
    END { if (NR == 0) { print "no data"; exit }
          m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
          printf "median %g  min %g  max %g  n %d\n", m, v[1], v[NR], NR }'
}

# game_copy DIR: a scratch copy of the sample game in DIR.
game_copy() {
  rm -rf "$1" && mkdir -p "$1" && cp -r "$GAME/." "$1/"
}

# with_probe DIR PROBE: a scratch copy of the sample game whose first room gains the probe's overlay
# folder (bench/app/probes/PROBE) through the game's "mod" folder.
with_probe() {
  game_copy "$1"
  mkdir -p "$1/mod/media" "$1/mod/probe"
  printf 'media/rooms/start.svg\nmedia/rooms/start\nprobe\n' > "$1/mod/media/init.txt"
  cp "$HERE/probes/$2/onUpdate.lua" "$1/mod/probe/"
}
