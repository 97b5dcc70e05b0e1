// The player's windows through whole works on the headless clock: full screen entered
// and left by "@System" and on closing, by either way of covering the screen, and what
// "%_fullscreen%" tells the work; the debug window's run, step and pause driven by script
// lines, its lists and tabs, how it draws its items, and where it opens.
#include "app/rtm_debug.h"
#include "app/rtm_debug_art.h"
#include "app/rtm_lists.h"
#include "app/rtm_main.h"
#include "graphics/dyna_lst.h"
#include "platform/encoding.h"
#include "platform/headless/headless_platform.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace narvo;
using narvo::test::Sjis;
using narvo::test::TTempDir;

namespace {

const std::string RuntimeLibrary = std::string(NARVO_BUILD_DIR) + "/narvort5.nvl";

std::string Work(const std::string& Head, const std::string& Body) {
    return "///\n<Head=\"Narvo\">\nFileType=NV5\nStartBook=b\nStartPage=p\n" + Head +
           "<Head End>\n<Book=\"b\">\n<Page=\"p\">\n" + Body + "<Page End>\n<Book End>\n";
}

std::string SetValue(const std::string& Name, const std::string& Value) {
    return "ValueCtrl.ValueVar=%" + Name + "%\nValueCtrl.LeftValue=" + Value + "\n@ValueCtrl\n";
}

std::string System(const std::string& Word) {
    return "System.Command=" + Word + "\n@System\n";
}

// Ends the page with a jump to a page that waits a tick and jumps to itself, forever.
const std::string Idle = "Move.BookName=b\nMove.PageName=idle\n@Move\n<Page End>\n"
                         "<Page=\"idle\">\n@Effect\nMove.BookName=b\nMove.PageName=idle\n@Move\n";

// Something to look at inside the play at a virtual time (a script "dump" line).
struct TProbe {
    uint64_t Time;
    std::function<void(TfrmMain&)> Run;
};

struct TPlayOptions {
    THeadlessOptions Headless;
    bool DisplayModeSwitch = false;
    std::string Script; // besides the probes' "dump" lines
    std::vector<TProbe> Probes;
    // Called before each command runs, with its index on its page.
    std::function<void(TfrmMain&, int32_t)> OnCommand;
};

struct TPlay {
    bool Finished = false;
    uint64_t EndTime = 0;
    std::vector<std::string> Trace;           // "TIME PAGE INDEX MARKER"
    std::string FullScreenVar;                // "%_fullscreen%" at the end, "-" when never written
    uint8_t FullScreen = 0;                   // the main window's flag at the end
    bool WindowFullScreen = false;            // the platform window at the end
    THeadlessPlatform::TDisplayCounts Counts; // after the player closed
    TDisplayMode ModeAfter;                   // the display's mode after the player closed
};

TPlay Play(const std::string& Head, const std::string& Body, TPlayOptions Options = {}) {
    TTempDir Dir;
    std::string Text;
    for (const std::string& Line : TextToStringList(Work(Head, Body))) Text += Sjis(Line) + "\r\n";
    test::WriteFile(Dir / "work.nvf", Text);
    if (!Options.Headless.Until) Options.Headless.Until = 20000;
    THeadlessPlatform Platform(Options.Headless);
    std::string Script = Options.Script;
    for (const TProbe& Probe : Options.Probes) Script += std::to_string(Probe.Time) + " dump\n";
    TResultOr<std::vector<TScriptEvent>> Events = ParseInputScript(Script);
    EXPECT_TRUE(Events.Ok()) << Events.Error().Message();
    if (Events) Platform.SetScript(std::move(Events).TakeValue());

    TPlayerStart Start;
    Start.PlayerPath = "/nonexistent/narvo";
    Start.PackagePath = Dir / "work.nvf";
    Start.LibraryPath = RuntimeLibrary;
    Start.DisplayModeSwitch = Options.DisplayModeSwitch;
    TPlay Result;
    size_t NextProbe = 0;
    RunPlayer(
        Platform, Start,
        [&](TfrmMain& Main) {
            Platform.SetDumpHandler([&] {
                if (NextProbe < Options.Probes.size()) Options.Probes[NextProbe++].Run(Main);
            });
            Platform.SetDebugHandler([&Main](const TScriptEvent& Event) {
                if (Main.DebugInfo) RunDebugScriptWord(*Main.DebugInfo, Event.Text, Event.X);
            });
            Main.OnCommand = [&](int32_t Index, const std::string& Marker) {
                Result.Trace.push_back(std::to_string(Platform.Elapsed()) + " " +
                                       SjisToUtf8(Main.AccessControl->CommandCtrl.PageName()) +
                                       " " + std::to_string(Index) + " " + Marker);
                if (Options.OnCommand) Options.OnCommand(Main, Index);
            };
        },
        [&](TfrmMain& Main) {
            TStringList Values;
            Main.AccessControl->Variables.Copy_Values(Values);
            Result.FullScreenVar = ReadListString(Values, "_fullscreen", "-");
            Result.FullScreen = Main.FullScreen;
            Result.WindowFullScreen = Platform.Window().FullScreen();
        });
    Result.Finished = Platform.StopReason() == THeadlessPlatform::TStopReason::Terminated;
    Result.EndTime = Platform.Elapsed();
    Result.Counts = Platform.DisplayCounts();
    Result.ModeAfter = *Platform.Display().CurrentMode();
    return Result;
}

} // namespace

