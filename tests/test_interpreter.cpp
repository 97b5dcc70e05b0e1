// Whole works run through the player's own loop on the headless clock: flow control,
// calls and returns, the cost of commands in ticks, start-up with and without the
// runtime library, header checks, the data directory and the unpacking of files.
#include "app/rtm_main.h"
#include "data/pkg.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "platform/headless/headless_platform.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace narvo;
using narvo::test::Sjis;
using narvo::test::TTempDir;

namespace {

// Path to the runtime library in the build directory, fixed at compile time; Play passes it unless
// a test sets TRunOptions::Library to nullopt.
const std::string RuntimeLibrary = std::string(NARVO_BUILD_DIR) + "/narvort5.nvl";

// A scenario file from readable UTF-8 lines: Shift-JIS with CR LF line ends.
std::string Scenario(const std::string& Utf8) {
    // Every line, the last included, becomes Shift-JIS followed by CR LF, so a body that ends in a
    // newline gives no extra empty line only if TextToStringList drops the trailing empty entry.
    std::string Out;
    for (const std::string& Line : TextToStringList(Utf8)) Out += Sjis(Line) + "\r\n";
    return Out;
}

// Extra is spliced in after FileType=NV5, so a test can add head settings such as DataDirectory,
// AutoExtract or DebugMode; with no extras the header opens with no dialog, as the first test
// shows.
std::string Header(const std::string& Extra = "") {
    return "///\n<Head=\"Narvo\">\nFileType=NV5\n" + Extra + "<Head End>\n";
}

// Wraps the commands in the start book and start page, where play begins once any runtime library
// init has run.
std::string StartPage(const std::string& Body) {
    return "<Book=\"スタートブック\">\n<Page=\"スタートページ\">\n" + Body +
           "<Page End>\n<Book End>\n";
}

// Collects what one run leaves behind: Trace is filled by the command hook while the work runs,
// Opened, Values, Texts and DataDirectory by the second RunPlayer callback, and Finished, EndTime
// and Dialogs from the platform after RunPlayer returns.
struct TRun {
    bool Opened = false;
    bool Finished = false;
    uint64_t EndTime = 0;
    std::vector<std::string> Trace; // "TIME BOOK/PAGE INDEX MARKER" in UTF-8
    std::vector<TDialogRecord> Dialogs;
    TStringList Values;
    TStringList Texts;
    std::string DataDirectory;

