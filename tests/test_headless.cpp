// The headless backend's virtual clock, timers, scripted input and dialogs: what every
// replay and whole-work test relies on.
#include "platform/headless/headless_platform.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace narvo;

namespace {

// Parses a script and, on a parse error, records a test failure carrying the parser's message,
// then returns an empty list so the calling test still runs to its end.
std::vector<TScriptEvent> Script(const std::string& Text) {
    TResultOr<std::vector<TScriptEvent>> Parsed = ParseInputScript(Text);
    EXPECT_TRUE(Parsed.Ok()) << Parsed.Error().Message();
    return Parsed ? std::move(Parsed).TakeValue() : std::vector<TScriptEvent>{};
}

} // namespace

// The clock starts at 0 and advances only inside Run; a 200 ms timer therefore sees elapsed times
// 200, 400, …, 1000, and Terminate from the fifth tick ends Run with the reason Terminated.
TEST(Headless, TimerTicksOnItsIntervalAndTheClockOnlyMovesWhenWaiting) {
    THeadlessPlatform P;
    IApplication& App = P.App();
    std::vector<uint64_t> Ticks;
    TTimerId Timer = App.CreateTimer(200, [&] {
        Ticks.push_back(P.Elapsed());
        if (Ticks.size() == 5) App.Terminate();
    });
    EXPECT_EQ(P.Elapsed(), 0u);
    App.SetTimerEnabled(Timer, true);
    App.Run();
    EXPECT_EQ(Ticks, (std::vector<uint64_t>{200, 400, 600, 800, 1000}));
    EXPECT_EQ(P.StopReason(), THeadlessPlatform::TStopReason::Terminated);
}

// The owner's InStep flag is what turns a nested tick into a drop instead of a second, re-entrant
// step.
TEST(Headless, NestedTicksReachAHandlerThatProcessesMessages) {
    // A handler that waits inside a tick (a transition, a sound in wait mode) calls
    // ProcessMessages; the timer ticks again nested and the owner's flag drops it.
    THeadlessPlatform P;
    IApplication& App = P.App();
    IClock& Clock = P.Clock();
    bool InStep = false;
    int Dropped = 0;
    std::vector<uint64_t> Steps;
    // Timer handler: the first step sleeps 10 × 50 ms while pumping messages, so it spans 200 to
    // 700 in virtual time.
    TTimerId Timer = App.CreateTimer(200, [&] {
        if (InStep) {
            ++Dropped;
            return;
        }
        InStep = true;
        Steps.push_back(P.Elapsed());
        if (Steps.size() == 1) {
            // Each ProcessMessages here may fire the timer nested; with a 200 ms interval, ticks
            // come due at 400 and 600 during this loop.
            for (int I = 0; I < 10; ++I) {
                Clock.Sleep(50);
                App.ProcessMessages();
            }
        }
        InStep = false;
        if (Steps.size() == 3) App.Terminate();
    });
    App.SetTimerEnabled(Timer, true);
    App.Run();
    // The first step ran 200..700: ticks due at 400 and 600 arrived nested and were
    // dropped; the schedule kept its phase.
    EXPECT_EQ(Dropped, 2);
    // Phase is kept from the original start: after the long step ends at 700 the next tick is 800,
    // not 900, and then 1000 ends the run.
    EXPECT_EQ(Steps, (std::vector<uint64_t>{200, 800, 1000}));
}

// Sleeping does not run the loop; ticks that came due meanwhile collapse into one delivery instead
// of ten.
TEST(Headless, FallingBehindTicksOnceAndDisablingStops) {
    THeadlessPlatform P;
    IApplication& App = P.App();
    int Count = 0;
    TTimerId Timer = App.CreateTimer(100, [&] { ++Count; });
    App.SetTimerEnabled(Timer, true);
    P.Clock().Sleep(1000); // ten intervals pass without a message loop
    App.ProcessMessages();
    EXPECT_EQ(Count, 1);
    App.SetTimerEnabled(Timer, false);
    // With the only timer disabled and no script, Run has nothing to wait for and stops with
    // Exhausted without moving the clock.
    App.Run(); // nothing can happen any more
    EXPECT_EQ(P.StopReason(), THeadlessPlatform::TStopReason::Exhausted);
    EXPECT_EQ(Count, 1);
}

