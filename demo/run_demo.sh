#!/usr/bin/env bash
# The suite's main job: from FITS frames of the RT And field to flagged
# variable stars, through the programs' own command lines and files.
#
#   demo/run_demo.sh BUILD_DIR [--frames N] [--nights N] [--size PIXELS] [--seed N] [--work DIR]
#
# In a fresh work folder (default BUILD_DIR/demo-run, emptied first) it
# sets up Kestrune's base folder with the demo catalogues, creates the APC
# catalogue of the field, renders the frames, marks comparison stars,
# reduces every frame to a PHT file, adds them all to a Morvane database,
# runs the AoV search and prints a short report.
set -euo pipefail

usage() {
  echo "usage: run_demo.sh BUILD_DIR [--frames N] [--nights N] [--size PIXELS] [--seed N] [--work DIR]" >&2
  exit 2
}

[ $# -ge 1 ] || usage
[ -d "$1" ] || { echo "run_demo.sh: no build folder '$1'" >&2; exit 2; }
BUILD_DIR=$(cd "$1" && pwd)
shift
FRAMES=60
NIGHTS=30
SIZE=1024
SEED=1
WORK="$BUILD_DIR/demo-run"
while [ $# -gt 0 ]; do
  [ $# -ge 2 ] || usage
  case "$1" in
    --frames) FRAMES=$2 ;;
    --nights) NIGHTS=$2 ;;
    --size) SIZE=$2 ;;
    --seed) SEED=$2 ;;
    --work) WORK=$2 ;;
    *) usage ;;
  esac
  shift 2
done

DEMO_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
BIN="$BUILD_DIR/bin"
for program in kestrune morvane demo_frames; do
  if [ ! -x "$BIN/$program" ]; then
    echo "run_demo.sh: $BIN/$program is missing; build the project first (./dev build)" >&2
    exit 1
  fi
done
# The programs are window programs with command lines; no display is needed.
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

START_NS=$(date +%s%N)
elapsed() { echo $(( ($(date +%s%N) - START_NS) / 1000000 )); }  # milliseconds

# Start from an empty work folder, but never remove something that is not a
# demo work folder of ours.
case "$WORK" in
  "" | "/" | "$HOME" | "$BUILD_DIR") echo "run_demo.sh: refusing work folder '$WORK'" >&2; exit 2 ;;
esac
if [ -e "$WORK" ]; then
  if [ ! -e "$WORK/.demo-work" ] && [ -n "$(ls -A "$WORK" 2>/dev/null)" ]; then
    echo "run_demo.sh: '$WORK' exists and is not a demo work folder; not touching it" >&2
    exit 2
  fi
  rm -rf -- "$WORK"
fi
mkdir -p "$WORK"
WORK=$(cd "$WORK" && pwd)
touch "$WORK/.demo-work"
BASE="$WORK/kestrune"
FRAMES_DIR="$WORK/frames"
HOME_DIR="$WORK/morvane"
LOGS="$WORK/logs"
mkdir -p "$BASE/CATALOGS" "$FRAMES_DIR" "$HOME_DIR" "$LOGS"
cp "$DEMO_DIR/rtand/CATALOGS/tycho2.cat" "$DEMO_DIR/rtand/CATALOGS/gcvs.cat" "$BASE/CATALOGS/"

step() { printf '[%6.1f s] %s\n' "$(echo "$(elapsed)" | awk '{print $1/1000}')" "$*"; }
fail() {
  echo "run_demo.sh: $1 failed; see $2" >&2
  tail -n 20 "$2" >&2 || true
  exit 1
}

step "Creating the APC catalogue of the field RTAND"
"$BIN/kestrune" create-apc --base "$BASE" --name RTAND --ra 23:11.2 --dec 53:02 \
  --box 4x4 --mag-limit 10.5 >"$LOGS/create-apc.log" 2>&1 || fail "kestrune create-apc" "$LOGS/create-apc.log"
APC="$BASE/APCs/rtand.apc"
[ -f "$APC" ] || fail "kestrune create-apc (no $APC)" "$LOGS/create-apc.log"

step "Rendering $FRAMES frames of ${SIZE}x${SIZE} pixels over $NIGHTS nights"
"$BIN/demo_frames" render --catalogs "$BASE/CATALOGS" --out "$FRAMES_DIR" --frames "$FRAMES" \
  --nights "$NIGHTS" --size "$SIZE" --seed "$SEED" --jobs 2 >"$LOGS/render.log" 2>&1 || fail "demo_frames render" "$LOGS/render.log"

step "Marking comparison stars in $(basename "$APC")"
"$BIN/demo_frames" mark-comparisons --apc "$APC" --catalogs "$BASE/CATALOGS" --size "$SIZE" --seed "$SEED" \
  >"$LOGS/comparisons.log" 2>&1 || fail "demo_frames mark-comparisons" "$LOGS/comparisons.log"

