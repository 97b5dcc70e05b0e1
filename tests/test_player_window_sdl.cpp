// The player in its real window on an X display: a short work with a picture that comes
// with a transition and a message revealed character by character shows, once both are
// done, exactly the frame the headless player shows at the same moment; a real click on
// a choice (made on the X server) is followed; "narvo --text-hook" prints the work's
// messages while the window shows them; Alt+Enter and F11 switch the player to full
// screen and back; the debug window opens beside the player and its buttons hold and
// step the interpreter.
#include "app/player_main.h"
#include "app/rtm_debug.h"
#include "app/rtm_main.h"
#include "platform/bitmap.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "platform/fonts.h"
#include "platform/headless/headless_platform.h"
#include "platform/sdl/sdl_platform.h"
#include "platform/sdl/sdl_window.h"
#include "system/icm_sub.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace narvo;

namespace {

const std::string RuntimeLibrary = std::string(NARVO_BUILD_DIR) + "/narvort5.nvl";

// A folder with a short work: a picture fading in, then a message with markup.
class TShortWork {
public:
    explicit TShortWork(const std::string& Body) {
        Dir_ = std::filesystem::temp_directory_path() /
               ("narvo-window-" + std::to_string(::getpid()) + "-" + std::to_string(Count_++));
        std::filesystem::create_directories(Dir_);
        TPicture Picture(160, 120);
        for (int Y = 0; Y < 120; ++Y)
            for (int X = 0; X < 160; ++X)
                Picture.Row(Y)[X] =
                    uint32_t(0xA0 + X / 2) << 16 | uint32_t(0xC0 + Y / 2) << 8 | 0xF0;
        EXPECT_TRUE(SaveBmpFile(Dir_ / "sky.bmp", Picture));
        std::string Text = "///\n<Head=\"Narvo\">\nFileType=NV5\nImageWidth=160\nImageHeight=120\n"
                           "StartBook=b\nStartPage=p\n<Head End>\n<Book=\"b\">\n<Page=\"p\">\n" +
                           Body + "<Page End>\n<Book End>\n";
        std::ofstream Out(Dir_ / "work.nvf", std::ios::binary);
        for (const std::string& Line : TextToStringList(Text)) Out << Utf8ToSjis(Line) << "\r\n";
    }
    ~TShortWork() { std::filesystem::remove_all(Dir_); }
    std::string Path() const { return Dir_ / "work.nvf"; }

private:
    static inline int Count_ = 0;
    std::filesystem::path Dir_;
};

const char* const ShortBody = "GraphicDraw.FileName=sky.bmp\nGraphicDraw.EffectType=Fadein\n"
                              "@GraphicDraw\nMessageDraw.Text=<clNavy>空<clBlack>の下#<B>文字\n"
                              "@MessageDraw\nMove.BookName=b\nMove.PageName=idle\n@Move\n"
                              "<Page End>\n<Page=\"idle\">\n@Effect\nMove.BookName=b\n"
                              "Move.PageName=idle\n@Move\n";

// The frame the window shows `AtMs` after the player started, then the player ends.
TPicture FrameAt(TPlatform& Platform, const std::string& Work, uint32_t AtMs) {
    TPicture Frame;
    TPlayerStart Start;
    Start.PlayerPath = "/nonexistent/narvo";
    Start.PackagePath = Work;
    Start.LibraryPath = RuntimeLibrary;
    RunPlayer(Platform, Start, [&](TfrmMain& Main) {
        IApplication& App = Main.Platform.App();
        TTimerId Timer = App.CreateTimer(AtMs, [&Frame, &Main, &App] {
            Frame = Main.Platform.Window().ReadFrame();
            App.Terminate();
        });
        App.SetTimerEnabled(Timer, true);
    });
    return Frame;
}

} // namespace

