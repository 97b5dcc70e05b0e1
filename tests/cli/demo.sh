#!/usr/bin/env bash
# Golden replays of the bundled works: scripted plays through every branch of the demo
# and through the debug work, compared line by line with the recorded trace, variables,
# media events and screen dumps, and a few frames at fixed virtual times compared by
# digest. A change to the works or to what the player does shows up here as a diff.
#
#   demo.sh TOOL BUILD DATA          check
#   NARVO_UPDATE_GOLDEN=1 demo.sh …  record the goldens anew; look at the frames it
#                                    leaves in BUILD/golden-frames before committing
set -u
tool=$1
build=$2
data=$3
. "$(dirname "$0")/check.sh"

# Each play gets a fresh copy of the packages: the demo saves into demo_save beside its
# package, and no play may find another's saves. Paths in the output stay relative.
mkdir "$work/frames"
play() {
    local name=$1 package=$2 until=$3
    shift 3
    rm -rf "$work/play" && mkdir "$work/play"
    cp "$build/$package" "$build"/demo_* "$work/play/"
    (cd "$work/play" && "$tool" replay --library "$build/narvort5.nvl" --trace --vars --media \
        --script "$data/$name.script" --until "$until" "$@" "$package") >"$work/$name.out" 2>&1
    echo "status $?" >>"$work/$name.out"
    mv "$work/play"/*.png "$work/frames/"
    if [ "${NARVO_UPDATE_GOLDEN:-}" = 1 ]; then
        cp "$work/$name.out" "$data/$name.golden"
    else
        diff -u "$data/$name.golden" "$work/$name.out" >"$work/$name.diff" ||
            check "$name replay ($(head -c 4000 "$work/$name.diff"))" same differs
    fi
}

# The story from the title through the three places, the lantern, the hill, the dawn and
# the credits, back to the title. Frames: the map, the harbour's pan half-way, the hill's
# transition, the credits.
play story narvo.nvp 110000 --shot 19000:story-19000.png --shot 62000:story-62000.png \
    --shot 73600:story-73600.png --shot 100000:story-100000.png
# The menus: a time-out at the well, a save, a load from the title, every setting, and
# the end of the work from the title. Frames: the timed choice's gauge, the save screen.
play menus narvo.nvp 80000 --shot 31000:menus-31000.png --shot 47000:menus-47000.png
# The debug work, driven through its debug window.
play debug debug.nvp 30000 --shot 3600:debug-3600.png

digests=$(cd "$work/frames" && sha256sum -- *.png)
if [ "${NARVO_UPDATE_GOLDEN:-}" = 1 ]; then
    printf '%s\n' "$digests" >"$data/frames.sha256"
    rm -rf "$build/golden-frames" && cp -r "$work/frames" "$build/golden-frames"
else
    check "frames (kept in $build/failed-frames)" "$(cat "$data/frames.sha256")" "$digests"
    [ $fail = 0 ] || { rm -rf "$build/failed-frames" && cp -r "$work/frames" "$build/failed-frames"; }
fi
exit $fail