// StartTick sits 256 ms before the 32-bit wrap: 0xFFFFFF00 + 1000 wraps to 0x2E8 (744),
// numerically below Start, so TickReached must compare across the wrap rather than with a plain
// less-than.
TEST(Headless, TickCountWrapsAroundFromAChosenStart) {
    THeadlessOptions Options;
    Options.StartTick = 0xFFFFFF00u;
    THeadlessPlatform P(Options);
    IClock& Clock = P.Clock();
    uint32_t Start = Clock.TickCount();
    uint32_t Due = Start + 1000; // wraps past zero
    EXPECT_LT(Due, Start);
    EXPECT_FALSE(TickReached(Clock.TickCount(), Due));
    Clock.Sleep(999);
    EXPECT_FALSE(TickReached(Clock.TickCount(), Due));
    Clock.Sleep(1);
    EXPECT_TRUE(TickReached(Clock.TickCount(), Due));
    // Unsigned subtraction still gives the true distance of 1000 across the wrap.
    EXPECT_EQ(Clock.TickCount(), 0x000002E8u);
    EXPECT_EQ(Clock.TickCount() - Start, 1000u);
}

// Starting 500 ms before midnight of the last day of a year, a 600 ms sleep rolls second, minute,
// hour, day, month and year together and leaves 100 ms.
TEST(Headless, LocalTimeFollowsTheVirtualClock) {
    THeadlessOptions Options;
    Options.StartTime = {2006, 12, 31, 23, 59, 59, 500, 0};
    THeadlessPlatform P(Options);
    P.Clock().Sleep(600);
    TLocalTime Now = P.Clock().Now();
    EXPECT_EQ(Now.Year, 2007);
    EXPECT_EQ(Now.Month, 1);
    EXPECT_EQ(Now.Day, 1);
    EXPECT_EQ(Now.Hour, 0);
    EXPECT_EQ(Now.Second, 0);
    EXPECT_EQ(Now.Millisecond, 100);
    EXPECT_EQ(Now.DayOfWeek, 1); // Monday
}

// Script lines are not in time order here; events are delivered sorted by time, and two events at
// the same time keep their script order (enter before space).
TEST(Headless, ScriptedInputArrivesAtItsTimeInOrder) {
    THeadlessPlatform P;
    std::vector<std::string> Seen;
    TWindowEvents Events;
    auto Stamp = [&](const std::string& What) {
        Seen.push_back(std::to_string(P.Elapsed()) + " " + What);
    };
    Events.OnMouseDown = [&](TMouseButton, int X, int Y) {
        Stamp("down " + std::to_string(X) + "," + std::to_string(Y));
    };
    Events.OnMouseUp = [&](TMouseButton, int, int) { Stamp("up"); };
    Events.OnMouseMove = [&](int X, int Y) {
        Stamp("move " + std::to_string(X) + "," + std::to_string(Y));
    };
    Events.OnKeyDown = [&](int Key) { Stamp("key " + std::to_string(Key)); };
    P.Window().SetEvents(Events);
    P.SetScript(Script("# a comment\n"
                       "300 key enter\n"
                       "100 click 10 20   # trailing comment\n"
                       "300 key space\n"
                       "450 move 5 6\n"
                       "500 close\n"));
    // Run ends at "close" at 500: with no close handler it terminates the program.
    P.App().Run();
    // A click expands into a move to its point, a press and a release, all at the same time; key
    // names map to the codes 13 and 32.
    EXPECT_EQ(Seen, (std::vector<std::string>{"100 move 10,20", "100 down 10,20", "100 up",
                                              "300 key 13", "300 key 32", "450 move 5,6"}));
    EXPECT_TRUE(P.App().Terminated()); // "close" without a handler ends the program
}

