// The arithmetic of the real window: where the frame shows in a window of any size, how
// a mouse position maps back to the frame's pixel (bars excluded), how much a first
// window grows on a dense display; and the guard that gives a switched display its mode
// back however the program ends.
#include "platform/frame_fit.h"
#include "platform/restore_guard.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include <sys/wait.h>
#include <unistd.h>

using namespace narvo;

TEST(FrameFit, KeepsTheAspectAndCentresWithBars) {
    struct {
        int WindowW, WindowH, FrameW, FrameH;
        TFrameFit Fit;
    } Cases[] = {
        {640, 480, 640, 480, {0, 0, 640, 480, true}},        // as it is
        {1280, 960, 640, 480, {0, 0, 1280, 960, true}},      // twice, sharp
        {1920, 1080, 640, 480, {240, 0, 1440, 1080, false}}, // 2.25: bars left and right
        {800, 480, 640, 480, {80, 0, 640, 480, true}},       // wider window, factor 1
        {640, 600, 640, 480, {0, 60, 640, 480, true}},       // taller window
        {1000, 1000, 640, 480, {0, 125, 1000, 750, false}},  // bars above and below
        {641, 481, 640, 480, {0, 0, 641, 481, false}},       // rounded, not whole
        {320, 240, 640, 480, {0, 0, 320, 240, false}},       // smaller than the frame
        {1366, 768, 800, 600, {171, 0, 1024, 768, false}},
        {0, 480, 640, 480, {0, 0, 0, 0, false}}, // minimised: nothing to draw into
        {640, 480, 0, 0, {0, 0, 0, 0, false}},
    };
    for (const auto& C : Cases) {
        TFrameFit F = FitFrame(C.WindowW, C.WindowH, C.FrameW, C.FrameH);
        EXPECT_EQ(F.X, C.Fit.X) << C.WindowW << "x" << C.WindowH;
        EXPECT_EQ(F.Y, C.Fit.Y) << C.WindowW << "x" << C.WindowH;
        EXPECT_EQ(F.W, C.Fit.W) << C.WindowW << "x" << C.WindowH;
        EXPECT_EQ(F.H, C.Fit.H) << C.WindowW << "x" << C.WindowH;
        EXPECT_EQ(F.WholeFactor, C.Fit.WholeFactor) << C.WindowW << "x" << C.WindowH;
    }
}

TEST(FrameFit, MapsWindowPointsToFramePixelsAndBarsOutside) {
    // 640 x 480 in 1920 x 1080: 2.25 times, 240 units of bar on either side.
    TFrameFit Fit = FitFrame(1920, 1080, 640, 480);
    struct {
        int X, Y;
        TFramePoint Point;
    } Cases[] = {
        {240, 0, {0, 0, true}},          {1679, 1079, {639, 479, true}},
        {960, 540, {320, 240, true}},    {241, 2, {0, 0, true}},
        {242, 3, {0, 1, true}},          {239, 500, {-1, 222, false}}, // the left bar
        {0, 0, {-107, 0, false}},        {1680, 10, {640, 4, false}},  // the right bar
        {1919, 1079, {746, 479, false}},
    };
    for (const auto& C : Cases) {
        TFramePoint P = WindowToFrame(Fit, 640, 480, C.X, C.Y);
        EXPECT_EQ(P.X, C.Point.X) << C.X << "," << C.Y;
        EXPECT_EQ(P.Y, C.Point.Y) << C.X << "," << C.Y;
        EXPECT_EQ(P.Inside, C.Point.Inside) << C.X << "," << C.Y;
    }
    EXPECT_FALSE(WindowToFrame(FitFrame(0, 0, 640, 480), 640, 480, 0, 0).Inside);
}