    // Dialog text is stored in Shift-JIS; at() throws on a bad index, which is why tests ASSERT
    // the dialog count before reading one.
    std::string DialogText(size_t I) const { return SjisToUtf8(Dialogs.at(I).Text); }
    // Returns "-" for a variable that was never set, so an expected "-" in the tests means the
    // ValueCtrl that would set it was skipped.
    std::string Value(const std::string& Name) const { return ReadListString(Values, Name, "-"); }
};

// Library defaults to the built runtime library; OnCommand, if set, runs after each command has
// been added to the trace, with the main form and the command index.
struct TRunOptions {
    std::optional<std::string> Library = RuntimeLibrary;
    THeadlessOptions Headless;
    std::function<void(TfrmMain&, int32_t)> OnCommand;
};

TRun Play(const std::string& WorkPath, TRunOptions Options = {}) {
    // Zero means "not set", so every run gets a limit of 60000 on the headless clock unless the
    // test chose its own.
    if (!Options.Headless.Until) Options.Headless.Until = 60000;
    THeadlessPlatform Platform(Options.Headless);
    TPlayerStart Start;
    Start.PlayerPath = "/nonexistent/narvo";
    Start.PackagePath = WorkPath;
    // A missing library is simulated with a path that does not exist, so the player takes its
    // can't-open path and shows the error dialog.
    Start.LibraryPath = Options.Library ? *Options.Library : "/nonexistent/narvort5.nvl";
    TRun Run;
    // The first callback installs the tracing hook on the main form; the second copies the
    // variables and the data directory out of the form, since they are not reachable after
    // RunPlayer returns.
    RunPlayer(
        Platform, Start,
        [&](TfrmMain& Main) {
            // Each executed command appends "elapsed book/page index marker", for example "200
            // スタートブック/スタートページ 0 @ValueCtrl" for the first command of the start page in the first
            // tick.
            Main.OnCommand = [&](int32_t Index, const std::string& Marker) {
                const TCommandCtrl& Commands = Main.AccessControl->CommandCtrl;
                Run.Trace.push_back(std::to_string(Platform.Elapsed()) + " " +
                                    SjisToUtf8(Commands.BookName()) + "/" +
                                    SjisToUtf8(Commands.PageName()) + " " + std::to_string(Index) +
                                    " " + SjisToUtf8(Marker));
                if (Options.OnCommand) Options.OnCommand(Main, Index);
            };
        },
        [&](TfrmMain& Main) {
            Run.Opened = Main.PackageOpened();
            Main.AccessControl->Variables.Copy_Values(Run.Values);
            Main.AccessControl->Variables.Copy_Texts(Run.Texts);
            Run.DataDirectory = Main.AccessControl->DataDirectory;
        });
    // Only a Terminated stop counts as finished; a run that stops for any other reason, such as
    // the Until limit, leaves Finished false.
    Run.Finished = Platform.StopReason() == THeadlessPlatform::TStopReason::Terminated;
    Run.EndTime = Platform.Elapsed();
    Run.Dialogs = Platform.DialogLog();
    return Run;
}

// Writes the Shift-JIS scenario as work.nvf in a fresh temporary folder and plays it; Play returns
// before Dir leaves scope.
TRun PlayScenario(const std::string& Utf8, TRunOptions Options = {}) {
    TTempDir Dir;
    test::WriteFile(Dir / "work.nvf", Scenario(Utf8));
    return Play(Dir / "work.nvf", std::move(Options));
}

// Builds a ValueCtrl command: the property lines set its fields and the "@ValueCtrl" marker runs
// it. SetValue("keep", "1", "Div", "0") gives ValueVar=%keep%, LeftValue=1, Calc=Div,
// RightValue=0; with Calc and Right empty the left value is simply stored, as the "copy" case
// shows.
std::string SetValue(const std::string& Name, const std::string& Left, const std::string& Calc = "",
                     const std::string& Right = "") {
    return "ValueCtrl.ValueVar=%" + Name + "%\nValueCtrl.LeftValue=" + Left +
           "\nValueCtrl.Calc=" + Calc + "\nValueCtrl.RightValue=" + Right + "\n@ValueCtrl\n";
}

// Type "Value" compares numbers; "Text" with "in" tests whether Variable2 occurs inside Variable1.
std::string If(const std::string& A, const std::string& Compare, const std::string& B,
               const std::string& Type = "Value") {
    return "if.VariableType=" + Type + "\nif.Compare=" + Compare + "\nif.Variable1=" + A +
           "\nif.Variable2=" + B + "\n@if\n";
}

} // namespace

// Both the library's _system/_init "@Return" and the first start-page command run at 200, within
// the same first tick.
TEST(Interpreter, SystemInitRunsFirstThenTheStartPage) {
    TRun Run = PlayScenario(Header() + StartPage(SetValue("a", "1")));
    ASSERT_TRUE(Run.Opened);
    EXPECT_TRUE(Run.Finished);
    ASSERT_EQ(Run.Trace.size(), 2u);
    EXPECT_EQ(Run.Trace[0], "200 _system/_init 0 @Return");
    EXPECT_EQ(Run.Trace[1], "200 スタートブック/スタートページ 0 @ValueCtrl");
    EXPECT_EQ(Run.Value("a"), "1");
    EXPECT_TRUE(Run.Dialogs.empty());
}