// With a 300 ms timer and a limit of 1000, ticks land at 300, 600 and 900, and the clock stops
// exactly on the limit, not on the next due time.
TEST(Headless, RunStopsAtTheTimeLimit) {
    THeadlessOptions Options;
    Options.Until = 1000;
    THeadlessPlatform P(Options);
    int Count = 0;
    TTimerId Timer = P.App().CreateTimer(300, [&] { ++Count; });
    P.App().SetTimerEnabled(Timer, true);
    P.App().Run();
    EXPECT_EQ(Count, 3);
    EXPECT_EQ(P.Elapsed(), 1000u);
    EXPECT_EQ(P.StopReason(), THeadlessPlatform::TStopReason::Until);
}

// Each dialog call consumes the next scripted answer when one exists; otherwise it gets the
// platform's DefaultAnswer, or the first button when that answer is not offered.
TEST(Headless, DialogsAreLoggedAndAnsweredByScriptThenDefault) {
    THeadlessOptions Options;
    Options.DefaultAnswer = TDialogResult::Ignore;
    THeadlessPlatform P(Options);
    P.App().SetTitle("Title");
    P.SetScript(Script("2000 answer no\n"
                       "2500 input \xE5\x90\x8D\xE5\x89\x8D\n" // "名前"
                       "2600 answer cancel\n"));
    IDialogs& Dialogs = P.Dialogs();
    int Ticks = 0;
    TTimerId Timer = P.App().CreateTimer(200, [&] { ++Ticks; });
    P.App().SetTimerEnabled(Timer, true);

    // The default answer applies where it is one of the buttons, else the first button.
    EXPECT_EQ(Dialogs.MessageBox(TDialogKind::Error, TDialogButtons::AbortIgnore, "x"),
              TDialogResult::Ignore);
    // Ignore is not among the Ok buttons, so the default falls back to the first button, Ok.
    EXPECT_EQ(Dialogs.MessageBox(TDialogKind::Warning, TDialogButtons::Ok, "y"), TDialogResult::Ok);
    // The scripted "no" is taken by the yes/no box; the box stays up until then, and
    // timers tick meanwhile as under a real modal box.
    EXPECT_EQ(Dialogs.MessageBox(TDialogKind::Question, TDialogButtons::YesNo, "z"),
              TDialogResult::No);
    // The yes/no box blocked until the scripted answer at 2000; the 200 ms timer ticked ten times
    // (200 to 2000) while it was up.
    EXPECT_EQ(P.Elapsed(), 2000u);
    EXPECT_EQ(Ticks, 10);
    // The first input box waits until 2500 for the scripted text, which comes back as Shift-JIS.
    EXPECT_EQ(Dialogs.InputBox("c", "p", "proposed"),
              std::optional<std::string>(test::Sjis("名前")));
    // A scripted cancel yields no string; once the script is used up the box returns the proposed
    // text.
    EXPECT_EQ(Dialogs.InputBox("c", "p", "proposed"), std::nullopt);
    EXPECT_EQ(Dialogs.InputBox("c", "p", "proposed"), std::optional<std::string>("proposed"));

    const auto& Log = P.DialogLog();
    // Six entries: the three message boxes followed by the three input boxes, each with its time,
    // caption, text and answer.
    ASSERT_EQ(Log.size(), 6u);
    EXPECT_EQ(Log[0].Kind, TDialogKind::Error);
    EXPECT_EQ(Log[0].Caption, "Title"); // an empty caption is the application title
    EXPECT_EQ(Log[0].Text, "x");
    EXPECT_EQ(Log[2].Time, 2000u);
    EXPECT_TRUE(Log[3].IsInput);
    EXPECT_EQ(Log[4].Answer, TDialogResult::Cancel);
}