// -----------------------------------------------------------------------------------------
// Full screen
// -----------------------------------------------------------------------------------------

// Either way of covering the screen: entered once however often it is asked for, left
// by "WindowMode" and when the player closes, and "%_fullscreen%" follows what happened;
// a display that refuses leaves the window and the variable alone.
TEST(FullScreen, SwitchesOnceLeavesOnCloseAndTellsTheTruth) {
    struct {
        const char* Name;
        std::string Body;
        bool Refuse;
        const char* Var;    // "%_fullscreen%" at the end of the work
        uint8_t Flag;       // the main window's flag at the end
        int Entries, Exits; // switches to full screen and back, closing included
    } Cases[] = {
        {"twice", System("FullScreen") + System("FullScreen"), false, "1", 1, 1, 1},
        {"window mode in a window", System("WindowMode"), false, "-", 0, 0, 0},
        {"there and back and there",
         System("FullScreen") + System("WindowMode") + System("FullScreen"), false, "1", 1, 2, 2},
        {"back", System("FullScreen") + System("WindowMode"), false, "0", 0, 1, 1},
        {"refused", System("FullScreen") + System("WindowMode"), true, "-", 0, 0, 0},
    };
    for (bool SwitchMode : {false, true}) {
        for (const auto& C : Cases) {
            TPlayOptions Options;
            Options.DisplayModeSwitch = SwitchMode;
            Options.Headless.RefuseDisplayChange = C.Refuse;
            TPlay Run = Play("", C.Body + "@rem\n", Options);
            std::string Name =
                std::string(C.Name) + (SwitchMode ? " (display mode)" : " (desktop)");
            EXPECT_TRUE(Run.Finished) << Name;
            EXPECT_EQ(Run.FullScreenVar, C.Var) << Name;
            EXPECT_EQ(Run.FullScreen, C.Flag) << Name;
            int Entries = SwitchMode ? Run.Counts.ModeChanges : Run.Counts.FullScreenEntries;
            int Exits = SwitchMode ? Run.Counts.ModeRestores : Run.Counts.FullScreenExits;
            EXPECT_EQ(Entries, C.Entries) << Name;
            EXPECT_EQ(Exits, C.Exits) << Name;
            // Only the chosen way is used: the desktop's mode is never touched by default,
            // and the window never covers the desktop when the mode is switched instead.
            EXPECT_EQ(SwitchMode ? Run.Counts.FullScreenEntries : Run.Counts.ModeChanges, 0)
                << Name;
            EXPECT_EQ(Run.WindowFullScreen, !SwitchMode && C.Flag == 1) << Name;
            EXPECT_EQ(Run.ModeAfter, (TDisplayMode{1920, 1080, 32, 60})) << Name;
        }
    }
}

