// The reader takes part, through whole works on the headless clock: what ends each kind of
// wait, what clicks, keys and moves do in each state of the process, the choices of
// "@Select" (numbering, placing, the timed choice and its countdown page), the items of
// "@DynamicLayer" (defaults, pictures, clicks that move, call and call keeping the wait),
// "@StringInput", and the cursor over clickable items.
#include "app/rtm_main.h"
#include "graphics/dyna_lay.h"
#include "graphics/png_io.h"
#include "platform/encoding.h"
#include "platform/fonts.h"
#include "platform/headless/headless_platform.h"
#include "probe_script.h"
#include "system/limits.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace narvo;
using narvo::test::Sjis;
using narvo::test::TProbe;
using narvo::test::TTempDir;

namespace {

const std::string RuntimeLibrary = std::string(NARVO_BUILD_DIR) + "/narvort5.nvl";

struct TInputOptions {
    std::string Script; // input script lines ("MS VERB ARGS")
    std::vector<TProbe> Probes;
    uint64_t Until = 5000;
    uint32_t StartTick = 0x10000;
    bool Library = true;
};

struct TInputPlay {
    bool Finished = false;
    std::vector<std::string> Trace;   // "TIME BOOK/PAGE MARKER" in UTF-8
    std::vector<std::string> Cursors; // "TIME hand|default"
    std::vector<TDialogRecord> Dialogs;
    TStringList Texts; // string variables, Shift-JIS
    TPicture Frame;

    // "$name$" as UTF-8, "-" when it was never set.
    std::string Text(const std::string& Name) const {
        return SjisToUtf8(ReadListString(Texts, Sjis(Name), "-"));
    }
    // Where play went from a wait on page "p" that may lead to page "out":
    // "after@TIME" when it went on after the wait on "p", "out@TIME" when it went to
    // "out", empty when neither.
    std::string WhereItWent() const {
        if (int64_t T = TimeOf("b/p @StringCtrl"); T >= 0) return "after@" + std::to_string(T);
        if (int64_t T = TimeOf("b/out"); T >= 0) return "out@" + std::to_string(T);
        return "";
    }
    // The time at which the first command of that page ran ("BOOK/PAGE"), or -1.
    int64_t TimeOf(const std::string& Where) const {
        for (const std::string& Line : Trace) {
            size_t Space = Line.find(' ');
            size_t End = Space + 1 + Where.size();
            if (Line.compare(Space + 1, Where.size(), Where) == 0 &&
                (End == Line.size() || Line[End] == ' '))
                return std::stoll(Line.substr(0, Space));
        }
        return -1;
    }
};

// A folder with a work of one book "b" whose start page is "p", played from a plain
// scenario file, and the pictures beside it.
class TWork {
public:
    // A PNG of W by H beside the scenario: `Colour` everywhere, alpha 255 inside the
    // rectangle (OX, OY, OW, OH) and 0 outside it.
    void Png(const std::string& Name, int W, int H, uint32_t Colour, TPixelRect Opaque) {
        TPicture P(W, H, Colour);
        std::vector<uint8_t> Alpha(size_t(W) * size_t(H), 0);
        for (int Y = Opaque.Y; Y < Opaque.Y + Opaque.H; ++Y)
            for (int X = Opaque.X; X < Opaque.X + Opaque.W; ++X) Alpha[size_t(Y) * W + X] = 255;
        ASSERT_TRUE(SavePngFile(Dir_ / Name, P, Alpha.data()));
    }

