#include "data/ca_ctrl.h"

#include "platform/encoding.h"
#include "platform/files.h"
#include "platform/platform.h"

#include <cstdio>

namespace narvo {

namespace {

std::string WithSlash(std::string Dir) {
    if (!Dir.empty() && Dir.back() != '/') Dir.push_back('/');
    return Dir;
}

// The folder named like the package without its extension. Where a file already has
// that name (a package without an extension, or a work named like the program beside
// it, whose binary has no extension here), ".data" is added so that the folder never
// names the file.
std::string DataDirectoryOf(const std::string& PackagePath) {
    std::string Folder = ChangeFileExt(PackagePath, "");
    if (FileExists(Folder) || Folder == PackagePath) Folder += ".data";
    return WithSlash(Folder);
}

const std::string& ScenarioTooLargeText() {
    static const std::string Text = NARVO_SJIS("シナリオが大きすぎるため読み込めません（上限 ") +
                                    std::to_string(MaxScenarioBytes >> 20) + NARVO_SJIS(" MB）");
    return Text;
}

// Whether a scenario entry is refused for its size rather than for damage.
bool TooLargeForScenario(const PkgEntry& Entry) {
    return (Entry.Compressed ? Entry.FullSize : Entry.StoredSize) > MaxScenarioBytes;
}

} // namespace

TNarvoAccessControl::TNarvoAccessControl(TPlatform& Platform, TRandom& Random)
    : NarvoFile(Platform.Dialogs()), Process(&Stack, Platform.Clock()),
      CommandCtrl(Platform.Dialogs(), &NarvoFile),
      Variables(Platform.Dialogs(), Platform.Clock(), Random),
      SystemFont(NARVO_SJIS("ＭＳ ゴシック")), Platform_(Platform) {
    Variables.SetNarvoFile(&NarvoFile);
    LayerCtrl.SetScenario(&NarvoFile);
}

TNarvoAccessControl::~TNarvoAccessControl() {
    CloseSaveFile();
    CloseLibrary();
    ClosePackage();
}

bool TNarvoAccessControl::OpenPackage(const std::string& Path) {
    PackagePath = Path;
    Variables.SetScriptFile(Utf8ToSjis(ExtractFileName(Path)));
    if (!OpenSource(Path) || !CheckHeader()) return false;
    PackageDirectory = ExtractFileDir(Path);
    if (PackageDirectory.empty()) PackageDirectory = "./";
    std::string Setting = NarvoFile.ReadString("Narvo", "DataDirectory", "");
    // Saves, value files and the settings file are written there under names the work
    // chooses, so a folder outside the package's (an absolute path, or ".." on the way)
    // would let a package it came with overwrite any file of the reader's.
    if (!Setting.empty() && IsSafeRelativeName(Setting)) {
        DataDirectory = WithSlash(PackageDirectory + WorkNameToRelativePath(Setting));
    } else {
        DataDirectory = DataDirectoryOf(Path);
        if (!Setting.empty())
            std::fprintf(stderr,
                         "narvo: the work's data folder \"%s\" leaves the package's folder; "
                         "%s is used instead\n",
                         SjisToUtf8(Setting).c_str(), DataDirectory.c_str());
    }
    ExtractFiles(Path);
    Stack.ClearFrame();
    CommandCtrl.SetBookName(
        NarvoFile.ReadString("Narvo", "StartBook", NARVO_SJIS("スタートブック")));
    CommandCtrl.SetPageName(
        NarvoFile.ReadString("Narvo", "StartPage", NARVO_SJIS("スタートページ")));
    CommandIndex = 0;
    Process.EndCommand();
    LayerCtrl.Load();
    return true;
}

bool TNarvoAccessControl::OpenSource(const std::string& Path) {
    IDialogs& Dialogs = Platform_.Dialogs();
    bool IsPackage = false;
    if (!FileExists(Path)) {
        Dialogs.MessageBox(TDialogKind::Error, TDialogButtons::Ok,
                           Utf8ToSjis(Path) + NARVO_SJIS("が見つかりません"));
        Platform_.App().Terminate();
        return false;
    }
    if (pkg_has_magic(Path, "NV5PKG") || pkg_has_magic(Path, "MZ")) {
        // A container beyond the entry limit is no damaged one to be read as a scenario:
        // it is refused for what it is.
        if (!pkg_open(Path, PackageArchive) && PackageArchive.Error == PkgErrorTooManyEntries) {
            Dialogs.MessageBox(TDialogKind::Error, TDialogButtons::Ok,
                               NARVO_SJIS("パッケージのファイル数が多すぎるため開けません（上限 ") +
                                   std::to_string(MaxContainerEntries) + NARVO_SJIS("）"));
            Platform_.App().Terminate();
            return false;
        }
        IsPackage = true;
    } else if (!pkg_has_magic(Path, "///")) {
        Dialogs.MessageBox(
            TDialogKind::Error, TDialogButtons::Ok,
            NARVO_SJIS("ファイルのヘッダIDが違います。\nこのファイルはナルボスタジオ５で"
                       "利用できるファイルではありません"));
        Platform_.App().Terminate();
        return false;
    }
    // A scenario beyond the limit is refused with its own message: play cannot start
    // from half of one. A package without its scenario, or with a damaged one, leaves the
    // store empty, which the header check then reports.
    bool TooLarge = false;
    if (PackageArchive.File) {
        std::string Scenario;
        const PkgEntry* Entry = pkg_find_entry(PackageArchive, "narvo.nvf");
        TooLarge = Entry && TooLargeForScenario(*Entry);
        if (!TooLarge) pkg_extract(Scenario, "narvo.nvf", PackageArchive, MaxScenarioBytes);
        NarvoFile.LoadFromStream(Scenario);
    } else {
        // A package that could not be opened is read as a scenario, and one that large
        // is none.
        TResultOr<std::string> Scenario = ReadWholeFile(Path, MaxScenarioBytes);
        TooLarge = !IsPackage && !Scenario && Scenario.Error().Code() == TErrorCode::TooLarge;
        NarvoFile.LoadFromStream(Scenario ? std::string_view(*Scenario) : std::string_view());
    }
    if (TooLarge) {
        Dialogs.MessageBox(TDialogKind::Error, TDialogButtons::Ok, ScenarioTooLargeText());
        Platform_.App().Terminate();
        return false;
    }
    return true;
}

bool TNarvoAccessControl::AskAbortIgnore(const std::string& SjisText) {
    TDialogResult Answer =
        Platform_.Dialogs().MessageBox(TDialogKind::Error, TDialogButtons::AbortIgnore, SjisText);
    if (Answer == TDialogResult::Ignore) return true;
    Platform_.App().Terminate();
    return false;
}

bool TNarvoAccessControl::CheckHeader() {
    if (NarvoFile.ReadString("Narvo", "FileType", "") != "NV5" &&
        !AskAbortIgnore(
            NARVO_SJIS("ファイルタイプが違います\nこのファイルは正常に読み込めないかもしれません")))
        return false;
    if (NarvoFile.ReadInteger("Narvo", "CommandVersion", 19) > 19 &&
        !AskAbortIgnore(NARVO_SJIS(
            "このファイルには現バージョンで対応していない\nコマンドが含まれている可能性が"
            "あります\n最新版のナルボスタジオを入手することをおすすめします")))
        return false;
    return true;
}

void TNarvoAccessControl::ExtractFiles(const std::string& Path) {
    if (!PackageArchive.File || !NarvoFile.ReadBool("Narvo", "AutoExtract", false)) return;
    IDialogs& Dialogs = Platform_.Dialogs();
    DataDirectory = DataDirectoryOf(Path);
    if (!DirectoryExists(DataDirectory)) {
        std::string Question =
            NARVO_SJIS("実行に必要なファイルの展開や、セーブファイルの保存のため\r\n") + "\"" +
            Utf8ToSjis(DataDirectory) + "\"" +
            NARVO_SJIS(" フォルダを作成します。\r\nよろしいですか？");
        if (Dialogs.MessageBox(TDialogKind::Warning, TDialogButtons::YesNo, Question) !=
            TDialogResult::Yes)
            return;
        if (!CreateDir(DataDirectory)) {
            Dialogs.MessageBox(TDialogKind::Error, TDialogButtons::Ok,
                               NARVO_SJIS("フォルダの作成に失敗しました"));
            return;
        }
    }
    // Every file is made relative to the folder opened here, never through a link
    // inside it.
    TResultOr<TFolder> Folder = TFolder::Open(DataDirectory);
    if (!Folder) {
        Dialogs.MessageBox(TDialogKind::Error, TDialogButtons::Ok,
                           NARVO_SJIS("フォルダの作成に失敗しました"));
        return;
    }
    TExtracted Extracted;
    for (int I = 0; I < PackageArchive.Count; ++I) {
        const PkgEntry* Entry = pkg_entry(PackageArchive, I);
        if (Entry && Entry->Extract) ExtractEntry(I, *Folder, Extracted);
    }
}

void TNarvoAccessControl::ExtractEntry(int Index, const TFolder& Folder, TExtracted& Extracted) {
    const PkgEntry* Entry = pkg_entry(PackageArchive, Index);
    if (!Entry || Entry->NoExtract || Entry->Masked) return;
    IDialogs& Dialogs = Platform_.Dialogs();
    // Entry names come from the package: one that would leave the data directory is
    // refused rather than written wherever it points.
    if (!IsSafeRelativeName(Entry->Name)) {
        Dialogs.MessageBox(
            TDialogKind::Error, TDialogButtons::Ok,
            NARVO_SJIS("展開先がデータフォルダの外になるため、このファイルは展開しません\n") +
                Entry->Name);
        return;
    }
    std::string Relative = WorkNameToRelativePath(Entry->Name);
    // Two names that differ in the package can become one file name (damaged Shift-JIS
    // turns into the same replacement characters): the second is reported, never written
    // over the first.
    auto [Earlier, New] = Extracted.try_emplace(Relative, Entry->Name);
    if (!New && Earlier->second != Entry->Name) {
        Dialogs.MessageBox(
            TDialogKind::Error, TDialogButtons::Ok,
            NARVO_SJIS("別のファイルと同じ名前になるため、このファイルは展開しません\n") +
                Entry->Name);
        return;
    }
    // A file already there is never extracted again, whatever its contents.
    if (FileExists(DataDirectory + Relative) || ResolveWorkPath(DataDirectory, Entry->Name)) return;
    // Streamed into a temporary file and renamed, so a failed or interrupted extraction
    // never leaves half a file that later starts would take as complete, and an entry of
    // any size passes through a buffer of fixed size.
    TAtomicFile Out;
    if (!Out.OpenAt(Folder, Relative) || !pkg_extract_index(Out.Stream(), Index, PackageArchive) ||
        !Out.Commit()) {
        Out.Abort();
        Dialogs.MessageBox(TDialogKind::Error, TDialogButtons::Ok,
                           NARVO_SJIS("ファイルを展開できませんでした\n") + Entry->Name);
    }
}

bool TNarvoAccessControl::OpenLibrary(const std::string& Path) {
    if (!pkg_has_magic(Path, "NV5LIB") || !pkg_open(Path, LibraryArchive)) return false;
    return ImportSystemBook();
}

bool TNarvoAccessControl::ImportSystemBook() {
    if (pkg_find(LibraryArchive, "system.nvf") < 0) return false;
    std::string Bytes;
    if (!pkg_extract(Bytes, "system.nvf", LibraryArchive, MaxScenarioBytes)) return false;
    TNarvoFile System(Platform_.Dialogs());
    System.LoadFromStream(Bytes);
    NarvoFile.ImportBook("_system", System);
    return true;
}

void TNarvoAccessControl::CloseLibrary() {
    pkg_close(LibraryArchive);
}
void TNarvoAccessControl::ClosePackage() {
    pkg_close(PackageArchive);
    SetPlugInsActive(false);
}

bool TNarvoAccessControl::OpenSaveFile(const std::string& Path) {
    CloseSaveFile();
    return pkg_has_magic(Path, "NV5SAVE") && pkg_open(Path, SaveArchive);
}

void TNarvoAccessControl::CloseSaveFile() {
    pkg_close(SaveArchive);
}

bool TNarvoAccessControl::LoadInfoList(std::string_view Name, TStringList& List) {
    for (PkgReader* Archive : {&SaveArchive, &PackageArchive, &LibraryArchive})
        if (Archive->File && pkg_load_strings(Name, List, *Archive)) return true;
    return false;
}

std::string TNarvoAccessControl::ResolveMediaFile(std::string_view Name) {
    if (!DataDirectory.empty())
        if (std::optional<std::string> Path = ResolveWorkPath(DataDirectory, Name)) return *Path;
    if (std::optional<std::string> Path = ResolveWorkPath(PackageDirectory, Name)) return *Path;
    return NoEntry;
}

// --- Jumps -------------------------------------------------------------------------------

void TNarvoAccessControl::MovePage(std::string_view Book, std::string_view Page) {
    CommandCtrl.SetBookName(Book);
    CommandCtrl.SetPageName(Page);
    CommandIndex = 0;
}

bool TNarvoAccessControl::PushReturnPoint(bool KeepState) {
    if (Stack.Depth() >= MaxCallDepth) {
        Platform_.Dialogs().MessageBox(
            TDialogKind::Error, TDialogButtons::Ok,
            NARVO_SJIS("サブルーチンの呼び出しが深すぎます（上限 ") + std::to_string(MaxCallDepth) +
                NARVO_SJIS(" 段）。\nサブルーチンから戻らずに呼び出しを繰り返していないか、"
                           "確認してください。\n「") +
                CommandCtrl.BookName() + NARVO_SJIS("」ブック、「") + CommandCtrl.PageName() +
                NARVO_SJIS("」ページ"));
        return false;
    }
    Stack.ClearFrame();
    if (KeepState) Process.SaveToFrame();
    Stack.WriteString("Stack.BookName", CommandCtrl.BookName());
    Stack.WriteString("Stack.PageName", CommandCtrl.PageName());
    Stack.WriteInteger("Stack.CommandIndex", CommandIndex);
    Stack.Push();
    Process.Reset();
    return true;
}

bool TNarvoAccessControl::CallPage(std::string_view Book, std::string_view Page) {
    if (!PushReturnPoint(false)) return false;
    MovePage(Book, Page);
    return true;
}

bool TNarvoAccessControl::CallPageKeepState(std::string_view Book, std::string_view Page) {
    if (!PushReturnPoint(true)) return false;
    MovePage(Book, Page);
    return true;
}

bool TNarvoAccessControl::ReturnPage() {
    if (!Stack.Pop()) return false;
    Process.LoadFromFrame();
    CommandCtrl.SetBookName(Stack.ReadString("Stack.BookName", ""));
    CommandCtrl.SetPageName(Stack.ReadString("Stack.PageName", ""));
    CommandIndex = Stack.ReadInteger("Stack.CommandIndex", 0);
    return true;
}

void TNarvoAccessControl::DumpPosition(TStringList& List) {
    WriteListString(List, "Stack.BookName", CommandCtrl.BookName());
    WriteListString(List, "Stack.PageName", CommandCtrl.PageName());
    WriteListInteger(List, "Stack.CommandIndex", CommandIndex);
    List.emplace_back(TNarvoProcessStack::Border);
    Stack.AddLinesTo(List);
}

} // namespace narvo