// Switching the display's mode asks for the work's own size, and a size the display does
// not offer is refused like any other refusal.
TEST(FullScreen, DisplayModeSwitchUsesTheWorksSize) {
    for (const auto& [Head, Switched] :
         {std::pair{"", true}, std::pair{"ImageWidth=800\nImageHeight=600\n", true},
          std::pair{"ImageWidth=333\n", false}}) {
        TDisplayMode During;
        TPlayOptions Options;
        Options.DisplayModeSwitch = true;
        Options.Probes.push_back(
            {1000, [&](TfrmMain& Main) { During = *Main.Platform.Display().CurrentMode(); }});
        Options.Headless.Until = 2000;
        TPlay Run = Play(Head, System("FullScreen") + Idle, Options);
        EXPECT_EQ(Run.FullScreenVar, Switched ? "1" : "-") << Head;
        std::string Size = std::to_string(During.Width) + "x" + std::to_string(During.Height);
        EXPECT_EQ(Size, !Switched ? "1920x1080" : Head[0] ? "800x600" : "640x480") << Head;
        EXPECT_EQ(During.RefreshRate, 60) << Head; // depth and frequency stay the user's
        EXPECT_EQ(Run.ModeAfter.Width, 1920) << Head;
    }
}

// -----------------------------------------------------------------------------------------
// The debug window
// -----------------------------------------------------------------------------------------

// Paused from the start, each step lets exactly one command through, after which the
// window shows what it did and holds the next; play lets the rest run.
TEST(DebugWindow, StepsOneCommandAtATimeByScript) {
    struct TSeen {
        uint8_t RunState;
        std::string Index;
        std::string A;
        TPicture Frame;
    };
    std::vector<TSeen> Seen;
    auto Look = [&](TfrmMain& Main) {
        TfrmDebugInfo& Debug = *Main.DebugInfo;
        Seen.push_back({Debug.RunState,
                        ReadListString(Debug.ProcessLines, "Stack.CommandIndex", "-"),
                        ReadListString(Debug.ValueLines, "a", "-"), Debug.Window()->ReadFrame()});
    };
    TPlayOptions Options;
    Options.Script = "0 debug pause\n1000 debug step\n2000 debug step\n3000 debug play\n";
    Options.Probes = {{900, Look}, {1500, Look}, {2500, Look}, {3500, Look}};
    TPlay Run = Play("DebugMode=1\n",
                     SetValue("a", "1") + SetValue("a", "2") + SetValue("a", "3") + Idle, Options);
    ASSERT_GE(Run.Trace.size(), 5u);
    EXPECT_EQ(
        std::vector<std::string>(Run.Trace.begin(), Run.Trace.begin() + 5),
        (std::vector<std::string>{"1000 _init 0 @Return", "2000 p 0 @ValueCtrl",
                                  "3000 p 1 @ValueCtrl", "3000 p 2 @ValueCtrl", "3000 p 3 @Move"}));
    ASSERT_EQ(Seen.size(), 4u);
    // Before any command nothing was collected; after each step the lists show it.
    EXPECT_EQ(Seen[0].RunState, TfrmDebugInfo::rsPause);
    EXPECT_EQ(Seen[0].Index, "-");
    EXPECT_EQ(Seen[1].RunState, TfrmDebugInfo::rsPause);
    EXPECT_EQ(Seen[1].Index, "0"); // back on the start page, before its first command
    EXPECT_EQ(Seen[2].RunState, TfrmDebugInfo::rsPause);
    EXPECT_EQ(Seen[2].Index, "1");
    EXPECT_EQ(Seen[2].A, "1");
    EXPECT_EQ(Seen[3].RunState, TfrmDebugInfo::rsRun);
    // The window was painted again after each step: each frame differs from the last.
    EXPECT_NE(Seen[1].Frame.Pixels, Seen[0].Frame.Pixels);
    EXPECT_NE(Seen[2].Frame.Pixels, Seen[1].Frame.Pixels);
}