// The picture's fade takes 1.2 s from 200 ms and the message about 0.4 s after it: at 4 s
// both windows show the finished screen, pixel for pixel.
TEST(PlayerWindow, ShowsTheSamePixelsAsTheHeadlessPlayer) {
    TShortWork Work(ShortBody);
    TResultOr<std::unique_ptr<TPlatform>> Sdl = CreateSdlPlatform();
    ASSERT_TRUE(Sdl) << Sdl.Error().Message();
    TPicture Real = FrameAt(**Sdl, Work.Path(), 4000);
    Sdl->reset();

    THeadlessPlatform Headless;
    TPicture Virtual = FrameAt(Headless, Work.Path(), 4000);

    ASSERT_EQ(Real.Width, 160);
    ASSERT_EQ(Real.Height, 120);
    ASSERT_EQ(Virtual.Width, 160);
    int Text = 0;
    for (int Y = 0; Y < 120; ++Y)
        for (int X = 0; X < 160; ++X) {
            ASSERT_EQ(Real.At(X, Y), Virtual.At(X, Y)) << X << "," << Y;
            Text += Real.At(X, Y) == 0x000080 || Real.At(X, Y) == 0; // navy and black glyphs
        }
    EXPECT_GT(Text, 50); // the message is there, not only the picture
}

// The mouse pointer of the X server moved onto the second of two choices and clicked there,
// as a reader's mouse would: the window shows the hand over the choice and play goes on on
// that choice's page.
TEST(PlayerWindow, ARealClickOnAChoiceIsFollowed) {
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xdotool is not installed";
    TShortWork Work("Select.Area.Left=10\nSelect.Area.Top=40\nSelect.Area.Width=140\n"
                    "Select.Text1=上へ\nSelect.Page1=up\nSelect.Text2=下へ\nSelect.Page2=down\n"
                    "@Select\n<Page End>\n<Page=\"up\">\nStringCtrl.StringVar=$r$\n"
                    "StringCtrl.Text=up\n@StringCtrl\n@Wait\n<Page End>\n<Page=\"down\">\n"
                    "StringCtrl.StringVar=$r$\nStringCtrl.Text=down\n@StringCtrl\n@Wait\n");
    TResultOr<std::unique_ptr<TPlatform>> Sdl = CreateSdlPlatform();
    ASSERT_TRUE(Sdl) << Sdl.Error().Message();
    TPlatform& Platform = **Sdl;
    // The middle of the second choice, in the window's own pixels.
    int Line = FindFontInstance(TFont{Utf8ToSjis("ＭＳ ゴシック"), 16, 0, false, false}).Height();
    int X = 40, Y = 40 + Line + Line / 2;

    pid_t Mouse = -1;
    bool HandOverChoice = false;
    std::string Chosen;
    TPlayerStart Start;
    Start.PlayerPath = "/nonexistent/narvo";
    Start.PackagePath = Work.Path();
    Start.LibraryPath = RuntimeLibrary;
    TTimerId Click = -1;
    RunPlayer(Platform, Start, [&](TfrmMain& Main) {
        IApplication& App = Platform.App();
        // The choices are up after the first tick; the click goes to the X server, which
        // sends the motion and the press to the window like any other.
        Click = App.CreateTimer(1000, [&] {
            App.SetTimerEnabled(Click, false);
            std::string At[] = {std::to_string(Platform.Window().Left() + X),
                                std::to_string(Platform.Window().Top() + Y)};
            char* Argv[] = {const_cast<char*>("xdotool"),
                            const_cast<char*>("mousemove"),
                            const_cast<char*>("--sync"),
                            At[0].data(),
                            At[1].data(),
                            const_cast<char*>("click"),
                            const_cast<char*>("1"),
                            nullptr};
            if (posix_spawnp(&Mouse, "xdotool", nullptr, nullptr, Argv, environ) != 0) Mouse = -1;
        });
        TTimerId Look = App.CreateTimer(50, [&] {
            HandOverChoice |= Platform.Window().Cursor() == TCursorKind::Hand;
            Chosen = SjisToUtf8(Main.AccessControl->Variables.Get_Text("$r$"));
            if (!Chosen.empty()) App.Terminate();
        });
        TTimerId Limit = App.CreateTimer(8000, [&] { App.Terminate(); });
        App.SetTimerEnabled(Click, true);
        App.SetTimerEnabled(Look, true);
        App.SetTimerEnabled(Limit, true);
    });
    ASSERT_GT(Mouse, 0) << "xdotool did not start";
    int Status = 0;
    waitpid(Mouse, &Status, 0);
    EXPECT_EQ(Chosen, "down");
    EXPECT_TRUE(HandOverChoice);
}

