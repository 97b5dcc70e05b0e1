// Process state, waits and the call stack.
#include "data/pkg.h"
#include "interp/cp_ctrl.h"
#include "platform/encoding.h"
#include "platform/headless/headless_platform.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace narvo;

namespace {

// Each test gets a fresh headless platform, an empty process stack and a process bound to both.
// Members are built in declaration order, so Platform must stay above Process, whose initializer
// reads Platform.Clock().
struct TProcessFixture : ::testing::Test {
    explicit TProcessFixture(uint32_t StartTick = 0x10000) : Platform(Options(StartTick)) {}
    // Builds the options inside the member initializer list, so the start tick reaches the
    // platform before its clock exists.
    static THeadlessOptions Options(uint32_t StartTick) {
        THeadlessOptions O;
        O.StartTick = StartTick;
        return O;
    }
    // Moves the platform clock on by Ms. Every wait, gauge and message timer below reads that
    // clock, so each step in a test is an exact span.
    void Sleep(uint32_t Ms) { Platform.Clock().Sleep(Ms); }

    THeadlessPlatform Platform;
    TNarvoProcessStack Stack;
    TNarvoProcess Process{&Stack, Platform.Clock()};
};

struct TProcessNearWrap : TProcessFixture {
    // The start is 256 ticks below 2^32, so a 1000 ms wait ends at tick 744 modulo 2^32. That end
    // tick is numerically smaller than the start, and the wait must still end neither early nor
    // never.
    TProcessNearWrap() : TProcessFixture(0xFFFFFF00u) {}
};

} // namespace

TEST_F(TProcessFixture, CommandsRunOnlyWhenReady) {
    EXPECT_EQ(Process.PlayerMode, pmExecuting); // until the package is opened
    // BeginCommand refuses while the mode is pmExecuting. The EndCommand after it returns the mode
    // to ready, which is why the second BeginCommand passes and sets pmExecuting again.
    EXPECT_FALSE(Process.BeginCommand());
    Process.EndCommand();
    ASSERT_TRUE(Process.BeginCommand());
    EXPECT_EQ(Process.PlayerMode, pmExecuting);
    Process.BeginWait(); // a mode a handler sets survives the end of the command
    Process.EndCommand();
    EXPECT_EQ(Process.PlayerMode, pmWaiting);
    EXPECT_FALSE(Process.IsReady());
}

TEST_F(TProcessFixture, TimedWaitEndsAtItsTimeAndRaisesTimedOut) {
    Process.BeginWait();
    // Readiness is reported only once the full 1000 ms have passed. At 999 ms the wait still
    // holds.
    Process.SetWaitTimer(1000);
    Sleep(999);
    EXPECT_FALSE(Process.IsReady());
    Sleep(1);
    EXPECT_TRUE(Process.IsReady());
    EXPECT_EQ(Process.PlayerMode, pmReady);
    // Reaching the time both returns the process to pmReady and disarms the cancel timer.
    EXPECT_EQ(Process.WaitCancelTimer, 0);
    // TakeTimedOut reads and clears the flag, so a second call reports false until another timed
    // wait ends.
    EXPECT_TRUE(Process.TakeTimedOut());
    EXPECT_FALSE(Process.TakeTimedOut());

    Process.BeginWait(); // a zero wait ends at the next readiness test
    Process.SetWaitTimer(0);
    EXPECT_TRUE(Process.IsReady());
    EXPECT_TRUE(Process.TakeTimedOut());
}