// A missing library is reported as an error, yet play still opens; the trace then has no
// _system/_init entry and begins on the start page.
TEST(Interpreter, WithoutTheRuntimeLibraryPlayStartsOnTheStartPage) {
    TRunOptions Options;
    Options.Library = std::nullopt;
    TRun Run = PlayScenario(Header() + StartPage("@rem\n"), Options);
    ASSERT_EQ(Run.Dialogs.size(), 1u);
    EXPECT_EQ(Run.Dialogs[0].Kind, TDialogKind::Error);
    EXPECT_EQ(Run.DialogText(0), "ナルボライブラリが開けません\r\nCan't open - \"narvort5.nvl\"");
    ASSERT_EQ(Run.Trace.size(), 1u);
    EXPECT_EQ(Run.Trace[0], "200 スタートブック/スタートページ 0 @rem");
    EXPECT_TRUE(Run.Finished);
}

TEST(Interpreter, NestedIfElseSkipsInnerBlocks) {
    // A false outer "@if" skips its inner complete block and resumes after its "@else".
    std::string Body = SetValue("x", "1") + If("%x%", "Equal", "2") +
                       /**/ If("%x%", "Equal", "1") + SetValue("inner", "1") + "@else\n" +
                       /**/ SetValue("inner", "2") + "@endif\n" + SetValue("a", "1") + "@else\n" +
                       SetValue("b", "1") +
                       /**/ If("abcdef", "in", "cde", "Text") + SetValue("c", "1") + "@else\n" +
                       /**/ SetValue("c", "2") + "@endif\n" +
                       /**/ If("abcdef", "in", "", "Text") + SetValue("d", "1") + "@else\n" +
                       /**/ SetValue("d", "2") + "@endif\n" + "@endif\n" + "@if\n" +
                       SetValue("e", "1") + "@endif\n";
    // x is 1, so the outer "x = 2" is false: everything up to its "@else", nested if included, is
    // skipped, then b, c and d are set; the final bare "@if" has no properties at all.
    TRun Run = PlayScenario(Header() + StartPage(Body));
    EXPECT_EQ(Run.Value("inner"), "-");
    EXPECT_EQ(Run.Value("a"), "-");
    EXPECT_EQ(Run.Value("b"), "1");
    EXPECT_EQ(Run.Value("c"), "1"); // "cde" occurs in "abcdef"
    EXPECT_EQ(Run.Value("d"), "2"); // the empty text never occurs
    EXPECT_EQ(Run.Value("e"), "1"); // both operands absent: 0 = 0
    EXPECT_TRUE(Run.Dialogs.empty());
}

TEST(Interpreter, MissingEndIfIsReportedAndTheBlockRunsFromTheNextTick) {
    // The "@if" is false but has no "@endif"; the error is reported and the following command
    // still runs, a tick later.
    TRun Run = PlayScenario(Header() + StartPage(If("1", "Equal", "2") + SetValue("a", "1")));
    ASSERT_EQ(Run.Dialogs.size(), 1u);
    EXPECT_EQ(Run.DialogText(0),
              "ブロック構文エラー\r\nＩＦコマンドに対応するＥＮＤＩＦがありません");
    EXPECT_EQ(Run.Value("a"), "1");
    EXPECT_EQ(Run.Trace.back().substr(0, 4), "400 "); // after the tick the error ended

    // A true "@if" whose "@else" has no "@endif" gets its own message naming ELSE.
    Run =
        PlayScenario(Header() + StartPage(If("1", "Equal", "1") + "@else\n" + SetValue("a", "1")));
    ASSERT_EQ(Run.Dialogs.size(), 1u);
    EXPECT_EQ(Run.DialogText(0),
              "ブロック構文エラー\r\nＥＬＳＥコマンドに対応するＥＮＤＩＦがありません");
    EXPECT_EQ(Run.Value("a"), "1");
}