// Over whole rows of window units, the mapped pixel never goes back and every frame
// pixel is reached once the frame is enlarged: a click lands on what is drawn there.
TEST(FrameFit, EveryFramePixelIsReachedInOrder) {
    struct {
        int WindowW, WindowH;
    } Sizes[] = {{640, 480}, {1280, 960}, {1920, 1080}, {1024, 768}, {703, 1000}, {2560, 1440}};
    for (const auto& S : Sizes) {
        TFrameFit Fit = FitFrame(S.WindowW, S.WindowH, 640, 480);
        int Last = -1;
        for (int X = 0; X < S.WindowW; ++X) {
            TFramePoint P = WindowToFrame(Fit, 640, 480, X, Fit.Y);
            if (!P.Inside) continue;
            ASSERT_TRUE(P.X == Last || P.X == Last + 1) << S.WindowW << " at " << X;
            Last = P.X;
        }
        EXPECT_EQ(Last, 639) << S.WindowW;
        Last = -1;
        for (int Y = 0; Y < S.WindowH; ++Y) {
            TFramePoint P = WindowToFrame(Fit, 640, 480, Fit.X, Y);
            if (!P.Inside) continue;
            ASSERT_TRUE(P.Y == Last || P.Y == Last + 1) << S.WindowH << " at " << Y;
            Last = P.Y;
        }
        EXPECT_EQ(Last, 479) << S.WindowH;
    }
}

TEST(FrameFit, FirstWindowGrowsByWholeFactorsOnDenseDisplays) {
    struct {
        float Dpi;
        int UsableW, UsableH;
        int Scale;
    } Cases[] = {
        {0, 3840, 2160, 1},                                               // unknown
        {96, 3840, 2160, 1},  {120, 3840, 2160, 1}, {144, 3840, 2160, 1}, // 1.5 stays sharp at 1
        {168, 3840, 2160, 2}, {192, 3840, 2160, 2}, {288, 3840, 2160, 3},
        {288, 1900, 1400, 2}, // three times would not fit the usable area
        {192, 1200, 800, 1},  // nor would twice
    };
    for (const auto& C : Cases)
        EXPECT_EQ(InitialWindowScale(C.Dpi, 640, 480, C.UsableW, C.UsableH), C.Scale) << C.Dpi;
}

namespace {

int RestorePipe = -1;

void WriteRestored() {
    char Byte = 'r';
    (void)!write(RestorePipe, &Byte, 1);
}

} // namespace

// A display switched for full screen gets its mode back when the program exits, crashes,
// aborts or loses its terminal; and not when the owner already gave it back.
TEST(RestoreGuard, RestoresOnEveryWayOut) {
    enum class TEnd { Exit, Abort, Fault, HangUp, Disarmed };
    struct {
        TEnd End;
        bool Restored;
    } Cases[] = {{TEnd::Exit, true},
                 {TEnd::Abort, true},
                 {TEnd::Fault, true},
                 {TEnd::HangUp, true},
                 {TEnd::Disarmed, false}};
    for (const auto& C : Cases) {
        int Fds[2];
        ASSERT_EQ(pipe(Fds), 0);
        pid_t Child = fork();
        ASSERT_GE(Child, 0);
        if (Child == 0) {
            close(Fds[0]);
            RestorePipe = Fds[1];
            ArmRestoreGuard(WriteRestored);
            switch (C.End) {
            case TEnd::Exit: std::exit(0);
            case TEnd::Abort: std::abort();
            case TEnd::Fault: raise(SIGSEGV); break;
            case TEnd::HangUp: raise(SIGHUP); break;
            case TEnd::Disarmed: DisarmRestoreGuard(); std::exit(0);
            }
            _exit(0);
        }
        close(Fds[1]);
        char Buffer[4];
        ssize_t Got = read(Fds[0], Buffer, sizeof Buffer);
        close(Fds[0]);
        int Status = 0;
        waitpid(Child, &Status, 0);
        EXPECT_EQ(Got, C.Restored ? 1 : 0) << int(C.End);
        // The signal still takes its course after the restore (or the sanitizer's
        // handler reports it and fails the process).
        if (C.End == TEnd::Abort || C.End == TEnd::Fault || C.End == TEnd::HangUp) {
            EXPECT_FALSE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0) << int(C.End);
        }
    }
}