TEST_F(TProcessNearWrap, WaitAcrossTheWrapOfTheTickCountEndsOnTime) {
    Process.BeginWait();
    Process.SetWaitTimer(1000); // due after the tick count wraps to small numbers
    Sleep(500);
    EXPECT_FALSE(Process.IsReady());
    // 500 ms remain, which truncates to 0 whole seconds.
    EXPECT_EQ(Process.GaugeSeconds(), 0);
    Sleep(255); // the tick count wraps here
    EXPECT_FALSE(Process.IsReady());
    Sleep(245);
    EXPECT_TRUE(Process.IsReady());

    Process.PlayerMode = pmMessagePause; // pauses inside messages too
    Process.SetWaitTimer(300);
    Sleep(299);
    // In pmMessagePause the same timer gates MessageEffectDue: after 299 ms it is false, and the
    // 300th ms makes it true.
    EXPECT_FALSE(Process.MessageEffectDue());
    Sleep(1);
    EXPECT_TRUE(Process.MessageEffectDue());
    EXPECT_TRUE(Process.GaugeDue()); // the first call is due wherever the count stands
    EXPECT_FALSE(Process.GaugeDue());
}

TEST_F(TProcessFixture, GaugeSecondsAndGaugeTicks) {
    EXPECT_EQ(Process.GaugeSeconds(), 0); // no timer armed
    Process.SetWaitTimer(2500);
    struct {
        uint32_t Sleep;
        int32_t Seconds;
    } Steps[] = {{0, 2}, {600, 1}, {899, 1}, {1, 1}, {1, 0}, {998, 0}, {1, 0}, {5000, 0}};
    for (const auto& Step : Steps) {
        Sleep(Step.Sleep);
        EXPECT_EQ(Process.GaugeSeconds(), Step.Seconds) << Step.Sleep;
    }
    // GaugeDue is true again only after more than 500 ms since its last true answer: exactly 500
    // is not enough, 501 is.
    EXPECT_TRUE(Process.GaugeDue());
    Sleep(500);
    EXPECT_FALSE(Process.GaugeDue()); // due only once the half second is over
    Sleep(1);
    EXPECT_TRUE(Process.GaugeDue());
}

TEST_F(TProcessFixture, ClicksAndKeysByMode) {
    struct {
        int32_t Mode;
        bool ActiveClick;
        bool Anykey;
        int ClickMode;
        bool AnykeyReleases;
        // Only waiting modes give a nonzero click mode: 1 for an any-key wait, 2 for an
        // active-click wait. In pmMessagePause an active click gives 0 while a key still releases.
        // ReleaseWait moves pmWaiting to pmReady and pmMessagePause to pmMessageEffect; other
        // modes stay.
        int32_t ModeAfterRelease;
    } Cases[] = {
        {pmReady, false, true, 0, false, pmReady},
        {pmExecuting, false, true, 0, false, pmExecuting},
        {pmWaiting, false, true, 1, true, pmReady},
        {pmWaiting, true, false, 2, false, pmReady},
        {pmMessageEffect, false, true, 0, false, pmMessageEffect},
        {pmMessagePause, false, true, 1, true, pmMessageEffect},
        {pmMessagePause, true, true, 0, true, pmMessageEffect},
    };
    // The process carries over from row to row, so each row sets the mode and both cancel flags
    // before the calls read them.
    for (const auto& Case : Cases) {
        Process.PlayerMode = Case.Mode;
        Process.WaitCancelActiveClick = Case.ActiveClick;
        Process.WaitCancelAnykeyClick = Case.Anykey;
        EXPECT_EQ(Process.ClickMode(), Case.ClickMode) << Case.Mode;
        EXPECT_EQ(Process.AnykeyReleases(), Case.AnykeyReleases) << Case.Mode;
        Process.ReleaseWait();
        EXPECT_EQ(Process.PlayerMode, Case.ModeAfterRelease) << Case.Mode;
    }
}

TEST_F(TProcessFixture, MessageSkipPassesEveryPauseUntilTheNextWait) {
    // The effect is due at once. A pause with an any-key cancel stops it until a click, and the
    // skip flag then resumes it and returns the mode to pmMessageEffect.
    Process.StartMessageEffect(2, "text");
    EXPECT_TRUE(Process.MessageEffectDue());
    Process.PauseMessageEffect();
    Process.EnableAnykeyClick();
    EXPECT_FALSE(Process.MessageEffectDue()); // waits for a click
    Process.SetMessageSkip();
    EXPECT_TRUE(Process.MessageEffectDue());
    EXPECT_EQ(Process.PlayerMode, pmMessageEffect);
    Process.EndMessageEffect();
    EXPECT_EQ(Process.PlayerMode, pmReady);
    EXPECT_EQ(Process.MessageEffectLayerName, "");
    // The skip outlives the pause and is cleared only when the next wait begins.
    Process.BeginWait();
    EXPECT_EQ(Process.MessageSkip, 0);
}