// Paint requests only mark the window; the paint itself happens inside message processing, and
// each Present adds one frame to PresentCount.
TEST(Headless, PaintRequestsAndPresentedFrames) {
    THeadlessPlatform P;
    IWindow& Window = P.Window();
    Window.SetClientSize(4, 3);
    int Paints = 0;
    TWindowEvents Events;
    Events.OnPaint = [&] {
        ++Paints;
        Window.BackBuffer().Row(1)[2] = 0x00123456;
        Window.Present();
    };
    Window.SetEvents(Events);
    Window.RequestPaint();
    // The second request merges with the first, so only one OnPaint runs.
    Window.RequestPaint(); // requests merge until the paint happens
    P.App().ProcessMessages();
    EXPECT_EQ(Paints, 1);
    EXPECT_EQ(P.PresentCount(), 1);
    TPicture Frame = Window.ReadFrame();
    EXPECT_EQ(Frame.Width, 4);
    EXPECT_EQ(Frame.At(2, 1), 0x00123456u);
    // Pixels the handler did not write read back as 0 in the 4 by 3 frame.
    EXPECT_EQ(Frame.At(0, 0), 0u);
}

TEST(Headless, ScriptErrorsNameTheLine) {
    struct {
        const char* Text;
        const char* Fragment;
    } Cases[] = {
        {"100 click 1\n", "line 1"},           {"\nabc click 1 2\n", "line 2"},
        {"1 key nosuchkey\n", "unknown key"},  {"1 answer maybe\n", "expected ok"},
        {"1 dance\n", "unknown event"},        {"1 close now\n", "unexpected text"},
        {"1 dump all\n", "unexpected text"},   {"1 debug jump\n", "expected debug play"},
        {"1 debug tab 3\n", "expected a tab"}, {"1 debug tab\n", "expected a tab"},
    };
    for (const auto& Case : Cases) {
        TResultOr<std::vector<TScriptEvent>> Parsed = ParseInputScript(Case.Text);
        EXPECT_FALSE(Parsed.Ok()) << Case.Text;
        EXPECT_NE(Parsed.Error().Message().find(Case.Fragment), std::string::npos)
            << Parsed.Error().Message();
    }
}

// A hash starts a comment only at the beginning of a word; inside a word it is text, so names and
// input may contain it.
TEST(Headless, CommentsBeginOnlyWhereAHashStartsAWord) {
    struct {
        const char* Line;
        TScriptEventKind Kind;
        std::string Text; // input text (Shift-JIS) or shot name
        // An X of -1 marks a line that must fail to parse; other cases give the expected X of a
        // click, 0 where unused.
        int X;
    } Cases[] = {
        {"10 input ab#cd", TScriptEventKind::Input, "ab#cd", 0},
        {"10 input ab#cd # the name", TScriptEventKind::Input, "ab#cd", 0},
        {"10 input #", TScriptEventKind::Input, "", 0},
        {"10 input \xE5\x90\x8D#\xE5\x89\x8D", TScriptEventKind::Input, "\x96\xBC#\x91\x4F", 0},
        {"10 shot a#1.png", TScriptEventKind::Shot, "a#1.png", 0},
        {"10 shot a#1.png\t# first frame", TScriptEventKind::Shot, "a#1.png", 0},
        {"10 click 7 8 #comment", TScriptEventKind::Click, "", 7},
        {"10 click 7 8#x", TScriptEventKind::Click, "", -1}, // "8#x" is not a number
        {"10 dump # what the screen holds", TScriptEventKind::Dump, "", 0},
    };
    for (const auto& Case : Cases) {
        TResultOr<std::vector<TScriptEvent>> Parsed = ParseInputScript(Case.Line);
        if (Case.X < 0) {
            EXPECT_FALSE(Parsed) << Case.Line;
            continue;
        }
        ASSERT_TRUE(Parsed) << Case.Line << ": " << Parsed.Error().Message();
        ASSERT_EQ(Parsed->size(), 1u) << Case.Line;
        const TScriptEvent& Event = Parsed->front();
        EXPECT_EQ(Event.Kind, Case.Kind) << Case.Line;
        EXPECT_EQ(Event.Text, Case.Text) << Case.Line;
        EXPECT_EQ(Event.X, Case.X) << Case.Line;
    }
    // A line that is only a comment, indented or not, holds no event.
    TResultOr<std::vector<TScriptEvent>> Comments = ParseInputScript("# one\n   # two\n\t#three\n");
    ASSERT_TRUE(Comments);
    EXPECT_TRUE(Comments->empty());
}