TEST(Interpreter, CallsAndReturnsAcrossBooks) {
    TStringList StackAtB;
    TRunOptions Options;
    // Only the first command seen in book B records the stack, before the nested call into C adds
    // a second frame.
    Options.OnCommand = [&](TfrmMain& Main, int32_t) {
        if (Main.AccessControl->CommandCtrl.BookName() == "B" && StackAtB.empty())
            StackAtB = Main.AccessControl->Stack.Lines();
    };
    // Property lines are not counted as commands, so the six "@rem" have indices 0 to 5, "@Call"
    // has index 6, and the frame saves index 7, the "@ValueCtrl" that sets "back".
    std::string Work =
        Header() +
        StartPage("@rem\n@rem\n@rem\n@rem\n@rem\n@rem\n"
                  "Call.BookName=B\nCall.PageName=P\n@Call\n" +
                  SetValue("back", "1")) +
        "<Book=\"B\">\n<Page=\"P\">\nCall.BookName=C\nCall.PageName=Q\n@Call\n" +
        SetValue("inB", "1") + "@Return\n<Page End>\n<Book End>\n" +
        "<Book=\"C\">\n<Page=\"Q\">\nMove.BookName=C\nMove.PageName=R\n@Move\n<Page End>\n"
        "<Page=\"R\">\n" +
        SetValue("inC", "1") + "@Return\n<Page End>\n<Book End>\n";
    TRun Run = PlayScenario(Work, Options);
    ASSERT_GE(StackAtB.size(), 4u);
    // The frame is read top first: the return index, then page, then book, then the "@StackBorder"
    // line that ends it.
    EXPECT_EQ(SjisToUtf8(StackAtB[0]), "Stack.CommandIndex=7");
    EXPECT_EQ(SjisToUtf8(StackAtB[1]), "Stack.PageName=スタートページ");
    EXPECT_EQ(SjisToUtf8(StackAtB[2]), "Stack.BookName=スタートブック");
    EXPECT_EQ(StackAtB[3], "@StackBorder");
    EXPECT_EQ(Run.Value("inC"), "1"); // a moved-to page still returns to the caller
    EXPECT_EQ(Run.Value("inB"), "1");
    EXPECT_EQ(Run.Value("back"), "1");
    EXPECT_TRUE(Run.Dialogs.empty());
}

TEST(Interpreter, ReturnWithoutCallWarnsAndGoesOn) {
    // A "@Return" with an empty stack gives a warning and execution goes on to the next command on
    // the same page.
    TRun Run = PlayScenario(Header() + StartPage("@Return\n" + SetValue("a", "1")));
    ASSERT_EQ(Run.Dialogs.size(), 1u);
    EXPECT_EQ(Run.Dialogs[0].Kind, TDialogKind::Warning);
    EXPECT_EQ(Run.DialogText(0), "スタックアンダーフローです。\nサブルーチンコールが行われていない"
                                 "のに\n復帰しようとしました。");
    EXPECT_EQ(Run.Value("a"), "1");
}

TEST(Interpreter, CommandsWithoutActionCostATick) {
    // "@rem" and "@endif" go on within the tick; "@Effect", "@GraphicCtrl",
    // "@WindowShow" and unknown commands end it.
    TRun Run =
        PlayScenario(Header() + StartPage("@rem\n@endif\n@Effect\n@rem\n@GraphicCtrl\n@WindowShow\n"
                                          "@Unknown\n@MessageDraw \n@rem\n"));
    std::vector<std::string> Times;
    // Keeps the time field of each trace line, the text before the first space.
    for (const std::string& Line : Run.Trace) Times.push_back(Line.substr(0, Line.find(' ')));
    // Ticks are 200 apart: 200 holds "@rem", "@endif", "@Effect"; 400 holds "@rem",
    // "@GraphicCtrl"; then "@WindowShow", "@Unknown", "@MessageDraw " and the last "@rem" each
    // start a new tick.
    EXPECT_EQ(Times, (std::vector<std::string>{"200", "200", "200", "200", "400", "400", "600",
                                               "800", "1000", "1200"}));
    ASSERT_EQ(Run.Dialogs.size(), 2u); // the two unknown markers
    EXPECT_EQ(Run.Dialogs[0].Kind, TDialogKind::Plain);
    EXPECT_EQ(Run.Dialogs[0].Text, "debug error : unknown command - MainLoop_Step()");
    EXPECT_EQ(Run.Dialogs[0].Caption, "Narvo Studio 5 Runtime");
    EXPECT_TRUE(Run.Finished);
    EXPECT_EQ(Run.EndTime, 1200u); // "@rem" goes on to find the end of the page at once
}

