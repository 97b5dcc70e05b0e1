#!/usr/bin/env bash
# narvo-tool lint from the command line: every kind of finding on a scenario written to
# hold them, a package whose files are misplaced, the demo linting clean, and the exit
# statuses.
set -u
tool=$1
build=$2
data=$3 # tests/data/lint
. "$(dirname "$0")/check.sh"

cp "$data/faults.nvf" "$work/faults.nvf"
out=$(cd "$work" && "$tool" lint --library "$build/narvort5.nvl" faults.nvf)
check "faults status" 1 $?
check "faults output" 'faults.nvf:6: warning: picture "missing_opening.png" is neither in the work'"'"'s folders nor in the runtime library
faults.nvf:9: warning: layer 2 of LayerCount 3 has no Layer.2.LayerName: it is called "noname"
faults.nvf:11: warning: Layer.5.LayerName is beyond LayerCount 3: the player has no such layer
faults.nvf:16: warning: "Move.PageNmae" is not read by @Move; did you mean Move.PageName?
faults.nvf:17: error: @Move to page "" of book "main", which does not exist
faults.nvf:20: error: @Call to page "nxet" of book "main", which does not exist; did you mean "next"?
faults.nvf:21: error: blanks around "@rem": the player runs it as an unknown command
faults.nvf:22: error: unknown command "@Wiat"; did you mean @Wait?
faults.nvf:24: error: @if without a matching @endif on its page
faults.nvf:25: warning: "StringCtrl.StringVar" "name" does not name a string variable ("$name$"): nothing is stored
faults.nvf:26: warning: odd number of "%" in "StringCtrl.Text": the reader sees the player'"'"'s parse error instead of the text
faults.nvf:26: warning: variable $who$ is read but never set anywhere (it reads as the empty text)
faults.nvf:30: warning: unknown System.Command "FullScren": the player shows a debug box and does nothing; did you mean FullScreen?
faults.nvf:32: warning: picture "nothere.png" is neither in the work'"'"'s folders nor in the runtime library
faults.nvf:33: warning: unknown transition "fadein": no transition runs; did you mean Fadein?
faults.nvf:35: warning: media file "song.ogg" is neither in the data folder nor beside the work
faults.nvf:41: warning: "ValueCtrl.LeftValue" is given twice; the player reads the first
faults.nvf:43: error: @endif without an @if before it on its page
faults.nvf:46: warning: page "next" of book "main" is defined again; the player uses the one of line 38
faults.nvf:51: error: page "open" is never closed: the player does not see it' "$out"

# A package: pictures are looked for inside it, media in the data folder or beside it.
printf '///\r\n<Head="Narvo">\r\nFileType=NV5\r\nStartBook=b\r\nStartPage=p\r\n<Head End>\r\n<Book="b">\r\n<Page="p">\r\nGraphicDraw.FileName=Inside.PNG\r\n@GraphicDraw\r\nGraphicDraw.FileName=beside.png\r\n@GraphicDraw\r\nGraphicDraw.FileName=_keywait_char.png\r\n@GraphicDraw\r\nMusic.FileName=packed.ogg\r\n@Music\r\nSound.FileName=beside.wav\r\n@Sound\r\n<Page End>\r\n<Book End>\r\n' >"$work/narvo.nvf"
: >"$work/inside.png"
: >"$work/packed.ogg"
: >"$work/beside.png" && : >"$work/beside.wav"
"$tool" pack create "$work/game.nvp" --store "$work/narvo.nvf" "$work/inside.png" "$work/packed.ogg" >/dev/null
rm "$work/inside.png" "$work/packed.ogg"
out=$("$tool" lint --library "$build/narvort5.nvl" "$work/game.nvp")
check "package status" 0 $?
check "package output" "$work/game.nvp:11: warning: picture \"beside.png\" is on disk but not in the package, where the player looks for it
$work/game.nvp:15: warning: media file \"packed.ogg\" is in the package but is not unpacked (mark it for extraction and set AutoExtract=1), so the player does not find it" "$out"

# The command limit: 500 commands with nothing after them play; one more line of any kind
# makes the player run none of the page.
page() { # page COMMANDS EXTRA-LINE
    printf '///\n<Head="Narvo">\nFileType=NV5\nStartBook=b\nStartPage=p\n<Head End>\n<Book="b">\n<Page="p">\n'
    for _ in $(seq "$1"); do printf '@rem\n'; done
    printf '%s<Page End>\n<Book End>\n' "$2"
}
page 500 "" >"$work/full.nvf"
out=$("$tool" lint --library /nonexistent "$work/full.nvf")
check "500 commands status" 0 $?
page 500 "Wait.Time=1"$'\n' >"$work/over.nvf"
out=$("$tool" lint --library /nonexistent "$work/over.nvf")
check "over the limit status" 1 $?
check "over the limit output" "$work/over.nvf:509: error: page \"p\" has more than 500 commands, or lines after its 500th: the player runs none of it" "$out"

# The bundled works lint clean.
for package in narvo.nvp debug.nvp; do
    out=$("$tool" lint "$build/$package")
    check "$package status" 0 $?
    check "$package output" "" "$out"
done

"$tool" lint >/dev/null 2>&1
check "usage status" 2 $?
printf 'not a work\n' >"$work/text.txt"
"$tool" lint "$work/text.txt" >/dev/null 2>&1
check "not a work status" 1 $?

exit $fail