// The wait starts 256 ms before the tick count wraps, so its due tick lies numerically below the
// start.
TEST(Headless, WaitUntilTickDeliversWhatComesMeanwhileAndSleepsToTheTick) {
    THeadlessOptions Options;
    Options.StartTick = 0xFFFFFF00u; // the wait crosses the wrap of the tick count
    THeadlessPlatform P(Options);
    IApplication& App = P.App();
    std::vector<std::string> Seen;
    TWindowEvents Events;
    Events.OnKeyDown = [&](int Key) {
        Seen.push_back(std::to_string(P.Elapsed()) + " key " + std::to_string(Key));
    };
    P.Window().SetEvents(Events);
    P.SetScript(Script("150 key space\n700 key enter\n"));
    TTimerId Timer =
        App.CreateTimer(200, [&] { Seen.push_back(std::to_string(P.Elapsed()) + " tick"); });
    App.SetTimerEnabled(Timer, true);

    // The wait delivers the key at 150 and the ticks at 200 and 400, then sleeps to exactly 500;
    // the key at 700 stays queued.
    EXPECT_TRUE(App.WaitUntilTick(P.Clock().TickCount() + 500));
    EXPECT_EQ(P.Elapsed(), 500u);
    EXPECT_EQ(Seen, (std::vector<std::string>{"150 key 32", "200 tick", "400 tick"}));
    // A tick already reached returns at once.
    EXPECT_TRUE(App.WaitUntilTick(P.Clock().TickCount() - 10));
    EXPECT_EQ(P.Elapsed(), 500u);
}

// WaitUntilTick returns false when the wait cannot complete: on termination or when the run limit
// Until is reached.
TEST(Headless, WaitUntilTickEndsEarlyOnTerminateAndAtTheRunsLimit) {
    {
        THeadlessPlatform P;
        P.Window().SetEvents(TWindowEvents{}); // "close" without a handler terminates
        P.SetScript(Script("300 close\n"));
        // The close at 300 terminates the program, so the 10000 ms wait ends early at 300 and
        // reports false.
        EXPECT_FALSE(P.App().WaitUntilTick(P.Clock().TickCount() + 10000));
        EXPECT_EQ(P.Elapsed(), 300u);
        EXPECT_TRUE(P.App().Terminated());
    }
    {
        // A handler that waits forever still ends when the run's limit comes.
        THeadlessOptions Options;
        Options.Until = 1000;
        THeadlessPlatform P(Options);
        // This loop exits only because WaitUntilTick returns false once the run reaches 1000; Run
        // then stops with the reason Until.
        TTimerId Timer = P.App().CreateTimer(200, [&] {
            while (P.App().WaitUntilTick(P.Clock().TickCount() + 100)) {
            }
        });
        P.App().SetTimerEnabled(Timer, true);
        P.App().Run();
        EXPECT_EQ(P.Elapsed(), 1000u);
        EXPECT_EQ(P.StopReason(), THeadlessPlatform::TStopReason::Until);
    }
}

