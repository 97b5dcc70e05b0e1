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

# The demo package: the last lines of a run stopped by --until in the middle of the
# picture's transition.
out=$("$tool" replay --trace --vars --until 1000 "$demo")
check "package status" 3 $?
check "package tail" "cmd 200 demo/start 6 @Move
cmd 200 demo/show 0 @GraphicDraw
value count=10
string greeting=ようこそ 10
end until 1000" "$(printf '%s\n' "$out" | tail -n 5)"
check "package head" "cmd 200 _system/_init 0 @Return" "$(printf '%s\n' "$out" | head -n 1)"

# The demo's message as it is put in place, the screen's lists at a scripted moment (the
# text layer hidden while its message is revealed) and at the end, where the demo shows
# its save screen after saving the message's moment.
printf '1500 dump # while the message is revealed\n' >"$work/dump.txt"
out=$("$tool" replay --messages --screen --script "$work/dump.txt" --until 7000 "$demo")
check "screen status" 3 $?
check "screen output" "message 1400 テキストレイヤー: <+04>ようこそ 10<N>#<clNavy>Narvo<clBlack> のデモへようこそ。#文字は一つずつ<FAST>速く<NORMAL>、<SLOW>ゆっくり<NORMAL>、#<B>太く<N>、<clMaroon>色を変えて<clBlack>現れます。<W10>#絵は<clGreen>フェード<clBlack>で現れました。
process Stack.BookName=demo
process Stack.PageName=show
process Stack.CommandIndex=2
process @StackBorder
layer テキストレイヤー=非表示
layer slot3=非表示
layer slot2=非表示
layer slot1=非表示
layer panel=非表示
layer 背景レイヤー=hills.png
layer =
dump end
dialog warning yes/no: セーブファイルの保存のため\n\"$work/demo/demo_save/\" フォルダを作成します。\nよろしいですか？
answer yes
message 6341 テキストレイヤー: <+04>セーブ画面<N>#<*12>１　2006/04/01 12:00:06#２　（空き）#３　（空き）#<W20><clNavy>スロット１をロードします……<clBlack><W15>
process Stack.BookName=demo
process Stack.PageName=savescreen
process Stack.CommandIndex=5
process @StackBorder
layer テキストレイヤー=非表示
layer slot3=非表示
layer slot2=非表示
layer slot1=_smallimage.bmp
layer panel=savepanel.png
layer 背景レイヤー=hills.png
layer =
end until 7000" "$out"

# The reader takes part: the cursor becomes the hand over a choice and the default beside
# it, a click on the second choice plays on its page, and on the other branch a click on
# the sun's clickable area leads on.
# The choices come once the save screen has loaded the saved moment back.
printf '13600 move 60 228 # over the second choice\n13700 move 400 228\n13800 click 60 228\n' >"$work/walk.txt"
out=$("$tool" replay --trace --script "$work/walk.txt" --until 16000 "$demo")
check "choice status" 3 $?
check "choice lines" "cmd 12962 demo/show 5 @Select
cursor 13600 hand
cursor 13700 default
cursor 13800 hand
cmd 13800 demo/walk 0 @MessageDraw" "$(printf '%s\n' "$out" | grep -A4 '@Select$')"
printf '13600 click 60 205 # the first choice\n16100 click 300 200 # not the sun\n16700 click 500 300\n' >"$work/sun.txt"
out=$("$tool" replay --trace --script "$work/sun.txt" --until 18000 "$demo")
check "sun lines" "cmd 13600 demo/sun 0 @MessageDraw
cmd 15041 demo/sun 1 @DynamicLayer
cmd 15041 demo/sun 2 @Wait
cmd 16800 demo/glow 0 @Sound" "$(printf '%s\n' "$out" | grep -E 'demo/(sun|glow)' | head -n 4)"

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