TEST(Interpreter, MissingPageIsReportedAndEndsThePlay) {
    // A Move to a book that does not exist reports the book and page and terminates the play.
    TRun Run =
        PlayScenario(Header() + StartPage("Move.BookName=nowhere\nMove.PageName=p\n@Move\n"));
    ASSERT_EQ(Run.Dialogs.size(), 1u);
    EXPECT_EQ(Run.DialogText(0),
              "存在しないページへのアクセスが発生しました。\n「nowhere」ブック、「p」ページ");
    EXPECT_TRUE(Run.Finished);
}

TEST(Interpreter, Arithmetic) {
    // Values are 32-bit: 2147483647 + 1 wraps to -2147483648, 65536 × 65536 = 2^32 wraps to 0, -7
    // Div 3 truncates to -2 and -7 Mod 3 keeps the dividend's sign as -1; INT_MIN Div -1 yields
    // INT_MIN and Mod -1 yields 0 without stopping. Dividing by 0 leaves "keep" at 5, reports once
    // and play goes on.
    std::string Body = SetValue("add", "2147483647", "Add", "1") +
                       SetValue("mul", "65536", "Mul", "65536") +
                       SetValue("div", "-7", "Div", "3") + SetValue("mod", "-7", "Mod", "3") +
                       SetValue("mindiv", "-2147483648", "Div", "-1") +
                       SetValue("minmod", "-2147483648", "Mod", "-1") + SetValue("copy", "%add%") +
                       SetValue("text", "abc", "Add", "1") + SetValue("keep", "5") +
                       SetValue("keep", "1", "Div", "0") + SetValue("after", "1");
    TRun Run = PlayScenario(Header() + StartPage(Body));
    EXPECT_EQ(Run.Value("add"), "-2147483648");
    EXPECT_EQ(Run.Value("mul"), "0");
    EXPECT_EQ(Run.Value("div"), "-2");
    EXPECT_EQ(Run.Value("mod"), "-1");
    EXPECT_EQ(Run.Value("mindiv"), "-2147483648");
    EXPECT_EQ(Run.Value("minmod"), "0");
    EXPECT_EQ(Run.Value("copy"), "-2147483648");
    EXPECT_EQ(Run.Value("text"), "1"); // a text that is no number counts as 0
    EXPECT_EQ(Run.Value("keep"), "5");
    EXPECT_EQ(Run.Value("after"), "1");
    ASSERT_EQ(Run.Dialogs.size(), 1u);
    EXPECT_EQ(Run.DialogText(0), "debug: error report:\n ０で除算しました");
}

// Each case gives the answer every dialog receives and whether the work should open. Lower-case
// "nv5" and CommandVersion 20 each raise an Abort/Ignore prompt, version 19 raises none, and the
// last case raises two, both of which Ignore passes.
TEST(Interpreter, HeaderChecksAskAbortOrIgnore) {
    struct {
        std::string Head;
        TDialogResult Answer;
        bool Opened;
        size_t Dialogs;
    } Cases[] = {
        {"FileType=nv5\n", TDialogResult::Abort, false, 1},
        {"FileType=nv5\n", TDialogResult::Ignore, true, 1},
        {"FileType=NV5\nCommandVersion=20\n", TDialogResult::Abort, false, 1},
        {"FileType=NV5\nCommandVersion=19\n", TDialogResult::Abort, true, 0},
        {"FileType=x\nCommandVersion=25\n", TDialogResult::Ignore, true, 2},
    };
    for (const auto& Case : Cases) {
        TRunOptions Options;
        Options.Headless.DefaultAnswer = Case.Answer;
        TRun Run = PlayScenario(
            "///\n<Head=\"Narvo\">\n" + Case.Head + "<Head End>\n" + StartPage("@rem\n"), Options);
        EXPECT_EQ(Run.Opened, Case.Opened) << Case.Head;
        EXPECT_EQ(Run.Dialogs.size(), Case.Dialogs) << Case.Head;
        if (!Run.Dialogs.empty()) {
            EXPECT_EQ(Run.Dialogs[0].Buttons, TDialogButtons::AbortIgnore);
        }
        // When the package is refused no command runs, so the trace is empty exactly when Opened
        // is false.
        EXPECT_EQ(Run.Trace.empty(), !Case.Opened) << Case.Head;
    }
}