    TInputPlay Play(const std::string& Pages, const TInputOptions& Options = {}) {
        std::string Text =
            "///\n<Head=\"Narvo\">\nFileType=NV5\nStartBook=b\nStartPage=p\n<Head End>\n"
            "<Book=\"b\">\n" +
            Pages + "<Book End>\n";
        std::string Bytes;
        for (const std::string& Line : TextToStringList(Text)) Bytes += Sjis(Line) + "\r\n";
        test::WriteFile(Dir_ / "work.nvf", Bytes);

        THeadlessOptions Headless;
        Headless.Until = Options.Until;
        Headless.StartTick = Options.StartTick;
        THeadlessPlatform Platform(Headless);
        TResultOr<std::vector<TScriptEvent>> Parsed = ParseInputScript(Options.Script);
        EXPECT_TRUE(Parsed) << Parsed.Error().Message();
        std::vector<TScriptEvent> Script =
            Parsed ? std::move(Parsed).TakeValue() : std::vector<TScriptEvent>{};
        test::AddProbeShots(Script, Options.Probes);
        Platform.SetScript(std::move(Script));

        TInputPlay Run;
        TfrmMain* Main = nullptr;
        Platform.SetShotHandler([&](const std::string& Index) {
            if (Main) test::RunProbe(Options.Probes, Index, *Main);
        });
        Platform.SetCursorListener([&](TCursorKind Kind) {
            Run.Cursors.push_back(std::to_string(Platform.Elapsed()) +
                                  (Kind == TCursorKind::Hand ? " hand" : " default"));
        });
        TPlayerStart Start;
        Start.PlayerPath = "/nonexistent/narvo";
        Start.PackagePath = Dir_ / "work.nvf";
        Start.LibraryPath = Options.Library ? RuntimeLibrary : "/nonexistent/narvort5.nvl";
        RunPlayer(
            Platform, Start,
            [&](TfrmMain& M) {
                Main = &M;
                M.OnCommand = [&](int32_t, const std::string& Marker) {
                    const TCommandCtrl& Commands = M.AccessControl->CommandCtrl;
                    Run.Trace.push_back(std::to_string(Platform.Elapsed()) + " " +
                                        SjisToUtf8(Commands.BookName()) + "/" +
                                        SjisToUtf8(Commands.PageName()) + " " + SjisToUtf8(Marker));
                };
            },
            [&](TfrmMain& M) {
                M.AccessControl->Variables.Copy_Texts(Run.Texts);
                Main = nullptr;
            });
        Run.Finished = Platform.StopReason() == THeadlessPlatform::TStopReason::Terminated;
        Run.Dialogs = Platform.DialogLog();
        Run.Frame = Platform.Window().ReadFrame();
        return Run;
    }

private:
    TTempDir Dir_;
};

std::string Page(const std::string& Name, const std::string& Body) {
    return "<Page=\"" + Name + "\">\n" + Body + "<Page End>\n";
}

std::string SetText(const std::string& Name, const std::string& Value) {
    return "StringCtrl.StringVar=$" + Name + "$\nStringCtrl.Text=" + Value + "\n@StringCtrl\n";
}

// An invisible clickable area of window 0 that moves to page `Target` of "b".
std::string Area(int Left, int Top, int Width, int Height, const std::string& Target,
                 const std::string& More = "") {
    return "DynamicLayer.Clickable.Mode=All\nDynamicLayer.Clickable.BookName=b\n"
           "DynamicLayer.Clickable.PageName=" +
           Target + "\nDynamicLayer.Area.Left=" + std::to_string(Left) +
           "\nDynamicLayer.Area.Top=" + std::to_string(Top) +
           "\nDynamicLayer.Area.Width=" + std::to_string(Width) +
           "\nDynamicLayer.Area.Height=" + std::to_string(Height) + "\n" + More + "@DynamicLayer\n";
}

// Window 0's items from the top.
std::vector<const TDynamicLayerList*> ItemsOf(TfrmMain& Main) {
    std::vector<const TDynamicLayerList*> Out;
    for (const TDynamicLayerList* I =
             Main.ScreenControl->GetWindow(0)->Screen->DynamicLayer.Items();
         I; I = I->Older)
        Out.push_back(I);
    return Out;
}

// The texts of window 0's items from the top, in UTF-8 ("" for an item without text).
std::vector<std::string> ItemTexts(TfrmMain& Main) {
    std::vector<std::string> Out;
    for (const TDynamicLayerList* I : ItemsOf(Main))
        Out.push_back(SjisToUtf8(I->Property.Text.Text));
    return Out;
}

} // namespace

// --- Waits ---------------------------------------------------------------------------------

