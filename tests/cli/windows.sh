#!/usr/bin/env bash
# The player's windows from the command line: narvo --help, narvo where no window can
# open, and narvo-tool replay with a debug window pressed by script lines and a display
# that refuses full screen.
set -u
player=$1
tool=$2
. "$(dirname "$0")/check.sh"

# --help: the options and the work played without one, on standard output.
out=$("$player" --help)
check "help status" 0 $?
for option in --text-hook --display-mode-switch --help; do
    case "$out" in *"$option"*) ;; *) check "help lists $option" "listed" "missing" ;; esac
done
case "$out" in *"$(dirname "$player")/narvo.nvp"*) ;; *) check "help names the default work" "named" "$out" ;; esac

# No display: one line on stderr, a failure status, and at once.
start=$(date +%s%N)
err=$(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$player" 2>&1 >/dev/null)
status=$?
elapsed=$((($(date +%s%N) - start) / 1000000))
check "no display status" 1 $status
check "no display message" "narvo: cannot open a window: no display to show it on (neither DISPLAY nor WAYLAND_DISPLAY is set; SDL_VIDEODRIVER chooses another video driver)" "$err"
[ $elapsed -lt 1000 ] || check "no display within a second" "<1000 ms" "$elapsed ms"

# A work in debug mode, paused from the start, stepped once, looked at on the Variables
# tab, then let go; full screen is refused by the display.
printf '///\r\n<Head="Narvo">\r\nFileType=NV5\r\nDebugMode=1\r\nStartBook=b\r\nStartPage=p\r\n<Head End>\r\n<Book="b">\r\n<Page="p">\r\nValueCtrl.ValueVar=%%a%%\r\nValueCtrl.LeftValue=1\r\n@ValueCtrl\r\nSystem.Command=FullScreen\r\n@System\r\n<Page End>\r\n<Book End>\r\n' >"$work/debug.nvf"
printf '0 debug pause\n1000 debug step\n1500 debug tab 2\n1600 dump\n2000 debug play\n' >"$work/script.txt"
out=$("$tool" replay --library /nonexistent --answer ok --trace --vars --refuse-full-screen \
    --script "$work/script.txt" "$work/debug.nvf" 2>&1)
check "debug status" 0 $?
check "debug output" 'dialog error ok: ナルボライブラリが開けません\nCan'"'"'t open - "narvort5.nvl"
answer ok
cmd 1000 b/p 0 @ValueCtrl
debug pause 2 -1
process Stack.BookName=b
process Stack.PageName=p
process Stack.CommandIndex=1
process @StackBorder
layer テキストレイヤー=非表示
layer 背景レイヤー=非表示
layer =
value a=1
dump end
cmd 2000 b/p 1 @System
value a=1
end finished 2000' "$out"

exit $fail