// A tool window has its own events and frames; scripted input is sent to the main window even
// while the tool window is shown.
TEST(Headless, ToolWindowsPaintOnTheirOwnAndScriptInputReachesOnlyTheMainWindow) {
    THeadlessPlatform P;
    int MainClicks = 0, ToolClicks = 0, MainPaints = 0, ToolPaints = 0;
    TWindowEvents MainEvents;
    MainEvents.OnMouseDown = [&](TMouseButton, int, int) { ++MainClicks; };
    MainEvents.OnPaint = [&] { ++MainPaints; };
    P.Window().SetEvents(MainEvents);
    {
        // The tool window starts hidden and gets its first paint only after Show.
        TResultOr<std::unique_ptr<IWindow>> Created = P.CreateToolWindow(331, 485);
        ASSERT_TRUE(Created) << Created.Error().Message();
        IWindow& Tool = **Created;
        TWindowEvents ToolEvents;
        ToolEvents.OnMouseDown = [&](TMouseButton, int, int) { ++ToolClicks; };
        ToolEvents.OnPaint = [&] {
            ++ToolPaints;
            Tool.BackBuffer().Row(0)[0] = 0x00ABCDEF;
            Tool.Present();
        };
        Tool.SetEvents(ToolEvents);
        EXPECT_FALSE(Tool.Visible());
        Tool.Show();
        EXPECT_TRUE(Tool.Visible());
        EXPECT_EQ(Tool.ClientWidth(), 331);
        P.SetScript(Script("10 click 1 1\n"));
        P.App().Run();
        EXPECT_EQ(MainClicks, 1);
        EXPECT_EQ(ToolClicks, 0);
        EXPECT_EQ(ToolPaints, 1);
        // The main window never had Show called, so it received no paint during this run.
        EXPECT_EQ(MainPaints, 0); // the main window was never shown
        EXPECT_EQ(Tool.ReadFrame().At(0, 0), 0x00ABCDEFu);
        // Presents of a tool window go to its own ReadFrame and are not counted in PresentCount,
        // which counts the main window's presents.
        EXPECT_EQ(P.PresentCount(), 0); // frames of the tool window are its own
    }
    // Once destroyed, the tool window is out of the loop.
    P.Window().RequestPaint();
    P.App().ProcessMessages();
    EXPECT_EQ(MainPaints, 1);
    EXPECT_FALSE(P.CreateToolWindow(0, 10));
}

// No media device is reported; opening a missing file fails with NotFound and leaves the player
// unopened and never complete.
TEST(Headless, MediaPlayersCheckFilesAndVolumes) {
    THeadlessPlatform P;
    EXPECT_FALSE(P.Media().HasDevice());
    std::unique_ptr<IMediaPlayer> Player = P.Media().CreatePlayer(TMediaChannel::Sound);
    TResult Missing = Player->Open("/nonexistent/track.ogg");
    EXPECT_EQ(Missing.Code(), TErrorCode::NotFound);
    EXPECT_FALSE(Player->IsOpen());
    EXPECT_FALSE(Player->IsComplete()); // a file that failed to open never ends
    struct {
        int32_t Volume;
        bool Ok;
    } Volumes[] = {{0, true}, {-5000, true}, {-10000, true}, {1, false}, {-10001, false}};
    for (const auto& Case : Volumes)
        EXPECT_EQ(Player->SetVolume(Case.Volume).Ok(), Case.Ok) << Case.Volume;
}

// The headless display starts in 1920×1080, 32-bit, 60 Hz; only offered modes can be set, and
// RestoreMode returns to the starting mode.
TEST(Headless, DisplayChangesOnlyToOfferedModesAndRestores) {
    {
        THeadlessPlatform P;
        IDisplay& Display = P.Display();
        TDisplayMode User = *Display.CurrentMode();
        EXPECT_EQ(User, (TDisplayMode{1920, 1080, 32, 60}));
        EXPECT_TRUE(Display.TestMode(640, 480));
        // 641×480 is not offered, so the test reports Unsupported and the current mode stays as it
        // was.
        EXPECT_EQ(Display.TestMode(641, 480).Code(), TErrorCode::Unsupported);
        EXPECT_EQ(*Display.CurrentMode(), User); // testing changes nothing
        ASSERT_TRUE(Display.ChangeMode(640, 480));
        EXPECT_EQ(*Display.CurrentMode(), (TDisplayMode{640, 480, 32, 60}));
        EXPECT_FALSE(Display.ChangeMode(333, 333));
        EXPECT_EQ(Display.CurrentMode()->Width, 640); // a refused change leaves the mode
        EXPECT_TRUE(Display.RestoreMode());
        EXPECT_EQ(*Display.CurrentMode(), User);
    }
    {
        THeadlessOptions Options;
        // With RefuseDisplayChange the change fails with Refused even for an offered mode, and the
        // mode stays unchanged.
        Options.RefuseDisplayChange = true;
        THeadlessPlatform P(Options);
        EXPECT_EQ(P.Display().ChangeMode(640, 480).Code(), TErrorCode::Refused);
        EXPECT_EQ(P.Display().CurrentMode()->Width, 1920);
    }
}