// Each row: the wait's properties, the items laid out before it, the reader's input, and
// where play went on and when ("" when the wait never ended). The wait starts at 200 ms;
// clicks fall on (300, 300) outside every item or on (120, 120) inside the item.
TEST(Waits, WhatEndsEachKindOfWait) {
    const std::string Always = Area(100, 100, 50, 50, "out", "DynamicLayer.ActiveMode=Always\n");
    const std::string Waiting = Area(100, 100, 50, 50, "out");
    struct TCase {
        const char* Name;
        std::string Wait;
        std::string Items;
        std::string Script;
        std::string Expected; // "PAGE@TIME", or "" for a wait that never ends
    } Cases[] = {
        {"defaults ignore clicks and keys", "", "", "1000 click 300 300\n1100 key space\n", ""},
        {"defaults: an Always item leads out", "", Always, "1000 click 120 120\n", "out@1000"},
        {"defaults: a Waiting item is not active", "", Waiting, "1000 click 120 120\n", ""},
        {"timer", "Wait.TimeBreak=1\nWait.Time=1000\n", "", "", "after@1200"},
        {"timer ignores plain clicks", "Wait.TimeBreak=1\nWait.Time=1000\n", "",
         "500 click 300 300\n", "after@1200"},
        {"Keypress: a click", "Wait.InputBreak=1\n", "", "1000 click 300 300\n", "after@1000"},
        {"Keypress: Space", "Wait.InputBreak=1\n", "", "1100 key space\n", "after@1200"},
        {"Keypress: Enter", "Wait.InputBreak=1\n", "", "1100 key enter\n", "after@1200"},
        {"Keypress: other keys", "Wait.InputBreak=1\n", "", "1100 key a\n1150 key escape\n", ""},
        {"Keypress: an item is followed", "Wait.InputBreak=1\n", Waiting, "1000 click 120 120\n",
         "out@1000"},
        {"Clickable: plain clicks and keys", "Wait.InputBreak=1\nWait.Input=Clickable\n", Waiting,
         "1000 click 300 300\n1100 key space\n", ""},
        {"Clickable: an item", "Wait.InputBreak=1\nWait.Input=Clickable\n", Waiting,
         "1000 click 120 120\n", "out@1000"},
        {"clickable in another case is Keypress", "Wait.InputBreak=1\nWait.Input=clickable\n", "",
         "1000 click 300 300\n", "after@1000"},
        {"timer and items: the timer",
         "Wait.TimeBreak=1\nWait.Time=1000\nWait.InputBreak=1\n"
         "Wait.Input=Clickable\n",
         Waiting, "700 click 300 300\n", "after@1200"},
        {"timer and items: an item",
         "Wait.TimeBreak=1\nWait.Time=1000\nWait.InputBreak=1\n"
         "Wait.Input=Clickable\n",
         Waiting, "700 click 120 120\n", "out@800"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TWork Work;
        TInputOptions Options;
        Options.Script = C.Script;
        TInputPlay Run = Work.Play(Page("p", C.Items + C.Wait + "@Wait\n" + SetText("r", "after")) +
                                       Page("out", SetText("r", "out")),
                                   Options);
        EXPECT_EQ(Run.WhereItWent(), C.Expected);
        EXPECT_EQ(Run.Finished, !C.Expected.empty());
    }
}

// A timed wait that starts just before the 32-bit tick count wraps ends after its time,
// neither at once nor 49 days later.
TEST(Waits, ATimedWaitEndsOnTimeAcrossTheWrapOfTheTickCount) {
    TWork Work;
    TInputOptions Options;
    Options.StartTick = 0xFFFFFFFFu - 500;
    TInputPlay Run = Work.Play(
        Page("p", "Wait.TimeBreak=1\nWait.Time=1000\n@Wait\n" + SetText("r", "after")), Options);
    EXPECT_EQ(Run.TimeOf("b/p @StringCtrl"), 1200);
    EXPECT_TRUE(Run.Finished);
}

// A message pauses between its characters and at its key wait, and input then works as in
// a plain wait: a plain click does nothing between characters, a key at the key wait
// resumes the text at once, and an "Always" item is followed even mid-message.
TEST(Waits, InputWhileAMessageIsRevealed) {
    struct TCase {
        const char* Name;
        std::string Script;
        std::string Expected; // "PAGE@TIME" of the command after the message
    } Cases[] = {
        {"no input", "", ""},
        {"a plain click between characters", "250 click 300 300\n", ""},
        // The last character at once (2051), not at the next tick, and its pause after it.
        {"a key at the key wait", "2050 key enter\n", "after@2111"},
        // Followed at once; the message goes on to its end (and its key wait) first.
        {"an Always item", "250 click 120 120\n2050 key enter\n", "out@2111"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TWork Work;
        TInputOptions Options;
        Options.Script = C.Script;
        TInputPlay Run =
            Work.Play(Page("p", Area(100, 100, 50, 50, "out", "DynamicLayer.ActiveMode=Always\n") +
                                    "MessageDraw.Text=あいうえお<KEY>か\n@MessageDraw\n" +
                                    SetText("r", "after")) +
                          Page("out", SetText("r", "out")),
                      Options);
        EXPECT_EQ(Run.WhereItWent(), C.Expected);
    }
}

// A click clears the skipping of messages in any state; keys never do.
TEST(Waits, OnlyAClickStopsTheSkippingOfMessages) {
    TWork Work;
    TInputOptions Options;
    std::vector<int> Skip;
    auto Look = [&](TfrmMain& M) { Skip.push_back(M.AccessControl->Process.MessageSkip); };
    Options.Script = "500 key space\n700 click 300 300\n";
    Options.Probes = {{600, Look}, {800, Look}};
    Work.Play(Page("p", "System.Command=MessageSkip\n@System\n@Effect\n@Effect\n@Effect\n@Effect\n"
                        "@Effect\n@Effect\n"),
              Options);
    EXPECT_EQ(Skip, (std::vector<int>{1, 0}));
}

// Only the left button counts.
TEST(Waits, OtherButtonsDoNothing) {
    TWork Work;
    TInputOptions Options;
    Options.Probes = {{1000, [](TfrmMain& M) {
                           M.FormMouseDown(TMouseButton::Right, 300, 300);
                           M.FormMouseDown(TMouseButton::Middle, 300, 300);
                       }}};
    TInputPlay Run =
        Work.Play(Page("p", "Wait.InputBreak=1\n@Wait\n" + SetText("r", "after")), Options);
    EXPECT_EQ(Run.TimeOf("b/p @StringCtrl"), -1);
}

// How the process's click mode decides which items the mouse makes active: while a choice
// waits ("@Select"), items of the "Waiting" mode; in a plain "@Wait" only "Always" items;
// never while commands run.
TEST(Waits, TheClickModeDecidesWhichItemsBecomeActive) {
    struct TCase {
        const char* Name;
        std::string Wait;
        bool WaitingActive;
        bool AlwaysActive;
    } Cases[] = {
        {"choice wait", "Select.Text1=a\nSelect.Page1=p\nSelect.Area.Top=400\n@Select\n", true,
         true},
        {"plain wait", "@Wait\n", false, true},
        {"running", "@Effect\n@Effect\n@Effect\n@Effect\n@Effect\n@Effect\n@Effect\n@Effect\n",
         false, false},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TWork Work;
        TInputOptions Options;
        Options.Script = "1000 move 20 20\n1100 move 220 20\n";
        std::vector<bool> Active;
        auto Look = [&](TfrmMain& M) {
            for (const TDynamicLayerList* I : ItemsOf(M))
                if (I->Property.AttrID == 5)
                    Active.push_back(I->Property.Status == TDLStatus::Active);
        };
        Options.Probes = {{1050, Look}, {1150, Look}};
        Work.Play(Page("p", Area(0, 0, 100, 100, "p", "DynamicLayer.AttrID=5\n") +
                                Area(200, 0, 100, 100, "p",
                                     "DynamicLayer.AttrID=5\nDynamicLayer.ActiveMode=Always\n") +
                                C.Wait),
                  Options);
        // From the top: the "Always" item, then the other; over the other, then over it.
        EXPECT_EQ(Active, (std::vector<bool>{false, C.WaitingActive, C.AlwaysActive, false}));
    }
}

// --- Choices -------------------------------------------------------------------------------

// Each row: choices as "TEXT>PAGE" (an empty text or page where given), the texts shown
// from the top, and their tops from the first.
TEST(Choices, NumberingAndPlacing) {
    auto Choices = [](std::vector<std::pair<std::string, std::string>> List) {
        std::string Out;
        for (size_t I = 0; I < List.size(); ++I) {
            std::string N = std::to_string(I + 1);
            Out += "Select.Text" + N + "=" + List[I].first + "\nSelect.Page" + N + "=" +
                   List[I].second + "\n";
        }
        return Out;
    };
    std::vector<std::pair<std::string, std::string>> TwentyOne;
    for (int I = 1; I <= 21; ++I) TwentyOne.emplace_back("c" + std::to_string(I), "q");
    struct TCase {
        const char* Name;
        std::string Props;
        std::vector<std::string> Shown; // from the top: the last choice first
    } Cases[] = {
        {"two", Choices({{"一", "q"}, {"二", "q"}}), {"二", "一"}},
        {"an empty text is skipped", Choices({{"", "q"}, {"二", "q"}}), {"二"}},
        {"an empty page stops", Choices({{"一", ""}, {"二", "q"}}), {}},
        {"a text from variables", Choices({{"$who$", "q"}}), {"花子"}},
        {"twenty at most", Choices(TwentyOne), {}},
    };
    // The twenty-first is never read.
    for (int I = 20; I >= 1; --I) Cases[4].Shown.push_back("c" + std::to_string(I));
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TWork Work;
        TInputOptions Options;
        std::vector<std::string> Shown;
        std::vector<int> Tops, Heights, Lefts, Widths;
        Options.Probes = {{1000, [&](TfrmMain& M) {
                               Shown = ItemTexts(M);
                               for (const TDynamicLayerList* I : ItemsOf(M)) {
                                   Tops.insert(Tops.begin(), I->Property.Top);
                                   Heights.insert(Heights.begin(), I->Property.Height);
                                   Lefts.push_back(I->Property.Left);
                                   Widths.push_back(I->Property.Width);
                               }
                           }}};
        Work.Play(Page("p", SetText("who", "花子") + "Select.Area.Left=40\nSelect.Area.Top=50\n" +
                                C.Props + "@Select\n"),
                  Options);
        EXPECT_EQ(Shown, C.Shown);
        // Stacked down from the area's top, each as high as its text, at the window's width
        // when the area gives none.
        for (size_t I = 0; I < Tops.size(); ++I) {
            EXPECT_EQ(Tops[I], I == 0 ? 50 : Tops[I - 1] + Heights[I - 1]);
            EXPECT_GT(Heights[I], 10);
            EXPECT_EQ(Lefts[I], 40);
            EXPECT_EQ(Widths[I], 640);
        }
    }
}

// A click on a choice by its position plays on its page; every choice goes, and items of
// attribute 0 went when the choices came.
TEST(Choices, AClickOnAChoiceGoesToItsPage) {
    TWork Work;
    TInputOptions Options;
    std::vector<std::string> Before, After;
    // The middle of the second choice: lines of the 16-point face from 50.
    TFont Font{Sjis("ＭＳ ゴシック"), 16, 0, false, false};
    int Line = FindFontInstance(Font).Height();
    Options.Script = "1000 click 60 " + std::to_string(50 + Line + Line / 2) + "\n";
    Options.Probes = {{900, [&](TfrmMain& M) { Before = ItemTexts(M); }},
                      {1100, [&](TfrmMain& M) { After = ItemTexts(M); }}};
    TInputPlay Run = Work.Play(
        Page("p", "DynamicLayer.Type=Text\nDynamicLayer.Text.Text=残る\nDynamicLayer.AttrID=3\n"
                  "@DynamicLayer\n@DynamicLayer\n" // defaults: attribute 0
                  "Select.Area.Left=40\nSelect.Area.Top=50\nSelect.Area.Width=200\n"
                  "Select.Text1=右\nSelect.Page1=right\nSelect.Text2=左\nSelect.Page2=left\n"
                  "@Select\n" +
                      SetText("r", "after")) +
            Page("right", SetText("r", "right")) + Page("left", SetText("r", "left") + "@Wait\n"),
        Options);
    EXPECT_EQ(Before, (std::vector<std::string>{"左", "右", "残る"}));
    EXPECT_EQ(After, (std::vector<std::string>{"残る"}));
    EXPECT_EQ(Run.Text("r"), "left");
    EXPECT_EQ(Run.TimeOf("b/left"), 1000);
    EXPECT_EQ(Run.Cursors, (std::vector<std::string>{"1000 hand"}));
}

// The area taken from a layer: its left, top and width; a layer that does not exist is
// reported and leaves the area as the properties give it.
TEST(Choices, TheAreaComesFromALayer) {
    for (const char* Layer : {"背景レイヤー", "ない"}) {
        SCOPED_TRACE(Layer);
        TWork Work;
        TInputOptions Options;
        const TDynamicLayerList* Seen = nullptr;
        TDLProperty Choice;
        Options.Probes = {{1000, [&](TfrmMain& M) {
                               Seen = ItemsOf(M).at(0);
                               Choice = Seen->Property;
                           }}};
        TInputPlay Run = Work.Play(
            Page("p", "Layer.Name=背景レイヤー\nLayer.Pos.Change=1\nLayer.Pos.Left=30\n"
                      "Layer.Pos.Top=70\nLayer.Size.Change=1\nLayer.Size.Width=300\n"
                      "Layer.Size.Height=90\nLayer.ScrnRefresh=0\n@LayerCtrl\n"
                      "Select.Area.Left=5\nSelect.Area.Top=6\nSelect.Area.Width=7\n"
                      "Select.Area.Import=1\nSelect.Area.ImportLayer=" +
                          std::string(Layer) + "\nSelect.Text1=一\nSelect.Page1=q\n@Select\n"),
            Options);
        ASSERT_NE(Seen, nullptr);
        bool Found = std::string(Layer) == "背景レイヤー";
        EXPECT_EQ(Choice.Left, Found ? 30 : 5);
        EXPECT_EQ(Choice.Top, Found ? 70 : 6);
        EXPECT_EQ(Choice.Width, Found ? 300 : 7);
        EXPECT_EQ(Run.Dialogs.size(), Found ? 0u : 1u);
    }
}

// A timed choice: the runtime library's countdown page runs at once, before the reader can
// choose, and shows the seconds left; when the time runs out the choices and the gauge go
// and play goes on after "@Select".
TEST(Choices, ATimedChoiceRunsOut) {
    TWork Work;
    TInputOptions Options;
    std::vector<std::string> Items;
    std::vector<int> GaugeFrames;
    auto Gauge = [&](TfrmMain& M) {
        for (const TDynamicLayerList* I : ItemsOf(M))
            if (I->Property.Image.FileName == "_timer_gauge.png")
                GaugeFrames.push_back(I->Property.AnimeIndex);
    };
    Options.Until = 8000;
    Options.Probes = {
        {1000,
         [&](TfrmMain& M) {
             for (const TDynamicLayerList* I : ItemsOf(M))
                 Items.push_back(I->Property.Image.FileName.empty()
                                     ? SjisToUtf8(I->Property.Text.Text)
                                     : I->Property.Image.FileName);
             Gauge(M);
         }},
        {3000, Gauge},
        {5600, [&](TfrmMain& M) { Items.push_back(std::to_string(ItemsOf(M).size())); }}};
    TInputPlay Run =
        Work.Play(Page("p", "Select.Text1=一\nSelect.Page1=q\nSelect.Text2=二\nSelect.Page2=q\n"
                            "Select.Timeout=1\nSelect.Time=5000\n@Select\n" +
                                SetText("r", "after") + "@Wait\n") +
                      Page("q", SetText("r", "chosen")),
                  Options);
    // The countdown's page runs in the same tick as the choice, then the wait goes on.
    std::vector<std::string> Expected{
        "200 _system/_init @Return",  "200 b/p @Select",      "200 _system/_timer @DynamicLayer",
        "200 _system/_timer @Return", "5200 b/p @StringCtrl", "5200 b/p @Wait"};
    EXPECT_EQ(Run.Trace, Expected);
    // The gauge above the two choices; 4.2 s left at 1000 (frame 10 - 4), 2.2 s at 3000.
    EXPECT_EQ(Items, (std::vector<std::string>{"_timer_gauge.png", "二", "一", "0"}));
    EXPECT_EQ(GaugeFrames, (std::vector<int>{6, 8}));
    EXPECT_EQ(Run.Text("r"), "after");
}

// A click on a timed choice takes the gauge away with the choices, and the timer of the
// wait no longer counts.
TEST(Choices, AClickOnATimedChoiceTakesTheGaugeToo) {
    TWork Work;
    TInputOptions Options;
    size_t Left = 99;
    Options.Script = "1000 click 10 8\n";
    Options.Probes = {{1100, [&](TfrmMain& M) { Left = ItemsOf(M).size(); }}};
    TInputPlay Run = Work.Play(
        Page("p", "Select.Text1=一\nSelect.Page1=q\nSelect.Timeout=1\nSelect.Time=3000\n"
                  "@Select\n" +
                      SetText("r", "after")) +
            Page("q", SetText("r", "chosen") + "Wait.TimeBreak=1\nWait.Time=5000\n@Wait\n"),
        Options);
    EXPECT_EQ(Left, 0u);
    EXPECT_EQ(Run.Text("r"), "chosen");
    EXPECT_EQ(Run.TimeOf("b/p @StringCtrl"), -1);
}

// Without the runtime library a timed choice still runs out, without a countdown, and play
// goes on; there is no hand cursor either.
TEST(Choices, ATimedChoiceWithoutTheRuntimeLibrary) {
    TWork Work;
    TInputOptions Options;
    Options.Library = false;
    Options.Script = "1000 move 10 8\n";
    TInputPlay Run =
        Work.Play(Page("p", "Select.Text1=一\nSelect.Page1=q\nSelect.Timeout=1\nSelect.Time=1000\n"
                            "@Select\n" +
                                SetText("r", "after")),
                  Options);
    EXPECT_EQ(Run.Text("r"), "after");
    EXPECT_EQ(Run.TimeOf("b/p @StringCtrl"), 1200);
    ASSERT_EQ(Run.Dialogs.size(), 1u); // the library that could not be opened, only
    EXPECT_EQ(Run.Cursors, std::vector<std::string>{});
}

// A choice without any choice (a text without its page) still waits: clicks and keys do
// not end it, its timer does.
TEST(Choices, NoChoicesStillWait) {
    TWork Work;
    TInputOptions Options;
    Options.Script = "500 click 10 10\n600 key space\n";
    TInputPlay Run =
        Work.Play(Page("p", "Select.Text1=一\nSelect.Timeout=1\nSelect.Time=1000\n@Select\n" +
                                SetText("r", "after")),
                  Options);
    EXPECT_EQ(Run.TimeOf("b/p @StringCtrl"), 1200);
}

// --- Dynamic items -------------------------------------------------------------------------

// "@DynamicLayer" with no properties: an invisible item of the whole window, attribute 0,
// that the mouse never makes active; the next "@Select" removes it.
TEST(DynamicItems, DefaultsAndTheNextChoiceRemovesThem) {
    TWork Work;
    TInputOptions Options;
    TDLProperty First;
    bool HasPicture = true;
    std::vector<std::string> After;
    Options.Probes = {{300,
                       [&](TfrmMain& M) {
                           First = ItemsOf(M).at(0)->Property;
                           HasPicture = ItemsOf(M).at(0)->Picture != nullptr;
                       }},
                      {1000, [&](TfrmMain& M) { After = ItemTexts(M); }}};
    Work.Play(Page("p", "@DynamicLayer\n@Effect\nSelect.Text1=一\nSelect.Page1=q\n@Select\n"),
              Options);
    EXPECT_FALSE(HasPicture);
    EXPECT_EQ(First.AttrID, 0);
    EXPECT_EQ(First.Left, 0);
    EXPECT_EQ(First.Top, 0);
    EXPECT_EQ(First.Width, 640);
    EXPECT_EQ(First.Height, 480);
    EXPECT_EQ(First.ActiveArea, TDLActiveArea::None);
    EXPECT_EQ(First.ActiveMode, TDLActiveMode::Disable);
    EXPECT_EQ(After, (std::vector<std::string>{"一"}));
}

// Image items: the picture gives the rectangle (one cell of its grid); one frame is never
// animated whatever the type; "Repeat" runs on; "Once" and "Timer" start at frame 1; a
// picture that does not load gives a text item naming it.
TEST(DynamicItems, PicturesFramesAndAnimation) {
    TWork Work;
    Work.Png("strip.png", 40, 20, 0x336699, {0, 0, 40, 20});
    auto Image = [](const std::string& Attr, const std::string& Count, const std::string& Type) {
        return "DynamicLayer.Type=Image\nDynamicLayer.Image.FileName=strip.png\n"
               "DynamicLayer.Image.AnimeCount=" +
               Count + "\nDynamicLayer.Image.DivideCount=2\nDynamicLayer.Image.AnimeType=" + Type +
               "\nDynamicLayer.AttrID=" + Attr + "\nDynamicLayer.Area.Left=5\n@DynamicLayer\n";
    };
    TInputOptions Options;
    std::map<int, std::vector<int>> Frames;
    std::map<int, TDLProperty> Props;
    auto Look = [&](TfrmMain& M) {
        for (const TDynamicLayerList* I : ItemsOf(M)) {
            Frames[I->Property.AttrID].push_back(I->Property.AnimeIndex);
            Props[I->Property.AttrID] = I->Property;
        }
    };
    Options.Probes = {{300, Look}, {900, Look}, {1500, Look}, {3000, Look}};
    Work.Play(Page("p", Image("1", "1", "Repeat") + Image("2", "4", "Repeat") +
                            Image("3", "4", "Once") + Image("4", "4", "None") +
                            "DynamicLayer.Type=Image\nDynamicLayer.Image.FileName=none.png\n"
                            "DynamicLayer.AttrID=9\n@DynamicLayer\n@Wait\n"),
              Options);
    EXPECT_EQ(Frames[1], (std::vector<int>{0, 0, 0, 0}));
    EXPECT_NE(Frames[2][0], Frames[2][1]); // every half second one frame on
    EXPECT_NE(Frames[2][1], Frames[2][2]);
    EXPECT_EQ(Frames[3].front(), 1); // "Once" starts at frame 1 and comes to rest at 0
    EXPECT_EQ(Frames[3].back(), 0);
    EXPECT_EQ(Frames[4], (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(Props[2].Left, 5);
    EXPECT_EQ(Props[2].Width, 10);  // 40 pixels, 4 frames
    EXPECT_EQ(Props[2].Height, 10); // 20 pixels, 2 rows
    EXPECT_EQ(Props[1].Image.AnimeType, TDLAnimeType::None);
    EXPECT_EQ(SjisToUtf8(Props[9].Text.Text), "Image load error - \"none.png\"");
    EXPECT_TRUE(Props[9].Image.FileName.empty());
}

// Two overlapping clickable items: the later one is on top and takes the click; an
// "Opaque" item reacts only where its picture is opaque.
TEST(DynamicItems, TheLaterItemOnTopTakesTheClick) {
    struct TCase {
        const char* Script;
        const char* Expected;
    } Cases[] = {
        {"1000 click 60 60\n", "upper"},   // in both
        {"1000 click 20 20\n", "lower"},   // in the lower alone
        {"1000 click 125 105\n", "lower"}, // the opaque item's clear part: the one below
        {"1000 click 105 105\n", "opaque"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Script);
        TWork Work;
        Work.Png("half.png", 40, 20, 0x00FF00, {0, 0, 20, 20});
        TInputOptions Options;
        Options.Script = C.Script;
        TInputPlay Run = Work.Play(
            Page("p", Area(0, 0, 200, 200, "lower") + Area(50, 50, 50, 50, "upper") +
                          "DynamicLayer.Type=Image\nDynamicLayer.Image.FileName=half.png\n"
                          "DynamicLayer.Clickable.Mode=Opaque\nDynamicLayer.Clickable.BookName=b\n"
                          "DynamicLayer.Clickable.PageName=opaque\nDynamicLayer.Area.Left=100\n"
                          "DynamicLayer.Area.Top=100\n@DynamicLayer\n"
                          "Wait.InputBreak=1\nWait.Input=Clickable\n@Wait\n") +
                Page("lower", SetText("r", "lower")) + Page("upper", SetText("r", "upper")) +
                Page("opaque", SetText("r", "opaque")),
            Options);
        EXPECT_EQ(Run.Text("r"), C.Expected);
    }
}

// The three ways a click leads on: a move, a call that returns after the wait, and a call
// that keeps the wait, whose return waits again. Clear-on-click removes the item's kind.
TEST(DynamicItems, MoveCallAndCallKeepingTheWait) {
    struct TCase {
        const char* Move;
        const char* Marks;
        int64_t After; // when the command after the wait ran, -1 never
    } Cases[] = {
        {"", "sub", -1},                                           // moved away for good
        {"DynamicLayer.Clickable.Move=Call\n", "sub,after", 1000}, // back after the wait
        {"DynamicLayer.Clickable.Move=Call\nDynamicLayer.Clickable.KeepExecuteMode=1\n",
         "sub,after", 2000}, // back into the wait, which the key at 2000 ends
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Move);
        TWork Work;
        TInputOptions Options;
        Options.Script = "1000 click 20 20\n2000 key space\n";
        size_t ItemsAfterClick = 99;
        Options.Probes = {{1500, [&](TfrmMain& M) { ItemsAfterClick = ItemsOf(M).size(); }}};
        TInputPlay Run = Work.Play(
            Page("p", Area(0, 0, 50, 50, "sub",
                           std::string(C.Move) +
                               "DynamicLayer.Clickable.Clear=1\nDynamicLayer.AttrID=7\n") +
                          "Wait.InputBreak=1\n@Wait\n" + SetText("m", "$m$,after") +
                          "Wait.TimeBreak=1\nWait.Time=100000\n@Wait\n") +
                Page("sub", SetText("m", "sub") + "@Return\n@Wait\n"),
            Options);
        EXPECT_EQ(Run.Text("m"), C.Marks);
        EXPECT_EQ(Run.TimeOf("b/p @StringCtrl"), C.After);
        EXPECT_EQ(ItemsAfterClick, 0u); // cleared with its attribute
    }
}

// "@DynamicLayerClear" removes one attribute; a text item takes window 0's font at 16 in
// black, laid out at its width.
TEST(DynamicItems, ClearByAttributeAndTextItems) {
    TWork Work;
    TInputOptions Options;
    std::vector<std::string> Before, After;
    TDLProperty Text;
    Options.Probes = {{300,
                       [&](TfrmMain& M) {
                           Before = ItemTexts(M);
                           Text = ItemsOf(M).at(0)->Property;
                       }},
                      {700, [&](TfrmMain& M) { After = ItemTexts(M); }}};
    auto TextItem = [](const std::string& Text, int Attr) {
        return "DynamicLayer.Type=Text\nDynamicLayer.Text.Text=" + Text +
               "\nDynamicLayer.Area.Width=120\nDynamicLayer.AttrID=" + std::to_string(Attr) +
               "\n@DynamicLayer\n";
    };
    Work.Play(Page("p", SetText("n", "名前") + TextItem("一", 1) + TextItem("二", 2) +
                            TextItem("$n$", 1) +
                            "@Effect\n@Effect\nDynamicLayerClear.AttrID=1\n@DynamicLayerClear\n"
                            "@Wait\n"),
              Options);
    EXPECT_EQ(Before, (std::vector<std::string>{"名前", "二", "一"}));
    EXPECT_EQ(After, (std::vector<std::string>{"二"}));
    EXPECT_EQ(Text.Width, 120);
    EXPECT_EQ(Text.Text.FontSize, 16);
    EXPECT_EQ(Text.Text.FontColor, clBlack);
    EXPECT_EQ(Text.ActiveMode, TDLActiveMode::Disable); // "Auto", not clickable
}

// A text item asked for wider than any window is laid out at the widest window instead of
// costing gigabytes.
TEST(DynamicItems, AnAbsurdWidthIsHeldToTheLargestWindow) {
    TWork Work;
    TInputOptions Options;
    std::vector<int> Widths;
    Options.Probes = {{300, [&](TfrmMain& M) {
                           for (const TDynamicLayerList* I : ItemsOf(M))
                               Widths.push_back(I->Property.Width);
                       }}};
    Work.Play(Page("p", "DynamicLayer.Type=Text\nDynamicLayer.Text.Text=x\nDynamicLayer.AttrID=1\n"
                        "DynamicLayer.Area.Width=2000000000\n@DynamicLayer\n"
                        "Select.Text1=y\nSelect.Page1=p\nSelect.Area.Width=2000000000\n"
                        "@Select\n"),
              Options);
    EXPECT_EQ(Widths, (std::vector<int>{MaxWindowSide, MaxWindowSide}));
}

// --- Text input ----------------------------------------------------------------------------

// The input box offers the variable's value; OK stores what was typed, Cancel keeps the
// value; a typed text longer than a box holds is cut before the character that does not fit.
TEST(TextInput, TypedCancelledAndTooLong) {
    std::string Long(IDialogs::InputMaxBytes - 1, 'a');
    Long += "漢字"; // the first kanji would need the last byte and one more
    struct TCase {
        std::string Script;
        std::string Expected;
    } Cases[] = {
        {"1000 input 山田", "山田"},
        {"1000 answer cancel", "太郎"},
        {"1000 input " + Long, std::string(IDialogs::InputMaxBytes - 1, 'a')},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Script.substr(0, 20));
        TWork Work;
        TInputOptions Options;
        Options.Script = C.Script;
        TInputPlay Run =
            Work.Play(Page("p", SetText("name", "太郎") +
                                    "StringInput.StringVar=$name$\nStringInput.Text=名前は？\n"
                                    "StringInput.Caption=名前\n@StringInput\n"),
                      Options);
        EXPECT_EQ(Run.Text("name"), C.Expected);
        ASSERT_EQ(Run.Dialogs.size(), 1u);
        EXPECT_TRUE(Run.Dialogs[0].IsInput);
        EXPECT_EQ(SjisToUtf8(Run.Dialogs[0].Caption), "名前");
        EXPECT_EQ(SjisToUtf8(Run.Dialogs[0].Text), "名前は？");
    }
}

// --- The cursor ----------------------------------------------------------------------------

// The hand shows over an active item that wants it and only then: not over an item whose
// cursor flag is off, and the default comes back off the items.
TEST(Cursor, HandOverClickableItems) {
    TWork Work;
    TInputOptions Options;
    Options.Script = "1000 move 20 20\n1100 move 20 25\n1200 move 120 20\n1300 move 300 300\n"
                     "1400 move 20 20\n";
    TInputPlay Run =
        Work.Play(Page("p", Area(0, 0, 50, 50, "p") +
                                Area(100, 0, 50, 50, "p", "DynamicLayer.Clickable.Cursor=0\n") +
                                "Wait.InputBreak=1\nWait.Input=Clickable\n@Wait\n"),
                  Options);
    EXPECT_EQ(Run.Cursors, (std::vector<std::string>{"1000 hand", "1200 default", "1400 hand"}));
}