TEST(Interpreter, FilesThatCannotBePlayed) {
    TTempDir Dir;
    // A missing file gives one dialog naming the full path, with no separator before the message.
    TRun Missing = Play(Dir / "missing.nvp");
    EXPECT_FALSE(Missing.Opened);
    ASSERT_EQ(Missing.Dialogs.size(), 1u);
    EXPECT_EQ(Missing.DialogText(0), Dir / "missing.nvpが見つかりません");

    // A file with the wrong leading bytes is refused by its header ID before any scenario is read.
    test::WriteFile(Dir / "other.bin", "GIF89a...");
    TRun Other = Play(Dir / "other.bin");
    EXPECT_FALSE(Other.Opened);
    ASSERT_EQ(Other.Dialogs.size(), 1u);
    EXPECT_EQ(Other.DialogText(0), "ファイルのヘッダIDが違います。\nこのファイルはナルボスタジオ５"
                                   "で利用できるファイルではありません");
}

TEST(Interpreter, TicksGoOnAcrossTheWrapOfTheTickCount) {
    TRunOptions Options;
    // 0xFFFFFE00 is 512 below 2^32, so the 32-bit tick count wraps during the run; four "@Effect"
    // ticks at 200 to 800 still put the SetValue at elapsed 1000.
    Options.Headless.StartTick = 0xFFFFFE00u;
    TRun Run = PlayScenario(
        Header() + StartPage("@Effect\n@Effect\n@Effect\n@Effect\n" + SetValue("a", "1")), Options);
    EXPECT_EQ(Run.Value("a"), "1");
    EXPECT_EQ(Run.Trace.back().substr(0, 5), "1000 ");
    EXPECT_TRUE(Run.Finished);
}

// --- Packages, the data directory and unpacking --------------------------------------------

namespace {

// Name is converted to Shift-JIS when written; the three flags are copied onto the writer for this
// entry alone.
struct TPackedEntry {
    std::string Name; // UTF-8
    std::string Data;
    bool Extract = false;
    bool NoExtract = false;
    bool Masked = false;
};

// Writes a package with the "NV5PKG" magic, optionally behind the bytes of an executable stub. The
// scenario goes first as a compressed "narvo.nvf", then each entry uncompressed with its own
// flags; a failed ASSERT only returns from this function, so the calling test goes on.
void MakePackage(const std::string& Path, const std::string& ScenarioUtf8,
                 const std::vector<TPackedEntry>& Files, const std::string& Stub = "") {
    PkgWriter Writer;
    pkg_writer_init(Writer);
    ASSERT_TRUE(pkg_writer_magic(Writer, "NV5PKG"));
    ASSERT_TRUE(Stub.empty() ? pkg_create(Writer, Path) : pkg_create_with_stub(Writer, Path, Stub));
    Writer.Compressed = 1;
    ASSERT_TRUE(pkg_write_stream(Writer, Scenario(ScenarioUtf8), "narvo.nvf"));
    for (const TPackedEntry& File : Files) {
        // Every writer flag is reset for each entry, so none carries over from the scenario or the
        // previous entry.
        Writer.Compressed = 0;
        Writer.Extract = File.Extract;
        Writer.NoExtract = File.NoExtract;
        Writer.Masked = File.Masked;
        ASSERT_TRUE(pkg_write_stream(Writer, File.Data, Sjis(File.Name)));
    }
    ASSERT_TRUE(pkg_finish(Writer));
}

} // namespace

