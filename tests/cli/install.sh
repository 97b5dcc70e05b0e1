#!/usr/bin/env bash
# `cmake --install` to a scratch prefix: the programs land together with what they look
# for beside their own file, the links in bin/ lead to them, and the desktop files are in
# place. The installed tool plays the installed demo with the installed runtime library.
set -u
build=$1
. "$(dirname "$0")/check.sh"

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null 2>&1
check "install status" 0 $?
for file in lib/narvo/narvo lib/narvo/narvo-tool lib/narvo/narvort5.nvl lib/narvo/jpeg.spi \
    lib/narvo/narvo.nvp lib/narvo/debug.nvp share/applications/narvo.desktop share/mime/packages/narvo.xml \
    share/icons/hicolor/48x48/apps/narvo.png share/icons/hicolor/256x256/apps/narvo.png; do
    [ -f "$prefix/$file" ] || check "installed $file" present missing
done
check "narvo link" "../lib/narvo/narvo" "$(readlink "$prefix/bin/narvo")"
out=$(cd "$work" && "$prefix/bin/narvo-tool" replay --trace --until 300 "$prefix/lib/narvo/narvo.nvp" | head -n 1)
check "installed replay" "cmd 200 _system/_init 0 @Return" "$out"

exit $fail