TEST_F(TProcessFixture, StateRoundTripsThroughAFrame) {
    Process.BeginWait();
    Process.SetWaitTimer(750);
    Process.EnableActiveClick();
    Process.MessageEffectWindowIndex = 3;
    Process.MessageEffectLayerName = "L=1";
    Stack.ClearFrame();
    Process.SaveToFrame();
    // pmWaiting is written as 2, and SetWaitTimer has set WaitCancel.Timer to 1. The layer name
    // "L=1" keeps its own '=' and loads back whole.
    EXPECT_EQ(
        Stack.FrameLines(),
        (TStringList{"Stack.PlayerMode=2", "Stack.WaitTime=750", "Stack.WaitCancel.ActiveClick=1",
                     "Stack.WaitCancel.AnykeyClick=0", "Stack.WaitCancel.Timer=1",
                     "Stack.MessageEffect.WindowIndex=3", "Stack.MessageEffect.LayerName=L=1"}));
    // Push parks the saved frame and Reset returns the process to pmReady. Pop then makes that
    // frame current again so LoadFromFrame can restore it.
    Stack.Push();
    Process.Reset();
    EXPECT_EQ(Process.PlayerMode, pmReady);
    ASSERT_TRUE(Stack.Pop());
    Process.LoadFromFrame();
    EXPECT_EQ(Process.PlayerMode, pmWaiting);
    EXPECT_EQ(Process.WaitTime, 750);
    EXPECT_EQ(Process.WaitCancelActiveClick, 1);
    EXPECT_EQ(Process.WaitCancelTimer, 1);
    EXPECT_EQ(Process.MessageEffectLayerName, "L=1");

    Stack.ClearFrame(); // a plain call's frame holds no state: ready, no wait
    Process.LoadFromFrame();
    EXPECT_EQ(Process.PlayerMode, pmReady);
    EXPECT_EQ(Process.WaitCancelTimer, 0);

    // A process without a stack ignores both calls and keeps its starting mode, pmExecuting.
    TNarvoProcess Orphan(nullptr, Platform.Clock()); // without a stack nothing happens
    Orphan.SaveToFrame();
    Orphan.LoadFromFrame();
    EXPECT_EQ(Orphan.PlayerMode, pmExecuting);
}

TEST(ProcessStack, FramesStackOnBorderLines) {
    TNarvoProcessStack Stack;
    Stack.WriteString("Stack.BookName", "A");
    Stack.WriteString("Stack.PageName", "Q");
    Stack.WriteInteger("Stack.CommandIndex", 7);
    Stack.Push();
    // Push moves the current lines below a border line and leaves an empty current frame.
    EXPECT_TRUE(Stack.FrameLines().empty());
    Stack.WriteString("Stack.BookName", "B");
    Stack.Push();
    // The newest frame comes first, each frame followed by its border. The first frame's three
    // lines appear in reverse of their writing order.
    EXPECT_EQ(Stack.Lines(),
              (TStringList{"Stack.BookName=B", "@StackBorder", "Stack.CommandIndex=7",
                           "Stack.PageName=Q", "Stack.BookName=A", "@StackBorder"}));
    ASSERT_TRUE(Stack.Pop());
    EXPECT_EQ(Stack.ReadString("Stack.BookName", ""), "B");
    ASSERT_TRUE(Stack.Pop());
    EXPECT_EQ(Stack.ReadString("Stack.PageName", ""), "Q");
    EXPECT_EQ(Stack.ReadInteger("Stack.CommandIndex", 0), 7);
    EXPECT_FALSE(Stack.Pop()); // empty
    EXPECT_EQ(Stack.LineCount(), 0u);

    Stack.SetLines({"@StackBorder"}); // a border alone is no frame, and is consumed
    EXPECT_FALSE(Stack.Pop());
    EXPECT_EQ(Stack.LineCount(), 0u);

    // Pop stops at the empty line and drops it. The lines after it stay on the stack, and
    // AddLinesTo appends them after what the list already holds.
    Stack.SetLines({"x=1", "", "y=2", "@StackBorder"}); // an empty line ends a frame too
    ASSERT_TRUE(Stack.Pop());
    EXPECT_EQ(Stack.FrameLines(), (TStringList{"x=1"}));
    TStringList Shown = {"head"};
    Stack.AddLinesTo(Shown);
    EXPECT_EQ(Shown, (TStringList{"head", "y=2", "@StackBorder"}));
}