# One reduction over all frames, as many at once as there are cores; the
# files and the log are those of one frame after the other.
step "Reducing the frames"
mapfile -t ALL_FRAMES < <(ls "$FRAMES_DIR"/*.fits)
set +e
# The exact aperture mode, with the demo camera's gain and read noise for the
# error column.
PHOTOMETRY=(--set exactAperture=1 --set gain=1 --set readNoise=8)
"$BIN/kestrune" reduce --base "$BASE" "${PHOTOMETRY[@]}" "${ALL_FRAMES[@]}" >"$LOGS/reduce.log" 2>&1
STATUS=$?
set -e
# Exit status 1 means "some frame gave no PHT file": reported below, not fatal.
[ "$STATUS" -le 1 ] || fail "kestrune reduce" "$LOGS/reduce.log"
mapfile -t PHT_FILES < <(ls "$FRAMES_DIR"/*.pht 2>/dev/null || true)
[ ${#PHT_FILES[@]} -gt 0 ] || fail "kestrune reduce (no PHT file written)" "$LOGS/reduce.log"

step "Adding ${#PHT_FILES[@]} PHT files to the database"
"$BIN/morvane" --home "$HOME_DIR" add "${PHT_FILES[@]}" >"$LOGS/add.log" 2>&1 || fail "morvane add" "$LOGS/add.log"
DBE="$HOME_DIR/DBEs/V_RTAND.dbe"
[ -f "$DBE" ] || fail "morvane add (no $DBE)" "$LOGS/add.log"

step "AoV period search"
"$BIN/morvane" --home "$HOME_DIR" aov "$DBE" >"$LOGS/aov.log" 2>&1 || fail "morvane aov" "$LOGS/aov.log"
"$BIN/morvane" --home "$HOME_DIR" info "$DBE" >"$LOGS/info.log" 2>&1 || fail "morvane info" "$LOGS/info.log"
"$BIN/demo_frames" flagged --truth "$FRAMES_DIR/truth.txt" --folder "$HOME_DIR/VARIABLES/V_RTAND" \
  >"$LOGS/flagged.log" 2>&1 || fail "demo_frames flagged" "$LOGS/flagged.log"
"$BIN/demo_frames" periods --truth "$FRAMES_DIR/truth.txt" --folder "$HOME_DIR/VARIABLES/V_RTAND" \
  --results "$HOME_DIR/VARIABLES/V_RTAND/aov-results.csv" \
  >"$LOGS/periods.log" 2>&1 || fail "demo_frames periods" "$LOGS/periods.log"
# The precision lines are part of the report, not a step the job depends
# on: a failure (a series too short to measure) is shown there as it is.
"$BIN/demo_frames" precision --catalogs "$BASE/CATALOGS" --phts "$FRAMES_DIR" --apc "$APC" --frames "$FRAMES" \
  --nights "$NIGHTS" --size "$SIZE" --seed "$SEED" >"$LOGS/precision.log" 2>&1 || true
step "Done"

# ---- Report -----------------------------------------------------------------
frames_rendered=$(ls "$FRAMES_DIR"/*.fits | wc -l)
line=$(grep -E '^Frames reduced:' "$LOGS/reduce.log" | tail -n 1 || true)
r=$(echo "$line" | sed -nE 's/^Frames reduced: *([0-9]+).*/\1/p')
w=$(echo "$line" | sed -nE 's/.*PHT files written: *([0-9]+).*/\1/p')
reduced=${r:-0}
written=${w:-0}
stars=$(sed -nE 's/^Stars: *([0-9]+).*/\1/p' "$LOGS/info.log" || true)
counts=$(grep -E '^VAR: ' "$LOGS/info.log" | head -n 1 || true)
rt_name=$(grep -E '<- RT And ' "$LOGS/flagged.log" | awk '{print $1}' | head -n 1 || true)
seconds=$(echo "$(elapsed)" | awk '{printf "%.1f", $1/1000}')

echo
echo "RT And demo: main job report"
echo "  Frames rendered:        $frames_rendered (${SIZE}x${SIZE} px, filter V, $NIGHTS nights)"
echo "  Frames reduced:         $reduced of $frames_rendered, PHT files written: $written"
echo "  Stars in the database:  ${stars:-?}  ($counts)"
sed -n '1,2p' "$LOGS/comparisons.log" | sed -n '1p' | sed 's/^/  /'
sed '1s/^/  /; 2,$s/^  /    /' "$LOGS/flagged.log"
sed 's/^/  /' "$LOGS/precision.log"
if [ -n "$rt_name" ]; then
  echo "  RT And is the star $rt_name."
else
  echo "  RT And was NOT flagged."
fi
# Periods and false-alarm probabilities of the flagged stars (the search's
# results file), and the planted periods as recovered.
sed '1s/^/  /; 2,$s/^  /    /; 2,$s/^\([^ ]\)/  \1/' "$LOGS/periods.log"
echo "  Frames and PHT files:   $FRAMES_DIR"
echo "  Database:               $DBE"
echo "  Light curves:           $HOME_DIR/VARIABLES/V_RTAND/"
echo "  AoV results (CSV):      $HOME_DIR/VARIABLES/V_RTAND/aov-results.csv"
echo "  Logs:                   $LOGS"
echo "  Look at the results:"
echo "    $BIN/morvane --home $HOME_DIR info $DBE    (every star: mean, scatter, period, FAP, VARIABLE flag)"
echo "    $BIN/vantreel $FRAMES_DIR/rtand_001.fits    (a frame in the viewer window)"
echo "  Finished in $seconds s."