TEST(Package, PlaysFromAPackageAndFromAnExecutableStub) {
    TTempDir Dir;
    std::string Work = Header() + StartPage(SetValue("a", "7"));
    MakePackage(Dir / "story.nvp", Work, {});
    TRun Run = Play(Dir / "story.nvp");
    ASSERT_TRUE(Run.Opened);
    EXPECT_EQ(Run.Value("a"), "7");
    // With no DataDirectory setting the data folder is the package's name without its extension,
    // next to it, with a trailing slash.
    EXPECT_EQ(Run.DataDirectory, Dir / "story/");

    // The stub is "MZ" and 300 filler bytes; the player must find the package after it and play
    // the same work.
    test::WriteFile(Dir / "stub.exe", "MZ" + std::string(300, 'x'));
    MakePackage(Dir / "story.exe", Work, {}, Dir / "stub.exe");
    Run = Play(Dir / "story.exe");
    ASSERT_TRUE(Run.Opened);
    EXPECT_EQ(Run.Value("a"), "7");
}

// DataDirectory is used only when it stays inside the package's folder: backslashes become slashes
// and a trailing separator is added, while AutoExtract=1, parent references, absolute paths and
// drive letters fall back to the package-named folder.
TEST(Package, DataDirectoryFollowsTheSettings) {
    TTempDir Dir;
    struct {
        std::string Head;
        std::string Expected;
    } Cases[] = {
        {"", "story/"},
        {"DataDirectory=data\n", "data/"},
        {"DataDirectory=data\nAutoExtract=1\n", "story/"},
        {"DataDirectory=save\\slot\\\n", "save/slot/"},
        // A package may not send its saves out of its own folder.
        {"DataDirectory=..\\..\\home\n", "story/"},
        {"DataDirectory=data\\..\\..\n", "story/"},
        {"DataDirectory=/tmp\n", "story/"},
        {"DataDirectory=C:\\Saves\n", "story/"},
    };
    for (const auto& Case : Cases) {
        MakePackage(Dir / "story.nvp", Header(Case.Head) + StartPage("@rem\n"), {});
        TRunOptions Options;
        Options.Headless.DefaultAnswer = TDialogResult::No; // do not create folders
        TRun Run = Play(Dir / "story.nvp", Options);
        EXPECT_EQ(Run.DataDirectory, Dir / Case.Expected) << Case.Head;
    }
}

TEST(Package, UnpacksFlaggedEntriesOnceAndNeverOutsideTheDataDirectory) {
    TTempDir Dir;
    std::vector<TPackedEntry> Files = {
        {"bgm.ogg", "music", true},
        {"old.png", "new data", true},
        {"plain.png", "not flagged"},
        {"secret.png", "masked", true, false, true},
        {"kept.png", "no-extract", true, true},
        {"..\\escape.txt", "evil", true},
        {"sub\\deep.png", "needs a folder", true},
        {"画像.png", "shift-jis name", true},
    };
    // Of these entries only bgm.ogg and 画像.png can be unpacked: old.png already exists, plain.png
    // is not flagged, secret.png is masked, kept.png carries NoExtract, and the last two have an
    // escaping name or a missing sub-folder.
    MakePackage(Dir / "story.nvp", Header("AutoExtract=1\n") + StartPage("@rem\n"), Files);

    // Declining the folder unpacks nothing.
    TRunOptions Decline;
    // Answering No to the create-folder question shows a Yes/No prompt naming the folder, then
    // stops the unpacking.
    Decline.Headless.DefaultAnswer = TDialogResult::No;
    TRun Run = Play(Dir / "story.nvp", Decline);
    ASSERT_EQ(Run.Dialogs.size(), 1u);
    EXPECT_EQ(Run.Dialogs[0].Buttons, TDialogButtons::YesNo);
    EXPECT_NE(Run.DialogText(0).find("\"" + Dir / "story/\" フォルダを作成します。"),
              std::string::npos);
    EXPECT_FALSE(DirectoryExists(Dir / "story"));

    // With the folder already there no create prompt appears, so the only dialogs left are the two
    // failed entries.
    ASSERT_TRUE(CreateDir(Dir / "story"));
    test::WriteFile(Dir / "story/old.png", "old data");
    Run = Play(Dir / "story.nvp");
    EXPECT_EQ(test::ReadFile(Dir / "story/bgm.ogg"), "music");
    EXPECT_EQ(test::ReadFile(Dir / "story/old.png"), "old data"); // never rewritten
    EXPECT_EQ(test::ReadFile(Dir / "story/画像.png"), "shift-jis name");
    // None of these may appear, escape.txt included, which would sit in the temporary folder
    // itself.
    for (const char* Absent :
         {"story/plain.png", "story/secret.png", "story/kept.png", "escape.txt"})
        EXPECT_FALSE(FileExists(Dir / Absent)) << Absent;
    // The unsafe name and the missing sub-folder are reported; play goes on.
    ASSERT_EQ(Run.Dialogs.size(), 2u);
    EXPECT_NE(Run.DialogText(0).find("..\\escape.txt"), std::string::npos);
    EXPECT_NE(Run.DialogText(1).find("sub\\deep.png"), std::string::npos);
    // No temporary files left: the three unpacked files and the settings file written
    // when the player closed.
    EXPECT_EQ(FindFiles(Dir / "story", "*"),
              (std::vector<std::string>{"bgm.ogg", "c_save00.svi", "old.png", "画像.png"}));
    EXPECT_TRUE(Run.Finished);
}

