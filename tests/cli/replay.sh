#!/usr/bin/env bash
# narvo-tool replay from the command line: a plain scenario and a package, the output
# lines, scripted answers and the exit statuses.
set -u
tool=$1
build=$2
. "$(dirname "$0")/check.sh"
# The demo saves into its data directory beside the package: each run gets a copy of its
# own, so that no run finds the saves and settings of another.
mkdir "$work/demo"
cp "$build/narvo.nvp" "$build"/demo_* "$work/demo/"
demo="$work/demo/narvo.nvp"

# The demo package: the first and last lines of a run stopped by --until while the title
# waits for its choice.
out=$("$tool" replay --trace --vars --until 1000 "$demo")
check "package status" 3 $?
check "package head" "cmd 200 _system/_init 0 @Return" "$(printf '%s\n' "$out" | head -n 1)"
check "package tail" "string music=title
string cont=
string cleared=
string from=title
end until 1000" "$(printf '%s\n' "$out" | tail -n 5)"

# The demo's messages as they are put in place, the screen's lists at a scripted moment
# (the text layer hidden while the picture fades in) and at the end; the name box is
# answered by its default.
printf '500 click 300 306 # はじめから\n1500 dump # while the picture fades in\n' >"$work/dump.txt"
out=$("$tool" replay --messages --screen --script "$work/dump.txt" --until 2600 "$demo")
check "screen status" 3 $?
layers="layer slot3=非表示
layer slot2=非表示
layer slot1=非表示
layer panel=非表示
layer msgbox=msgbox.png
layer boat=非表示
layer glow=非表示
layer 背景レイヤー=hills.png
layer ="
check "screen output" "message 200 テキストレイヤー: <*36><clWhite>星あかりの丘#<*14><0xF0C8D8>Narvo のデモ作品#<*12><clSilver>2006年4月1日（土）
process Stack.BookName=story
process Stack.PageName=prologue
process Stack.CommandIndex=3
process @StackBorder
layer テキストレイヤー=非表示
$layers
dump end
message 1800 テキストレイヤー: この物語の<+04>主人公<-04>の名前を決めてください。
dialog input ok/cancel: 主人公の名前を入れてください。
answer ok ハル
message 1800 テキストレイヤー: <SLOW>夕暮れの丘を、<W05>列車がゆっくりと下っていく。<NORMAL>#窓の向こうに、小さな港町が見えてきた。<KEY>#膝の上には、祖母からの古い手紙。<KEY>
process Stack.BookName=story
process Stack.PageName=prologue
process Stack.CommandIndex=15
process @StackBorder
layer テキストレイヤー=非表示
$layers
end until 2600" "$out"

# The reader takes part: the cursor becomes the hand over a choice and the default beside
# it, and a click on the second choice plays on its page. (The demo's golden replays
# follow every branch further.)
printf '1000 move 300 306 # over the first choice\n1100 move 100 100\n1200 click 300 328 # 設定\n' >"$work/walk.txt"
out=$("$tool" replay --trace --script "$work/walk.txt" --until 2000 "$demo")
check "choice status" 3 $?
check "choice lines" "cmd 200 menu/title 18 @Select
cursor 1000 hand
cursor 1100 default
cursor 1200 hand
cmd 1200 menu/settings 0 @Call" "$(printf '%s\n' "$out" | grep -A4 '@Select$')"

# A plain scenario whose header is wrong, answered by a script at 100 ms; the main timer
# starts after the box, so the division fails at 300 ms and the next tick ends the page.
printf '///\r\n<Head="Narvo">\r\nFileType=NV4\r\nStartBook=b\r\nStartPage=p\r\n<Head End>\r\n<Book="b">\r\n<Page="p">\r\nValueCtrl.ValueVar=%%x%%\r\nValueCtrl.LeftValue=1\r\nValueCtrl.RightValue=0\r\nValueCtrl.Calc=Div\r\n@ValueCtrl\r\n<Page End>\r\n<Book End>\r\n' >"$work/plain.nvf"
printf '# answer the header question\n100 answer ignore\n' >"$work/script.txt"
out=$("$tool" replay --library /nonexistent --script "$work/script.txt" --vars "$work/plain.nvf")
check "plain status" 0 $?
check "plain output" 'dialog error abort/ignore: ファイルタイプが違います\nこのファイルは正常に読み込めないかもしれません
answer ignore
dialog error ok: ナルボライブラリが開けません\nCan'"'"'t open - "narvort5.nvl"
answer ok
dialog plain ok: debug: error report:\n ０で除算しました
answer ok
end finished 500' "$out"

# Shots are pictures of the window as the reader would see it.
"$tool" replay --until 500 --shot "300:$work/at300.png" --final-shot "$work/final.png" "$demo" >/dev/null
check "shot status" 3 $?
for shot in at300 final; do
    check "$shot is a PNG" "89504e47" "$(head -c 4 "$work/$shot.png" 2>/dev/null | od -An -tx1 | tr -d ' \n')"
done

# Without a script the first button answers: Abort, so the work is not opened.
"$tool" replay "$work/plain.nvf" >/dev/null 2>&1
check "abort status" 1 $?
"$tool" replay "$work/missing.nvp" >/dev/null 2>&1
check "missing status" 1 $?
"$tool" replay --until >/dev/null 2>&1
check "usage status" 2 $?

exit $fail
