// Index of this file
// [SECTION] Creation and paths
// [SECTION] Save files: writing
// [SECTION] Save files: reading
// [SECTION] Value files
// [SECTION] The system settings file

#include "save/savesys.h"

#include "audio/mus_ctrl.h"
#include "data/ca_ctrl.h"
#include "graphics/las_scale.h"
#include "graphics/scrnctrl.h"
#include "graphics/scrnctrl_save.h"
#include "platform/bitmap.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "save/save_entry.h"

#include <cstdio>
#include <sys/stat.h>

namespace narvo {

// -----------------------------------------------------------------------------------------
// [SECTION] Creation and paths
// -----------------------------------------------------------------------------------------

TSaveSystem::TSaveSystem(TNarvoAccessControl& AccessControl, TScreenControl& ScreenControl,
                         TMusicCtrl& MusicCtrl, TPlatform& Platform)
    : FAccessControl(AccessControl), FScreenControl(ScreenControl), FMusicCtrl(MusicCtrl),
      Platform_(Platform) {
    pkg_writer_init(FWriter);
    FWriter.Atomic = true;
}

// A value file still being written when the player goes is not lost.
TSaveSystem::~TSaveSystem() {
    FinishValueFile();
}

void TSaveSystem::UpdateFolder() {
    const std::string& Data = FAccessControl.DataDirectory;
    if (Data == FolderSource_) return;
    FolderSource_ = Data;
    Folder_.SetDataDirectory(Data, ChangeFileExt(ExtractFileName(FAccessControl.PackagePath), ""));
}

std::optional<std::string> TSaveSystem::DataFilePath(std::string_view SjisName) {
    if (!IsSafeRelativeName(SjisName)) {
        std::fprintf(stderr, "narvo: the save file name \"%s\" leaves the data folder; refused\n",
                     SjisToUtf8Line(SjisName).c_str());
        return std::nullopt;
    }
    const std::string& Data = FAccessControl.DataDirectory;
    if (std::optional<std::string> Found = ResolveWorkPath(Data, SjisName)) return Found;
    return Data + WorkNameToRelativePath(SjisName);
}

bool TSaveSystem::PrepareFolder(const std::string& Dir, bool Ask) {
    if (Dir.empty() || DirectoryExists(Dir)) return true;
    IDialogs& Dialogs = Platform_.Dialogs();
    if (Ask) {
        std::string Question = NARVO_SJIS("セーブファイルの保存のため") + "\r\n\"" +
                               Utf8ToSjis(Dir) + "\"" + NARVO_SJIS(" フォルダを作成します。") +
                               "\r\n" + NARVO_SJIS("よろしいですか？");
        if (Dialogs.MessageBox(TDialogKind::Warning, TDialogButtons::YesNo, Question) !=
            TDialogResult::Yes)
            return false;
    }
    if (TResult Made = ForceDirectories(Dir); !Made) {
        if (Ask)
            Dialogs.MessageBox(TDialogKind::Error, TDialogButtons::Ok,
                               NARVO_SJIS("フォルダの作成に失敗しました"));
        else
            std::fprintf(stderr, "narvo: %s\n", Made.Message().c_str());
        return false;
    }
    return true;
}

std::string TSaveSystem::SaveDateText(const TLocalTime& T) {
    char Text[64];
    int N = std::snprintf(Text, sizeof Text, "%04d/%02d/%02d", T.Year, T.Month, T.Day);
    if (T.Hour || T.Minute || T.Second || T.Millisecond)
        std::snprintf(Text + N, sizeof Text - size_t(N), " %d:%02d:%02d", T.Hour, T.Minute,
                      T.Second);
    return Text;
}

// -----------------------------------------------------------------------------------------
// [SECTION] Save files: writing
// -----------------------------------------------------------------------------------------

bool TSaveSystem::SaveGame(const std::string& Path) {
    UpdateFolder();
    std::string Target = Folder_.ForWriting(Path);
    // The data directory's folders are the work's: the reader is asked before one is
    // made there. The reader's own folder is the player's to make.
    if (!PrepareFolder(ExtractFileDir(Target), Target == Path)) return false;

    TNarvoFile& Scenario = FAccessControl.NarvoFile;
    bool Legacy = Scenario.ReadBool("Narvo", "LegacyMode", false);
    PkgWriter Writer;
    pkg_writer_init(Writer);
    pkg_writer_magic(Writer, SaveMagic);
    // Everything goes to a temporary file that replaces the old save only once it is
    // whole and on the disk.
    Writer.Atomic = true;
    if (!pkg_create(Writer, Target)) return false;

    SaveSmallImage(Writer);
    FAccessControl.Process.SaveStack(Writer);
    if (!FScreenControl.SaveInfo(Writer, Legacy))
        Platform_.Dialogs().MessageBox(TDialogKind::Plain, TDialogButtons::Ok,
                                       "debug error : FScreenControl->SaveInfo()");
    FMusicCtrl.SaveInfo(FSaveInfo);
    FAccessControl.Variables.SaveInfo(Writer);
    WriteListInteger(FSaveInfo, "SaveSystem.Version", 1);
    WriteListString(FSaveInfo, "SaveSystem.NarvoID", Scenario.ReadString("Narvo", "NarvoID", ""));
    WriteListString(FSaveInfo, "SaveSystem.BuildID", Scenario.ReadString("Narvo", "BuildID", ""));
    WriteListString(FSaveInfo, "Supplement.SaveDate", SaveDateText(Platform_.Clock().Now()));
    pkg_write_strings(Writer, FSaveInfo, InfoEntry);
    // Any write that failed on the way fails the whole save here, and the old file stays.
    if (pkg_finish(Writer)) return true;
    std::fprintf(stderr, "narvo: the save %s could not be written; the previous one is kept\n",
                 Target.c_str());
    return false;
}

bool TSaveSystem::SaveSmallImage(PkgWriter& Writer) {
    TNarvoWindow* Window = FScreenControl.GetWindow(0);
    if (!Window || !Window->Screen) return false;
    const TLasScreen& Screen = *Window->Screen;
    // The picture without the top layer: in window 0 that is the message text, so the
    // thumbnail shows the scene. Dynamic items are left out as well.
    // The screen-sized surface is kept from one save to the next: making it anew would
    // cost more than the composing.
    int W = Screen.LayersGraphic.Width(), H = Screen.LayersGraphic.Height();
    if (!Thumbnail_) Thumbnail_ = std::make_unique<TLasGraphic>();
    if (Thumbnail_->Width() != W || Thumbnail_->Height() != H) Thumbnail_->SetSize(W, H);
    int Count = Screen.LayerCount();
    Screen.ComposeUpTo(*Screen.LayerAt(Count < 2 ? 0 : Count - 2), *Thumbnail_, clWhite);
    TPicture Small(SmallImageWidth, SmallImageHeight, 0x00FFFFFF);
    AreaAverageScale(*Thumbnail_->ColourPlane, Small);
    return pkg_write_stream(Writer, EncodeBmp(Small), SmallImageEntry);
}

// -----------------------------------------------------------------------------------------
// [SECTION] Save files: reading
// -----------------------------------------------------------------------------------------

TResult ReadSaveBody(PkgReader& Reader, bool WithBackground, TSaveFileContents& Out) {
    if (TResult Read = ReadSaveStrings(Reader, TNarvoProcessStack::EntryName, Out.Stack); !Read)
        return Read;
    // The top frame is where play goes on; a stack without one cannot be played.
    TNarvoProcessStack Probe;
    Probe.SetLines(Out.Stack);
    if (!Probe.Pop())
        return TResult::Failure(TErrorCode::Damaged, "the call stack holds no position");
    if (TResult Read = ReadScreenSaveInfo(Reader, WithBackground, Out.Screen); !Read) return Read;
    if (TResult Read =
            ReadSaveEntry(Reader, TVariableCtrl::ValueEntryName, MaxSaveTextEntry, Out.Values);
        !Read)
        return Read;
    return ReadSaveEntry(Reader, TVariableCtrl::StringEntryName, MaxSaveTextEntry, Out.Texts);
}

bool TSaveSystem::LoadGame(const std::string& Path) {
    UpdateFolder();
    std::string Source = Folder_.ForReading(Path);
    bool Legacy = FAccessControl.NarvoFile.ReadBool("Narvo", "LegacyMode", false);
    if (!FileExists(Source) || !pkg_has_magic(Source, SaveMagic)) return false;
    auto Refuse = [&Source](const std::string& Why) {
        std::fprintf(stderr, "narvo: the save %s is damaged (%s); nothing was loaded\n",
                     Source.c_str(), Why.c_str());
        return false;
    };
    PkgReader Reader;
    if (!pkg_open(Source, Reader)) return Refuse("its container does not open");
    TSaveFileContents Contents;
    if (TResult Info = ReadSaveStrings(Reader, InfoEntry, Contents.Info); !Info)
        return Info.Code() == TErrorCode::NotFound ? false : Refuse(Info.Message());
    // A save of a newer player is left alone, without a word.
    if (ReadListInteger(Contents.Info, "SaveSystem.Version", 1) > 1) return false;
    if (TResult Read = ReadSaveBody(Reader, Legacy, Contents); !Read) return Refuse(Read.Message());
    pkg_close(Reader);

    std::string Build = FAccessControl.NarvoFile.ReadString("Narvo", "BuildID", "");
    if (ReadListString(Contents.Info, "SaveSystem.BuildID", "") != Build &&
        Platform_.Dialogs().MessageBox(
            TDialogKind::Warning, TDialogButtons::AbortIgnore,
            NARVO_SJIS("互換性のないセーブファイルを読み込むコマンドが実行されました。\n"
                       "このセーブファイルを読み込むと異常動作する場合があります。\n\n"
                       "意図的にこの操作を行ったのなら継続すべきか判断してください。\n"
                       "そうでなければ、読み込みを中止してください。")) == TDialogResult::Abort)
        return false;
    ApplySave(Contents);
    return true;
}

namespace {

TLasLayer* LayerNamed(TScreenControl& Screen, std::string_view Name) {
    TNarvoWindow* Window = Screen.GetWindow(0);
    if (!Window || !Window->Screen) return nullptr;
    for (TLasLayer* Layer = Window->Screen->BaseLayer->Next; Layer; Layer = Layer->Next)
        if (Layer->LayerName == Name) return Layer;
    return nullptr;
}

} // namespace

void TSaveSystem::ApplySave(const TSaveFileContents& Contents) {
    TNarvoAccessControl& Access = FAccessControl;
    TNarvoProcessStack& Stack = Access.Stack;
    Stack.SetLines(Contents.Stack);
    Stack.Pop();
    Access.Process.LoadFromFrame();
    // The message being revealed when the save was made; the call below resets the
    // process, which keeps it in the frame it pushes.
    std::string Revealing = Access.Process.MessageEffectLayerName;
    Access.CommandCtrl.SetBookName(Stack.ReadString("Stack.BookName", ""));
    Access.CommandCtrl.SetPageName(Stack.ReadString("Stack.PageName", ""));
    Access.CommandIndex = Stack.ReadInteger("Stack.CommandIndex", 0);
    // Play goes on in the runtime library's "_reload", whose return resumes the position.
    Access.CallPageKeepState("_system", "_reload");

    FScreenControl.ApplyInfo(Contents.Screen, false);
    FMusicCtrl.LoadInfo(Contents.Info);
    Access.Variables.LoadValueInfoText(Contents.Values);
    Access.Variables.LoadStringInfoText(Contents.Texts);

    // A message that was being revealed is revealed again from its page's start, so it
    // must not show whole in the frame painted now.
    TLasLayer* Hidden = Revealing.empty() ? nullptr : LayerNamed(FScreenControl, Revealing);
    if (Hidden) Hidden->Visible = false;
    FScreenControl.Compose(0);
    if (Hidden) Hidden->Visible = true;
    FScreenControl.Paint(0);
}

// -----------------------------------------------------------------------------------------
// [SECTION] Value files
// -----------------------------------------------------------------------------------------

bool TSaveSystem::OpenValueFile(const std::string& Path, int32_t Mode) {
    if (Mode != vfOpen && Mode != vfCreate && Mode != vfAppend) return false;
    UpdateFolder();
    // The keys of a value file still being written belong to it, not to the next one.
    FinishValueFile();
    TNarvoAccessControl& Access = FAccessControl;
    std::string Source = Folder_.ForReading(Path);
    FSaveInfo.clear();
    if (Mode == vfOpen) {
        if (!Access.OpenSaveFile(Source)) return false;
        ValueFileMode = vmReading;
        return Access.LoadInfoList(InfoEntry, FSaveInfo);
    }

    // Only a file that opens whole is appended to: values added to a damaged container
    // could never be read back. Anything else is started afresh.
    bool Append = Mode == vfAppend && Access.OpenSaveFile(Source);
    if (Append) Access.LoadInfoList(InfoEntry, FSaveInfo);
    Access.CloseSaveFile();

    std::string Target = Folder_.ForWriting(Path);
    if (Target != Path && !PrepareFolder(ExtractFileDir(Target), false)) return false;
    pkg_writer_init(FWriter);
    pkg_writer_magic(FWriter, SaveMagic);
    FWriter.Atomic = true;
    bool Open;
    if (Append) {
        // The reader's own copy starts as the data directory's file. A copy that fails
        // fails the open: starting afresh would replace a whole save with its values.
        bool Copied = true;
        if (Target != Source) {
            TResultOr<std::string> Old = ReadWholeFile(Source);
            Copied = Old && AtomicWriteFile(Target, *Old);
        }
        Open = Copied && pkg_append(FWriter, Target);
    } else {
        Open = pkg_create(FWriter, Target);
    }
    if (!Open) return false;
    ValueFilePath_ = Target;
    ValueFileMode = vmWriting;
    return true;
}

void TSaveSystem::FinishValueFile() {
    if (!FWriter.File) return;
    bool Ok = pkg_write_strings(FWriter, FSaveInfo, InfoEntry);
    Ok = pkg_finish(FWriter) && Ok;
    if (!Ok)
        std::fprintf(stderr,
                     "narvo: the value file %s could not be written; the previous one is kept\n",
                     ValueFilePath_.c_str());
    FSaveInfo.clear();
}

void TSaveSystem::CloseValueFile() {
    FAccessControl.CloseSaveFile();
    FinishValueFile();
    FSaveInfo.clear();
    ValueFileMode = vmNone;
}

std::string TSaveSystem::ReadSaveValue(std::string_view Key) const {
    const TStringList& List = ValueFileMode == vmNone ? FSystemInfo : FSaveInfo;
    return ReadListString(List, Key, "");
}

void TSaveSystem::WriteSaveValue(std::string_view Key, std::string_view Text) {
    WriteListString(ValueFileMode == vmNone ? FSystemInfo : FSaveInfo, Key, Text);
}

// -----------------------------------------------------------------------------------------
// [SECTION] The system settings file
// -----------------------------------------------------------------------------------------

bool TSaveSystem::LoadSystemFile(const std::string& Path) {
    UpdateFolder();
    std::string Source = Folder_.ForReading(Path);
    struct stat St;
    if (stat(Source.c_str(), &St) != 0 || !S_ISREG(St.st_mode)) return false;
    if (uint64_t(St.st_size) > MaxSaveTextEntry) {
        std::fprintf(stderr, "narvo: the settings file %s is too large to be settings; ignored\n",
                     Source.c_str());
        return false;
    }
    TResultOr<std::string> Bytes = ReadWholeFile(Source);
    if (!Bytes) return false;
    FSystemInfo = TextToStringList(*Bytes);

    FMusicCtrl.SetMusicEnabled(ReadListBool(FSystemInfo, "System.UseMusic", true));
    FMusicCtrl.SoundEnabled = ReadListBool(FSystemInfo, "System.UseSound", true) ? 1 : 0;
    TVariableCtrl& Variables = FAccessControl.Variables;
    int32_t Volume = ReadListInteger(FSystemInfo, "System.MusicVolume", 100);
    FMusicCtrl.SetMusicVolume(Volume);
    Variables.Set_Value("%_musicvolume%", Volume);
    Volume = ReadListInteger(FSystemInfo, "System.SoundVolume", 100);
    FMusicCtrl.SetSoundVolume(Volume);
    Variables.Set_Value("%_soundvolume%", Volume);
    FAccessControl.WindowLeft = ReadListInteger(FSystemInfo, "System.Left", 0);
    FAccessControl.WindowTop = ReadListInteger(FSystemInfo, "System.Top", 0);
    FAccessControl.SystemFont =
        ReadListString(FSystemInfo, "System.Font", NARVO_SJIS("ＭＳ ゴシック"));
    return true;
}

bool TSaveSystem::SaveSystemFile(const std::string& Path) {
    UpdateFolder();
    std::string Target = Folder_.ForWriting(Path);
    std::string Dir = ExtractFileDir(Target);
    // Without a data directory nothing is written; the reader's own folder is made.
    if (Target == Path ? !DirectoryExists(Dir) : !PrepareFolder(Dir, false)) return false;
    WriteListBool(FSystemInfo, "System.UseMusic", FMusicCtrl.MusicEnabled != 0);
    WriteListBool(FSystemInfo, "System.UseSound", FMusicCtrl.SoundEnabled != 0);
    WriteListInteger(FSystemInfo, "System.MusicVolume", FMusicCtrl.GetMusicVolume());
    WriteListInteger(FSystemInfo, "System.SoundVolume", FMusicCtrl.GetSoundVolume());
    WriteListInteger(FSystemInfo, "System.Left", FAccessControl.WindowLeft);
    WriteListInteger(FSystemInfo, "System.Top", FAccessControl.WindowTop);
    WriteListString(FSystemInfo, "System.Font", FAccessControl.SystemFont);
    TResult Written = AtomicWriteFile(Target, StringListToText(FSystemInfo));
    if (!Written) std::fprintf(stderr, "narvo: %s\n", Written.Message().c_str());
    return Written.Ok();
}

} // namespace narvo