// Runs the same work with and without DebugMode=1 and checks, at each command, that the main form
// holds all four controllers and that the screen and debug objects point at the same AccessControl
// it owns.
TEST(Interpreter, TheMainWindowOwnsItsObjectsAndADebugWindowOnlyInDebugMode) {
    for (bool Debug : {false, true}) {
        bool Checked = false;
        TRunOptions Options;
        Options.OnCommand = [&](TfrmMain& Main, int32_t) {
            EXPECT_TRUE(Main.AccessControl && Main.ScreenControl && Main.MusicCtrl &&
                        Main.SaveSystem);
            EXPECT_EQ(Main.ScreenControl->AccessControl, Main.AccessControl.get());
            // The debug window exists exactly when the head sets DebugMode=1.
            EXPECT_EQ(Main.DebugInfo != nullptr, Debug);
            if (Main.DebugInfo) {
                EXPECT_EQ(Main.DebugInfo->FAccessControl, Main.AccessControl.get());
                EXPECT_EQ(Main.DebugInfo->FScreenControl, Main.ScreenControl.get());
            }
            Checked = true;
        };
        TRun Run =
            PlayScenario(Header(Debug ? "DebugMode=1\n" : "") + StartPage("@rem\n"), Options);
        EXPECT_TRUE(Checked);
        EXPECT_TRUE(Run.Finished);
        // With or without the debug window, the work runs on the same ticks.
        EXPECT_EQ(Run.Trace.back(), "200 スタートブック/スタートページ 0 @rem");
    }
}

TEST(Interpreter, SystemWordsRunTheirActionAndAnUnknownWordEndsTheTick) {
    bool Skipping = false;
    TRunOptions Options;
    Options.OnCommand = [&](TfrmMain& Main, int32_t Index) {
        // Index 2 is the "@rem", so the flag is read just after the MessageSkip system word has
        // run.
        if (Index == 2) Skipping = Main.AccessControl->Process.MessageSkip != 0;
    };
    // "Bogus" is reported and ends the tick, so the second "@System" runs at 400; Trace[0] is the
    // library's init "@Return".
    TRun Run = PlayScenario(Header() + StartPage("System.Command=Bogus\n@System\n"
                                                 "System.Command=MessageSkip\n@System\n@rem\n"),
                            Options);
    ASSERT_EQ(Run.Dialogs.size(), 1u);
    EXPECT_EQ(Run.Dialogs[0].Kind, TDialogKind::Plain);
    EXPECT_EQ(Run.DialogText(0),
              "debug: error report:\n不明なシステムコマンド「Bogus」が発行されました");
    ASSERT_EQ(Run.Trace.size(), 4u);
    EXPECT_EQ(Run.Trace[1], "200 スタートブック/スタートページ 0 @System");
    EXPECT_EQ(Run.Trace[2], "400 スタートブック/スタートページ 1 @System"); // the next tick
    EXPECT_EQ(Run.Trace[3], "400 スタートブック/スタートページ 2 @rem");
    EXPECT_TRUE(Skipping);
}
