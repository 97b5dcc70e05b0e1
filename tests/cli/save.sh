#!/usr/bin/env bash
# Saving and loading in a replay, and narvo-tool save show: a work saves, changes its
# variables and hides its picture, loads, and ends with the saved state; the tool shows
# the save it wrote and refuses what is not a save.
set -u
tool=$1
. "$(dirname "$0")/check.sh"

# A picture for the background layer (a 2 by 2 BMP).
printf 'BM\x46\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\x02\0\0\0\x02\0\0\0\x01\0\x18\0\0\0\0\0\x10\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\xff\0\0\0\xff\0\0\0\0\0\xff\0\xff\xff\xff\0\0' >"$work/pic.bmp"

# The value "loaded" is kept in the settings, which a load does not bring back: after
# the load, play goes on after the save's call, sees it and ends.
{
    printf '///\r\n<Head="Narvo">\r\nFileType=NV5\r\nStartBook=b\r\nStartPage=p\r\nBuildID=7\r\n<Head End>\r\n<Book="b">\r\n<Page="p">\r\n'
    printf 'ValueCtrl.ValueVar=%%a%%\r\nValueCtrl.LeftValue=1\r\n@ValueCtrl\r\n'
    printf 'StringCtrl.StringVar=$s$\r\nStringCtrl.Text=before\r\n@StringCtrl\r\n'
    printf 'GraphicDraw.FileName=pic.bmp\r\n@GraphicDraw\r\n'
    printf 'Call.BookName=b\r\nCall.PageName=save\r\n@Call\r\n'
    printf 'SaveCtrl.Command=LoadValue\r\nSaveCtrl.Key=loaded\r\nSaveCtrl.Variable=%%loaded%%\r\n@SaveCtrl\r\n'
    printf 'if.Variable1=%%loaded%%\r\nif.Compare=Equal\r\nif.Variable2=1\r\n@if\r\nMove.BookName=b\r\nMove.PageName=end\r\n@Move\r\n@endif\r\n'
    printf 'ValueCtrl.ValueVar=%%a%%\r\nValueCtrl.LeftValue=2\r\n@ValueCtrl\r\n'
    printf 'StringCtrl.StringVar=$s$\r\nStringCtrl.Text=after\r\n@StringCtrl\r\n'
    printf 'Layer.Name=\x94\x77\x8c\x69\x83\x8c\x83\x43\x83\x84\x81\x5b\r\nLayer.Visible.Change=1\r\nLayer.Visible.Show=0\r\n@LayerCtrl\r\n'
    printf 'SaveCtrl.Command=SaveValue\r\nSaveCtrl.Key=loaded\r\nSaveCtrl.Value=1\r\n@SaveCtrl\r\n'
    printf 'Call.BookName=b\r\nCall.PageName=load\r\n@Call\r\n<Page End>\r\n'
    printf '<Page="save">\r\nSaveCtrl.Command=AutoSave\r\nSaveCtrl.FileName=slot1.sav\r\n@SaveCtrl\r\n@Return\r\n<Page End>\r\n'
    printf '<Page="load">\r\nSaveCtrl.Command=AutoLoad\r\nSaveCtrl.FileName=SLOT1.SAV\r\n@SaveCtrl\r\n@Return\r\n<Page End>\r\n'
    printf '<Page="end">\r\n@rem\r\n<Page End>\r\n<Book End>\r\n'
} >"$work/story.nvf"

out=$("$tool" replay --answer yes --screen --vars "$work/story.nvf" 2>&1)
check "replay status" 0 $?
check "replay output" "dialog warning yes/no: セーブファイルの保存のため\n\"$work/story/\" フォルダを作成します。\nよろしいですか？
answer yes
process Stack.BookName=b
process Stack.PageName=end
process Stack.CommandIndex=1
process @StackBorder
layer テキストレイヤー=非表示
layer 背景レイヤー=pic.bmp
layer =
value a=1
value loaded=1
string s=before
end finished 200" "$out"

out=$("$tool" save show "$work/story/slot1.sav" --thumbnail "$work/thumb.png" | grep -v SaveDate)
check "show status" 0 "${PIPESTATUS[0]}"
check "show output" "entry _smallimage.bmp 14454
entry stack.info 72
entry layer.info 633
entry dynamiclayer.info 0
entry valuevar.info 5
entry stringvar.info 10
entry savefile.info 190
info Music.FileName=
info Music.Playing=0
info Music.Loop=0
info Music.Volume=100
info Sound.Volume=100
info SaveSystem.Version=1
info SaveSystem.NarvoID=
info SaveSystem.BuildID=7
position b p 4" "$out"
check "thumbnail is a PNG" "89504e47" "$(head -c 4 "$work/thumb.png" 2>/dev/null | od -An -tx1 | tr -d ' \n')"

# What is not a save is refused.
"$tool" save show "$work/story.nvf" >/dev/null 2>"$work/err.txt"
check "not a save status" 1 $?
check "not a save message" "narvo-tool save: $work/story.nvf is not a save file: it does not begin with \"NV5SAVE\"" "$(cat "$work/err.txt")"
head -c 3000 "$work/story/slot1.sav" >"$work/cut.sav"
"$tool" save show "$work/cut.sav" >/dev/null 2>&1
check "cut save status" 1 $?
"$tool" save show >/dev/null 2>&1
check "usage status" 2 $?
exit $fail