// While the work runs, a tick of many commands costs a few paints, not one each, and the
// last paint shows what the last command left.
TEST(DebugWindow, RunningPaintsAtMostOnceAnIntervalAndShowsTheLastCommand) {
    std::vector<int> Paints;
    std::vector<TPicture> Frames;
    auto Look = [&](TfrmMain& Main) {
        Paints.push_back(Main.DebugInfo->PaintCount());
        Frames.push_back(Main.DebugInfo->Window()->ReadFrame());
        EXPECT_EQ(ReadListString(Main.DebugInfo->ValueLines, "n", "-"), "200");
        Main.DebugInfo->tbPlayClick(); // a change that paints again at once
    };
    TPlayOptions Options;
    Options.Script = "100 debug tab 2\n";
    Options.Probes = {{1000, Look}, {1100, Look}};
    std::string Loop = "ValueCtrl.ValueVar=%n%\nValueCtrl.LeftValue=%n%\nValueCtrl.Calc=Add\n"
                       "ValueCtrl.RightValue=1\n@ValueCtrl\nif.VariableType=Value\n"
                       "if.Compare=Up\nif.Variable1=%n%\nif.Variable2=200\n@if\n"
                       "Move.BookName=b\nMove.PageName=p\n@Move\n@endif\n";
    // The loop's 600 commands run in the tick at 200 ms; then a message of 60 characters
    // is revealed for seconds, without commands.
    Play("DebugMode=1\n",
         Loop + "MessageDraw.Text=" + std::string(60, 'x') + "\n@MessageDraw\n" + Idle, Options);
    ASSERT_EQ(Paints.size(), 2u);
    EXPECT_LE(Paints[0], 5);
    EXPECT_EQ(Paints[1], Paints[0] + 1);
    EXPECT_EQ(Frames[1].Pixels, Frames[0].Pixels); // nothing was left unpainted
}

// Closing the player while the debug window holds the interpreter ends the pause and
// the program; closing the debug window itself lets the interpreter run on.
TEST(DebugWindow, ClosingEndsThePause) {
    TPlayOptions Options;
    Options.Script = "0 debug pause\n1000 close\n";
    TPlay Closed = Play("DebugMode=1\n", SetValue("a", "1"), Options);
    EXPECT_TRUE(Closed.Finished);
    EXPECT_EQ(Closed.EndTime, 1000u);
    EXPECT_TRUE(Closed.Trace.empty());

    bool Hidden = false;
    Options.Script = "0 debug pause\n1000 debug close\n";
    Options.Probes = {
        {1500, [&](TfrmMain& Main) { Hidden = !Main.DebugInfo->Window()->Visible(); }}};
    TPlay Resumed = Play("DebugMode=1\n", SetValue("a", "1") + Idle, Options);
    EXPECT_TRUE(Hidden);
    ASSERT_GE(Resumed.Trace.size(), 3u);
    EXPECT_EQ(Resumed.Trace[0], "1000 _init 0 @Return");
    EXPECT_EQ(Resumed.Trace[1], "1000 p 0 @ValueCtrl");
}

// Without "DebugMode" there is no debug window: its script lines do nothing and no step
// ever waits. With it, the window opens 32 pixels right of the work's width.
TEST(DebugWindow, OpensBesideTheMainWindowOnlyInDebugMode) {
    struct {
        const char* Head;
        bool Debug;
        int Left;
    } Cases[] = {{"", false, 0},
                 {"DebugMode=0\n", false, 0},
                 {"DebugMode=1\n", true, 672},
                 {"DebugMode=1\nImageWidth=320\n", true, 352}};
    for (const auto& C : Cases) {
        bool Checked = false;
        TPlayOptions Options;
        Options.Script = "0 debug pause\n";
        Options.Probes = {{500, [&](TfrmMain& Main) {
                               Checked = true;
                               ASSERT_EQ(Main.DebugInfo != nullptr, C.Debug) << C.Head;
                               if (!Main.DebugInfo) return;
                               IWindow& Tool = *Main.DebugInfo->Window();
                               EXPECT_TRUE(Tool.Visible());
                               EXPECT_EQ(Tool.Left(), Main.Platform.Window().Left() + C.Left)
                                   << C.Head;
                               EXPECT_EQ(Tool.Top(), Main.Platform.Window().Top()) << C.Head;
                           }}};
        TPlay Run = Play(C.Head, SetValue("a", "1") + Idle, Options);
        EXPECT_TRUE(Checked);
        // Paused from the start with the window; at the first tick without it.
        EXPECT_EQ(Run.Trace.empty(), C.Debug) << C.Head;
        if (!C.Debug) {
            EXPECT_EQ(Run.Trace.at(1), "200 p 0 @ValueCtrl") << C.Head;
        }
    }
}