TEST_F(TProcessFixture, StackTravelsThroughASaveFile) {
    test::TTempDir Dir;
    // Writes a container with the save magic, the stack entry only when From is given, and one
    // other entry, so loads meet files both with and without a stack.
    auto WriteSave = [&](const std::string& Path, const TNarvoProcessStack* From) {
        PkgWriter Writer;
        pkg_writer_init(Writer);
        ASSERT_TRUE(pkg_writer_magic(Writer, "NV5SAVE"));
        ASSERT_TRUE(pkg_create(Writer, Path));
        if (From) {
            ASSERT_TRUE(From->SaveTo(Writer));
        }
        ASSERT_TRUE(pkg_write_strings(Writer, {"x=1"}, "other.info"));
        ASSERT_TRUE(pkg_finish(Writer));
    };

    // A keep-state frame saved during a wait comes back as that wait.
    TNarvoProcessStack Saved;
    // Frame A is pushed. Then the waiting state and BookName=B share the next frame, which is
    // pushed too, so loading must pop that top frame and restore the wait from it.
    Saved.WriteString("Stack.BookName", "A");
    Saved.Push();
    TNarvoProcess Waiting(&Saved, Platform.Clock());
    Waiting.BeginWait();
    Waiting.EnableAnykeyClick();
    Saved.ClearFrame();
    Waiting.SaveToFrame();
    Saved.WriteString("Stack.BookName", "B");
    Saved.Push();
    WriteSave(Dir / "a.sav", &Saved);

    PkgReader Reader;
    ASSERT_TRUE(pkg_open(Dir / "a.sav", Reader));
    // LoadStack takes the saved stack into memory and pops its top: the wait and the any-key
    // cancel come back, B becomes the current frame, and A stays below.
    ASSERT_TRUE(Process.LoadStack(Reader, Platform.Dialogs(), Platform.App()));
    EXPECT_EQ(Process.PlayerMode, pmWaiting);
    EXPECT_EQ(Process.WaitCancelAnykeyClick, 1);
    EXPECT_EQ(Stack.ReadString("Stack.BookName", ""), "B");
    EXPECT_EQ(Stack.Lines(), (TStringList{"Stack.BookName=A", "@StackBorder"}));
    pkg_close(Reader);

    // A save without a stack entry pops the stack in memory.
    WriteSave(Dir / "b.sav", nullptr);
    ASSERT_TRUE(pkg_open(Dir / "b.sav", Reader));
    // b.sav has no stack entry, so LoadStack pops the stack already in memory. Frame A becomes
    // current and no lines remain.
    ASSERT_TRUE(Process.LoadStack(Reader, Platform.Dialogs(), Platform.App()));
    EXPECT_EQ(Stack.ReadString("Stack.BookName", ""), "A");
    EXPECT_EQ(Stack.LineCount(), 0u);

    // Nothing left to pop: the save cannot be played on.
    ASSERT_FALSE(Process.LoadStack(Reader, Platform.Dialogs(), Platform.App()));
    EXPECT_TRUE(Platform.App().Terminated());
    ASSERT_EQ(Platform.DialogLog().size(), 1u);
    EXPECT_EQ(
        SjisToUtf8(Platform.DialogLog()[0].Text),
        "セーブファイルが異常です。スタックの取得に失敗しました。\n処理を続けることができません。");
}
