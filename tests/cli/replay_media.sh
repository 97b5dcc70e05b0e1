#!/usr/bin/env bash
# narvo-tool replay --media on a work with looping music and all three sound modes, played
# with real files: the engine's calls and the ends of files at their virtual times.
set -u
tool=$1
media=$2 # tests/data/media
. "$(dirname "$0")/check.sh"
cp "$media/complete.ogg" "$media/complete.wav" "$work/"

# The music (1,089 ms) plays three times; a normal sound is cut off by a protected one,
# which holds the waited-for sound until it has ended, and that one holds the step. A
# missing file is skipped without a line.
printf '%s\r\n' '///' '<Head="Narvo">' 'FileType=NV5' 'StartBook=b' 'StartPage=p' '<Head End>' \
    '<Book="b">' '<Page="p">' \
    'Music.FileName=complete.ogg' 'Music.Loop=3' '@Music' \
    'Sound.FileName=complete.wav' 'Sound.Protect=0' '@Sound' \
    'Sound.FileName=COMPLETE.WAV' '@Sound' \
    'Sound.FileName=complete.wav' 'Sound.Wait=1' '@Sound' \
    'Sound.FileName=missing.wav' '@Sound' \
    'ValueCtrl.ValueVar=%x%' 'ValueCtrl.LeftValue=1' '@ValueCtrl' \
    'Move.BookName=b' 'Move.PageName=idle' '@Move' \
    '<Page End>' '<Page="idle">' '@Effect' 'Move.BookName=b' 'Move.PageName=idle' '@Move' \
    '<Page End>' '<Book End>' >"$work/work.nvf"

"$tool" replay --media --library /nonexistent --until 6000 "$work/work.nvf" >"$work/out.txt"
check "media status" 3 $?
out=$(grep -v '^dialog\|^answer' "$work/out.txt")
check "media lines" "media 200 music open complete.ogg ok
media 200 music volume 0
media 200 music run
media 200 sound open complete.wav ok
media 200 sound volume 0
media 200 sound run
media 200 sound stop
media 200 sound open complete.wav ok
media 200 sound volume 0
media 200 sound run
media 1289 music end
media 1289 sound end
media 1300 sound stop
media 1300 sound open complete.wav ok
media 1300 sound volume 0
media 1300 sound run
media 2389 sound end
media 2400 sound stop
media 2400 music rewind
media 2400 music run
media 3489 music end
media 3600 music rewind
media 3600 music run
media 4689 music end
media 4800 music stop
end until 6000" "$out"

exit $fail