// The lists as the window shows them: numeric variables before string variables, each
// sorted without regard to case; layers from the top with hidden ones as "非表示"; dynamic
// items before layers, an item with neither picture nor text as "Unknown".
TEST(DebugWindow, ListsVariablesLayersAndItems) {
    std::vector<std::string> Variables, Screen;
    TPlayOptions Options;
    Options.OnCommand = [](TfrmMain& Main, int32_t Index) {
        if (Main.AccessControl->CommandCtrl.PageName() != "p" || Index != 0) return;
        auto Add = [&](const std::string& File, const std::string& Text) {
            auto Item = std::make_unique<TDynamicLayerList>();
            Item->Property.Text.Text = Text;
            ASSERT_TRUE(Item->BuildPicture(nullptr));
            Item->Property.Image.FileName = File;
            Main.ScreenControl->AddDynamicLayer(0, std::move(Item));
        };
        Add("", "");
        Add("", Sjis("とても長い説明文が三十二文字を超えるとそこで切られて見えなくなります"));
        Add("button.png", "");
    };
    Options.Probes = {{1000, [&](TfrmMain& Main) {
                           TfrmDebugInfo& Debug = *Main.DebugInfo;
                           Debug.SetTabIndex(2);
                           for (const std::string& Line : Debug.Items())
                               Variables.push_back(SjisToUtf8(Line));
                           Debug.SetTabIndex(1);
                           for (const std::string& Line : Debug.Items())
                               Screen.push_back(SjisToUtf8(Line));
                       }}};
    std::string Body = SetValue("b", "2") + SetValue("A", "1") + SetValue("_9", "9") +
                       "StringCtrl.StringVar=$Zed$\nStringCtrl.Text=z\n@StringCtrl\n"
                       "StringCtrl.StringVar=$alpha$\nStringCtrl.Text=a\n@StringCtrl\n" +
                       Idle;
    Play("DebugMode=1\n", Body, Options);
    EXPECT_EQ(Variables, (std::vector<std::string>{"_9=9", "A=1", "b=2", "alpha=a", "Zed=z"}));
    EXPECT_EQ(Screen,
              (std::vector<std::string>{
                  "button.png", "とても長い説明文が三十二文字を超えるとそこで切られて見えなくなり",
                  "Unknown", "テキストレイヤー=非表示", "背景レイヤー=非表示", "="}));
}

namespace {

// A debug window on its own, with lists set by hand.
struct TDebugBench {
    THeadlessPlatform Platform;
    TfrmDebugInfo Debug{Platform};

    TDebugBench() {
        Debug.ProcessLines = {"Stack.BookName=b", "Stack.PageName=p", "Stack.CommandIndex=3",
                              "@StackBorder", "Stack.CommandIndex=1"};
        for (int I = 0; I < 40; ++I) Debug.LayerLines.push_back("layer" + std::to_string(I) + "=x");
        Debug.DynamicLayerLines = {"item.png"};
        Debug.ValueLines = {"a=1", "b=2"};
        Debug.StringLines = {"s=text"};
        Debug.RefreshList();
    }

    // Item `Index` of the current tab drawn alone into a wide strip.
    TPicture Draw(int Index) {
        TPicture Strip(700, 16, 0x123456);
        Debug.lstDebugInfoDrawItem(Strip, Index, TDebugRect{0, 0, 700, 16});
        return Strip;
    }
};

TPicture Part(const TPicture& Picture, int X, int W) {
    TPicture Out(W, Picture.Height);
    for (int Y = 0; Y < Picture.Height; ++Y)
        std::copy(Picture.Row(Y) + X, Picture.Row(Y) + X + W, Out.Row(Y));
    return Out;
}

} // namespace