// The text hook prints each message, variables filled in and markup as written, while the
// real window plays the work to its end.
TEST(PlayerWindow, TextHookPrintsTheMessagesAsTheyBegin) {
    // The player's own start looks for the runtime library beside the program (this
    // test): without it an error box would wait for a reader who never comes.
    std::filesystem::copy_file(
        RuntimeLibrary, std::filesystem::path(ExecutablePath("")).parent_path() / "narvort5.nvl",
        std::filesystem::copy_options::overwrite_existing);
    TShortWork Work("StringCtrl.StringVar=$name$\nStringCtrl.Text=世界\n@StringCtrl\n"
                    "MessageDraw.Text=こんにちは、$name$。#<B>二行目\n@MessageDraw\n"
                    "MessageDraw.Text=終わり\nMessageDraw.Effect=None\n@MessageDraw\n");
    std::string Player = "narvo", Hook = "--text-hook", Path = Work.Path();
    char* Argv[] = {Player.data(), Hook.data(), Path.data(), nullptr};
    ::testing::internal::CaptureStdout();
    int Status = PlayerMain(3, Argv);
    std::string Out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(Status, 0);
    EXPECT_EQ(Out, "こんにちは、世界。#<B>二行目\n終わり\n");
}

namespace {

// Runs a work in the real window and calls each check at its time after the start; the
// last one ends the run.
struct TTimedCheck {
    uint32_t AtMs;
    std::function<void(TfrmMain&)> Check;
};

void RunWithChecks(TPlatform& Platform, const std::string& Work, std::vector<TTimedCheck> Checks,
                   std::function<void(TfrmMain&)> Prepare = {}) {
    TPlayerStart Start;
    Start.PlayerPath = "/nonexistent/narvo";
    Start.PackagePath = Work;
    Start.LibraryPath = RuntimeLibrary;
    RunPlayer(Platform, Start, [&](TfrmMain& Main) {
        if (Prepare) Prepare(Main);
        IApplication& App = Main.Platform.App();
        for (size_t I = 0; I < Checks.size(); ++I) {
            auto Timer = std::make_shared<TTimerId>();
            *Timer = App.CreateTimer(Checks[I].AtMs, [&Checks, &Main, &App, I, Timer] {
                App.SetTimerEnabled(*Timer, false);
                Checks[I].Check(Main);
                if (I + 1 == Checks.size()) App.Terminate();
            });
            App.SetTimerEnabled(*Timer, true);
        }
    });
}

void PushKey(Uint32 Window, SDL_Keycode Key, Uint16 Mod) {
    SDL_Event E{};
    E.type = SDL_KEYDOWN;
    E.key.windowID = Window;
    E.key.keysym.sym = Key;
    E.key.keysym.mod = Mod;
    SDL_PushEvent(&E);
    E.type = SDL_KEYUP;
    SDL_PushEvent(&E);
}

void PushClick(Uint32 Window, int X, int Y) {
    SDL_Event E{};
    E.type = SDL_MOUSEBUTTONDOWN;
    E.button.windowID = Window;
    E.button.button = SDL_BUTTON_LEFT;
    E.button.x = X;
    E.button.y = Y;
    SDL_PushEvent(&E);
    E.type = SDL_MOUSEBUTTONUP;
    SDL_PushEvent(&E);
}

int32_t FullScreenVariable(TfrmMain& Main) {
    TStringList Values;
    Main.AccessControl->Variables.Copy_Values(Values);
    return ReadListInteger(Values, "_fullscreen", -1);
}

const char* const IdleBody =
    "@rem\nMove.BookName=b\nMove.PageName=idle\n@Move\n<Page End>\n"
    "<Page=\"idle\">\n@Effect\nMove.BookName=b\nMove.PageName=idle\n@Move\n";

} // namespace

