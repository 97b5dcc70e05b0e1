// Works that do what no real work does: call themselves without end, move to
// themselves without ever waiting, double a string in a loop, declare absurd window
// sizes. Each plays through the player's own loop on the headless clock, in a child
// process held to a memory budget and a time limit (tests/bounded_run.h), and must end
// with a message or a sane result; a scripted close and the run's time limit must end
// every one of them.
#include "app/rtm_main.h"
#include "bounded_run.h"
#include "hostile_fixtures.h"
#include "platform/encoding.h"
#include "platform/headless/headless_platform.h"

#include <gtest/gtest.h>

namespace narvo {
namespace {

using namespace test;

struct TPlayed {
    THeadlessPlatform::TStopReason Stop = THeadlessPlatform::TStopReason::Running;
    uint64_t End = 0;
    std::vector<std::string> Boxes; // UTF-8
    TStringList Texts;
    int ClientWidth = 0;
};

TPlayed Play(const std::string& Path, uint64_t Until, std::vector<TScriptEvent> Script = {}) {
    THeadlessOptions Options;
    Options.Until = Until;
    THeadlessPlatform Platform(Options);
    Platform.SetScript(std::move(Script));
    TPlayerStart Start;
    Start.PlayerPath = "/nonexistent/narvo";
    Start.PackagePath = Path;
    Start.LibraryPath = std::string(NARVO_BUILD_DIR) + "/narvort5.nvl";
    TPlayed Played;
    RunPlayer(Platform, Start, {}, [&](TfrmMain& Main) {
        Main.AccessControl->Variables.Copy_Texts(Played.Texts);
        Played.ClientWidth = Platform.Window().ClientWidth();
    });
    Played.Stop = Platform.StopReason();
    Played.End = Platform.Elapsed();
    for (const TDialogRecord& Box : Platform.DialogLog())
        Played.Boxes.push_back(SjisToUtf8(Box.Text));
    return Played;
}

TScriptEvent CloseAt(uint64_t Time) {
    TScriptEvent Close;
    Close.Time = Time;
    Close.Kind = TScriptEventKind::Close;
    return Close;
}

const std::vector<std::string> Doubling = {
    "StringCtrl.StringVar=$s$", "StringCtrl.Text=x$s$$s$", "@StringCtrl",
    "Move.BookName=b",          "Move.PageName=p",         "@Move"};
const std::vector<std::string> SelfCall = {"Call.BookName=b", "Call.PageName=p", "@Call"};
const std::vector<std::string> SelfMove = {"Move.BookName=b", "Move.PageName=p", "@Move"};

TEST(HostileWorks, RunawayWorksEndWithAMessageOrWhenTheyAreToldTo) {
    using TStop = THeadlessPlatform::TStopReason;
    struct TCase {
        const char* Name;
        std::vector<std::string> Head, Page;
        uint64_t Until;
        std::vector<TScriptEvent> Script;
        TStop Stop;
        uint64_t End;
        const char* Box;    // UTF-8 start of the first box after the player's own, or ""
        size_t StringBytes; // of $s$ at the end, when the case doubles it
    };
    const TCase Cases[] = {
        {"a page that calls itself",
         {},
         SelfCall,
         60000,
         {},
         TStop::Terminated,
         600,
         "サブルーチンの呼び出しが深すぎます",
         0},
        {"a page that moves to itself, stopped by the time limit",
         {},
         SelfMove,
         1000,
         {},
         TStop::Until,
         1000,
         "",
         0},
        {"a page that moves to itself, closed by the reader",
         {},
         SelfMove,
         60000,
         {CloseAt(700)},
         TStop::Terminated,
         700,
         "",
         0},
        {"a string doubled in a loop",
         {},
         Doubling,
         1000,
         {},
         TStop::Until,
         1000,
         "文字列変数「$s$」に入れる文字列が長すぎる",
         (size_t(1) << 20) - 1},
        {"a window of -1 pixels",
         {"ImageWidth=-1"},
         {"@rem"},
         60000,
         {},
         TStop::Terminated,
         200,
         "ウィンドウのサイズ",
         0},
        {"a window of 100000 by 100000",
         {"ImageWidth=100000", "ImageHeight=100000"},
         {"@rem"},
         60000,
         {},
         TStop::Terminated,
         200,
         "ウィンドウのサイズ",
         0},
        {"a window of 20000 by 20000",
         {"ImageWidth=20000", "ImageHeight=20000"},
         {"@rem"},
         60000,
         {},
         TStop::Terminated,
         200,
         "ウィンドウのサイズ",
         0},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TTempDir Dir;
        WriteFile(Dir / "work.nvf", Work(C.Head, C.Page));
        TBounded Run = RunBounded(
            [&]() -> std::string {
                TPlayed Played = Play(Dir / "work.nvf", C.Until, C.Script);
                std::string Wrong;
                if (Played.Stop != C.Stop)
                    Wrong += "stop " + std::to_string(int(Played.Stop)) + "; ";
                if (Played.End != C.End) Wrong += "end " + std::to_string(Played.End) + "; ";
                // Boxes the work caused; the same box may come again at later ticks.
                if (*C.Box == '\0' ? !Played.Boxes.empty()
                                   : Played.Boxes.empty() || Played.Boxes[0].rfind(C.Box, 0) != 0)
                    Wrong += "boxes: " + (Played.Boxes.empty() ? "none" : Played.Boxes[0]) + "; ";
                if (C.StringBytes && ReadListString(Played.Texts, "s", "").size() != C.StringBytes)
                    Wrong += "the string has " +
                             std::to_string(ReadListString(Played.Texts, "s", "").size()) +
                             " bytes; ";
                if (Played.ClientWidth != 640) Wrong += "the window is not the default size; ";
                return Wrong;
            },
            64 * MiB, 60);
        EXPECT_TRUE(Run.Ok()) << Run.Ending << ": " << Run.Output;
        EXPECT_LT(Run.PeakBytes, Run.Budget);
    }
}

// The clock that a busy work cannot stop must not move for works that wait: a page of
// ordinary commands keeps the times it always had.
TEST(HostileWorks, WorksThatWaitKeepTheirTimes) {
    TTempDir Dir;
    // Four pages of 500 commands each, moving on to the next without a wait.
    std::string Text = "///\r\n<Head=\"Narvo\">\r\nFileType=NV5\r\nStartBook=b\r\nStartPage=p0\r\n"
                       "<Head End>\r\n<Book=\"b\">\r\n";
    for (int P = 0; P < 4; ++P) {
        Text += "<Page=\"p" + std::to_string(P) + "\">\r\n";
        for (int I = 0; I < 499; ++I)
            Text +=
                "ValueCtrl.ValueVar=%n%\r\nValueCtrl.LeftValue=%n%\r\nValueCtrl.RightValue=1\r\n"
                "ValueCtrl.Calc=Add\r\n@ValueCtrl\r\n";
        if (P < 3)
            Text += "Move.BookName=b\r\nMove.PageName=p" + std::to_string(P + 1) + "\r\n@Move\r\n";
        Text += "<Page End>\r\n";
    }
    Text += "<Book End>\r\n";
    WriteFile(Dir / "work.nvf", Text);
    THeadlessOptions Options;
    Options.Until = 60000;
    THeadlessPlatform Platform(Options);
    TPlayerStart Start;
    Start.PlayerPath = "/nonexistent/narvo";
    Start.PackagePath = Dir / "work.nvf";
    Start.LibraryPath = std::string(NARVO_BUILD_DIR) + "/narvort5.nvl";
    TStringList Values;
    RunPlayer(Platform, Start, {},
              [&](TfrmMain& Main) { Main.AccessControl->Variables.Copy_Values(Values); });
    // All 1996 commands and 3 moves run in the first tick, which ends the work too.
    EXPECT_EQ(ReadListString(Values, "n", ""), "1996");
    EXPECT_EQ(Platform.StopReason(), THeadlessPlatform::TStopReason::Terminated);
    EXPECT_EQ(Platform.Elapsed(), 200u);
}

} // namespace
} // namespace narvo