// Switching tabs keeps the selected line number where the new tab has that many lines,
// else selects the first; a refresh after a command keeps selection and scroll.
TEST(DebugWindow, TabsKeepTheSelectedLineWhereTheyCan) {
    TDebugBench B;
    TfrmDebugInfo& D = B.Debug;
    EXPECT_EQ(D.ItemIndex(), -1); // nothing is selected until the reader selects
    D.SetTabIndex(2);
    EXPECT_EQ(D.ItemIndex(), -1);
    struct {
        int From, Select, To;
        int Selected;
    } Moves[] = {
        {0, 3, 2, 0},  // five lines to three: line 3 is not there, the first is selected
        {2, 2, 0, 2},  // three to five: line 2 stays selected
        {1, 35, 0, 0}, // 41 to five
        {0, 4, 1, 4},  // five to 41
    };
    for (const auto& M : Moves) {
        D.SetTabIndex(M.From);
        D.SetItemIndex(M.Select);
        D.SetTabIndex(M.To);
        EXPECT_EQ(D.ItemIndex(), M.Selected) << M.From << " to " << M.To;
    }
    // From the Screen tab scrolled down to the Process tab and back.
    D.SetTabIndex(1);
    D.SetItemIndex(30);
    D.SetTopIndex(10);
    D.RefreshList(); // as after a command
    EXPECT_EQ(D.ItemIndex(), 30);
    EXPECT_EQ(D.TopIndex(), 10);
    D.SetTopIndex(99); // never past the point where the last line shows at the bottom
    EXPECT_EQ(
        D.TopIndex(),
        41 - LayoutDebugForm(DebugForm::InitialWidth, DebugForm::InitialHeight, 41).VisibleRows);
    D.SetTabIndex(0);
    EXPECT_EQ(D.ItemIndex(), 0);
    EXPECT_EQ(D.TopIndex(), 0);
    D.SetTopIndex(3); // five lines all fit
    EXPECT_EQ(D.TopIndex(), 0);
}

// An item shows its name and at most 32 characters of its value; the Process tab names
// the position's lines and leaves the borders between stack frames blank.
TEST(DebugWindow, DrawsItemsNamesAndValuesCut) {
    TDebugBench B;
    TfrmDebugInfo& D = B.Debug;
    std::string Long =
        Sjis("あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめも");
    D.StringLines = {"s=" + Long, "t=" + std::string(FirstCharacters(Long, 32)),
                     "u=" + std::string(FirstCharacters(Long, 31))};
    D.SetTabIndex(2);
    // Items 2, 3 and 4 hold 35, 32 and 31 characters; compare from the value column on.
    EXPECT_EQ(Part(B.Draw(2), 150, 550).Pixels, Part(B.Draw(3), 150, 550).Pixels);
    EXPECT_NE(Part(B.Draw(3), 150, 550).Pixels, Part(B.Draw(4), 150, 550).Pixels);
    // Images by tab: numeric variables first, then string variables.
    TPicture Value(16, 16, DebugForm::Window), String(16, 16, DebugForm::Window);
    DrawDebugImage(Value, DebugImage::Value, 0, 0);
    DrawDebugImage(String, DebugImage::String, 0, 0);
    EXPECT_EQ(Part(B.Draw(1), 0, 16).Pixels, Value.Pixels);
    EXPECT_EQ(Part(B.Draw(2), 0, 16).Pixels, String.Pixels);

    D.SetTabIndex(0);
    TPicture Border = B.Draw(3);
    EXPECT_TRUE(std::all_of(Border.Pixels.begin(), Border.Pixels.end(),
                            [](uint32_t P) { return P == DebugForm::Window; }));
    D.SetItemIndex(3);
    Border = B.Draw(3);
    EXPECT_TRUE(std::all_of(Border.Pixels.begin(), Border.Pixels.end(),
                            [](uint32_t P) { return P == DebugForm::Highlight; }));
    // "Stack.BookName" is shown as "ブック名" with the book's image; a name it does not
    // know is shown as it is, with the process image.
    D.ProcessLines[4] = Sjis("ブック名=b");
    D.RefreshList();
    TPicture Named = B.Draw(0), Plain = B.Draw(4);
    EXPECT_EQ(Part(Named, 16, 684).Pixels, Part(Plain, 16, 684).Pixels);
    EXPECT_NE(Part(Named, 0, 16).Pixels, Part(Plain, 0, 16).Pixels);
}
