#!/usr/bin/env bash
# Makes the media test files from one recording nobody here wrote: "complete.oga" of
# Debian's sound-theme-freedesktop (CC-BY-3.0, see SOURCE.md), once, by hand. Needs
# sox (with libsox-fmt-all), lame, opus-tools and python3; the build never runs this.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source=${1:-/usr/share/sounds/freedesktop/stereo/complete.oga}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

cp "$source" "$here/complete.ogg"
sox "$source" -r 22050 -c 1 -b 16 "$here/complete.wav"
sox "$source" -r 22050 -c 1 "$here/complete.flac"
lame --quiet -m m -b 32 "$here/complete.wav" "$here/complete.mp3"
opusenc --quiet --bitrate 24 "$here/complete.wav" "$here/complete.opus"
# The module's sample: 8-bit mono at the rate a tracker plays middle C (C-2) at.
sox "$source" -r 8363 -c 1 -b 8 "$tmp/sample.wav"
python3 "$here/make_modules.py" "$tmp/sample.wav" "$here/complete.mod" "$here/notes.mid"
# Damaged files: an Ogg cut after its headers, and text that claims to be a sound.
head -c 4000 "$source" >"$here/truncated.ogg"
printf 'not a sound at all\n' >"$here/garbage.wav"