// Alt+Enter puts the player in full screen on the desktop, the display's mode untouched,
// and F11 brings it back; the work's "%_fullscreen%" follows both.
TEST(PlayerWindow, AltEnterAndF11SwitchFullScreen) {
    TShortWork Work(IdleBody);
    TResultOr<std::unique_ptr<TPlatform>> Sdl = CreateSdlPlatform();
    ASSERT_TRUE(Sdl) << Sdl.Error().Message();
    TPlatform& Platform = **Sdl;
    TDisplayMode Mode = *Platform.Display().CurrentMode();
    Uint32 Main = dynamic_cast<TSdlWindow&>(Platform.Window()).Id();
    std::vector<std::string> Seen;
    auto Look = [&](TfrmMain& Player) {
        int W = 0, H = 0;
        SDL_GetWindowSize(dynamic_cast<TSdlWindow&>(Player.Platform.Window()).Handle(), &W, &H);
        Seen.push_back(std::to_string(Player.FullScreen) + " " +
                       std::to_string(FullScreenVariable(Player)) + " " +
                       std::to_string(Player.Platform.Window().FullScreen()) + " " +
                       std::to_string(W) + "x" + std::to_string(H));
        EXPECT_EQ(*Player.Platform.Display().CurrentMode(), Mode);
    };
    RunWithChecks(Platform, Work.Path(),
                  {{600, [&](TfrmMain& P) { Look(P), PushKey(Main, SDLK_RETURN, KMOD_LALT); }},
                   {1400, [&](TfrmMain& P) { Look(P), PushKey(Main, SDLK_F11, KMOD_NONE); }},
                   {2200, Look}});
    std::string Screen = std::to_string(Mode.Width) + "x" + std::to_string(Mode.Height);
    EXPECT_EQ(Seen,
              (std::vector<std::string>{"0 -1 0 160x120", "1 1 1 " + Screen, "0 0 0 160x120"}));
}

// A work in debug mode opens the debug window beside the player; its pause button holds
// the interpreter, its step button lets exactly one command through, and run lets go.
TEST(PlayerWindow, DebugWindowBesideThePlayerStepsTheWork) {
    TShortWork Work(IdleBody);
    // The short work's header gets the debug switch.
    {
        std::string Text = *ReadWholeFile(Work.Path());
        size_t At = Text.find("FileType=NV5");
        ASSERT_NE(At, std::string::npos);
        Text.insert(At, "DebugMode=1\r\n");
        std::ofstream(Work.Path(), std::ios::binary) << Text;
    }
    TResultOr<std::unique_ptr<TPlatform>> Sdl = CreateSdlPlatform();
    ASSERT_TRUE(Sdl) << Sdl.Error().Message();
    TPlatform& Platform = **Sdl;
    int Commands = 0;
    std::vector<int> Counts;
    Uint32 Tool = 0;
    auto Press = [&](int Button) {
        TDebugLayout L = LayoutDebugForm(DebugForm::InitialWidth, DebugForm::InitialHeight, 0);
        PushClick(Tool, L.Buttons[Button].X + 10, L.Buttons[Button].Y + 10);
    };
    RunWithChecks(
        Platform, Work.Path(),
        {{500,
          [&](TfrmMain& Main) {
              ASSERT_TRUE(Main.DebugInfo);
              IWindow& Window = *Main.DebugInfo->Window();
              EXPECT_TRUE(Window.Visible());
              EXPECT_EQ(Window.Left(), Main.Platform.Window().Left() + 160 + 32);
              EXPECT_EQ(Window.Top(), Main.Platform.Window().Top());
              Tool = dynamic_cast<TSdlWindow&>(Window).Id();
              Press(2); // pause
          }},
         {1000, [&](TfrmMain&) { Counts.push_back(Commands); }},
         {1800,
          [&](TfrmMain& Main) {
              Counts.push_back(Commands);
              EXPECT_EQ(Main.DebugInfo->RunState, TfrmDebugInfo::rsPause);
              Press(1); // step
          }},
         {2600,
          [&](TfrmMain& Main) {
              Counts.push_back(Commands);
              EXPECT_EQ(Main.DebugInfo->RunState, TfrmDebugInfo::rsPause);
              Press(0); // run
          }},
         {3400, [&](TfrmMain&) { Counts.push_back(Commands); }}},
        [&](TfrmMain& Main) { Main.OnCommand = [&](int32_t, const std::string&) { ++Commands; }; });
    ASSERT_EQ(Counts.size(), 4u);
    EXPECT_EQ(Counts[1], Counts[0]);     // held
    EXPECT_EQ(Counts[2], Counts[1] + 1); // one step
    EXPECT_GT(Counts[3], Counts[2] + 1); // running again
}
