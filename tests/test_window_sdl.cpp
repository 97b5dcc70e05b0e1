// The real window: opens it on an X display, presents a frame and reads back what the
// window shows, routes events to the window they happened in, and answers the media
// and display services.
#include "platform/sdl/sdl_box_draw.h"
#include "platform/sdl/sdl_message_box.h"
#include "platform/sdl/sdl_platform.h"
#include "platform/sdl/sdl_window.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace narvo;

TEST(SdlWindow, PresentsAFrameAndReadsItBack) {
    TResultOr<std::unique_ptr<TPlatform>> Created = CreateSdlPlatform();
    ASSERT_TRUE(Created) << Created.Error().Message();
    std::unique_ptr<TPlatform> Platform = std::move(Created).TakeValue();
    IWindow& Window = Platform->Window();
    IApplication& App = Platform->App();
    App.SetTitle("Narvo Studio 5 Runtime");
    Window.SetCaption("window test");
    Window.SetClientSize(64, 48);
    EXPECT_EQ(Window.ClientWidth(), 64);
    EXPECT_EQ(Window.ClientHeight(), 48);

    int Paints = 0;
    TWindowEvents Events;
    Events.OnPaint = [&] {
        ++Paints;
        TPicture& Back = Window.BackBuffer();
        for (int Y = 0; Y < Back.Height; ++Y)
            for (int X = 0; X < Back.Width; ++X)
                Back.Row(Y)[X] = (uint32_t(X * 4) << 16) | (uint32_t(Y * 5) << 8) | 0x80;
        Window.Present();
    };
    Window.SetEvents(Events);
    Window.Show();

    // Run the loop for a while with a timer, as the player does.
    int Ticks = 0;
    TTimerId Timer = App.CreateTimer(20, [&] {
        if (++Ticks == 5) App.Terminate();
    });
    App.SetTimerEnabled(Timer, true);
    App.Run();
    EXPECT_EQ(Ticks, 5);
    ASSERT_GE(Paints, 1);

    TPicture Frame = Window.ReadFrame();
    ASSERT_EQ(Frame.Width, 64);
    ASSERT_EQ(Frame.Height, 48);
    for (int Y = 0; Y < 48; Y += 7)
        for (int X = 0; X < 64; X += 9)
            EXPECT_EQ(Frame.At(X, Y), (uint32_t(X * 4) << 16) | (uint32_t(Y * 5) << 8) | 0x80)
                << X << "," << Y;

    // The input box takes typed text and Enter; afterwards the frame is as it was. The
    // proposed text starts selected: typing replaces it, after End it is kept.
    auto Push = [](SDL_Event Event) { ASSERT_EQ(SDL_PushEvent(&Event), 1); };
    SDL_Event Typed{};
    Typed.type = SDL_TEXTINPUT;
    std::snprintf(Typed.text.text, sizeof Typed.text.text, "%s",
                  "\xE5\x90\x8D\xE5\x89\x8Dx"); // "名前x"
    SDL_Event Back{};
    Back.type = SDL_KEYDOWN;
    Back.key.keysym.sym = SDLK_BACKSPACE;
    SDL_Event Enter{};
    Enter.type = SDL_KEYDOWN;
    Enter.key.keysym.sym = SDLK_RETURN;
    SDL_Event End{};
    End.type = SDL_KEYDOWN;
    End.key.keysym.sym = SDLK_END;
    Push(Typed);
    Push(Back);
    Push(Enter);
    std::optional<std::string> Entered = Platform->Dialogs().InputBox("caption", "prompt", "A");
    ASSERT_TRUE(Entered);
    EXPECT_EQ(*Entered, "\x96\xBC\x91\x4F"); // "名前" in Shift-JIS
    Push(End);
    Push(Typed);
    Push(Back);
    Push(Enter);
    Entered = Platform->Dialogs().InputBox("caption", "prompt", "A");
    ASSERT_TRUE(Entered);
    EXPECT_EQ(*Entered, "A\x96\xBC\x91\x4F"); // "A名前"
    Push(Back);
    Push(Enter);
    Entered = Platform->Dialogs().InputBox("caption", "prompt", "A");
    ASSERT_TRUE(Entered);
    EXPECT_EQ(*Entered, "");
    SDL_Event Escape{};
    Escape.type = SDL_KEYDOWN;
    Escape.key.keysym.sym = SDLK_ESCAPE;
    Push(Escape);
    EXPECT_FALSE(Platform->Dialogs().InputBox("caption", "prompt", "A"));
    EXPECT_EQ(Window.ReadFrame().Pixels, Frame.Pixels);

    Window.SetCursor(TCursorKind::Hand);
    EXPECT_EQ(Window.Cursor(), TCursorKind::Hand);
    uint32_t Before = Platform->Clock().TickCount();
    Platform->Clock().Sleep(30);
    EXPECT_GE(Platform->Clock().TickCount() - Before, 30u);
}

// The input box takes no more than its limit in Shift-JIS: a proposed text that is longer
// is cut, and typed characters that would pass the limit are refused whole.
TEST(SdlWindow, TheInputBoxHoldsAtMostItsLimit) {
    TResultOr<std::unique_ptr<TPlatform>> Created = CreateSdlPlatform();
    ASSERT_TRUE(Created) << Created.Error().Message();
    std::unique_ptr<TPlatform> Platform = std::move(Created).TakeValue();
    Platform->Window().Show();
    const size_t Limit = IDialogs::InputMaxBytes;
    auto Type = [](const char* Utf8) {
        SDL_Event Typed{};
        Typed.type = SDL_TEXTINPUT;
        std::snprintf(Typed.text.text, sizeof Typed.text.text, "%s", Utf8);
        ASSERT_EQ(SDL_PushEvent(&Typed), 1);
    };
    auto Enter = [] {
        SDL_Event Key{};
        Key.type = SDL_KEYDOWN;
        Key.key.keysym.sym = SDLK_RETURN;
        ASSERT_EQ(SDL_PushEvent(&Key), 1);
    };
    auto KeepProposed = [] {
        SDL_Event Key{};
        Key.type = SDL_KEYDOWN;
        Key.key.keysym.sym = SDLK_END;
        ASSERT_EQ(SDL_PushEvent(&Key), 1);
    };
    // Two bytes short: of "名前" only the first fits.
    KeepProposed();
    Type("\xE5\x90\x8D\xE5\x89\x8D");
    Enter();
    std::optional<std::string> Entered =
        Platform->Dialogs().InputBox("", "", std::string(Limit - 2, 'a'));
    ASSERT_TRUE(Entered);
    EXPECT_EQ(*Entered, std::string(Limit - 2, 'a') + "\x96\xBC");
    // A proposed text past the limit, ending in a double-byte character across it.
    Enter();
    Entered = Platform->Dialogs().InputBox("", "", std::string(Limit - 1, 'b') + "\x96\xBC");
    ASSERT_TRUE(Entered);
    EXPECT_EQ(*Entered, std::string(Limit - 1, 'b'));
}

// Message boxes are drawn in the window with the player's fonts (so Japanese texts show
// whatever fonts the desktop has): Enter presses the first button, Escape the last, the
// arrow keys move between them, a click presses the one under it, and the frame is as it
// was afterwards. Long lines wrap inside the box.
TEST(SdlWindow, MessageBoxesAnswerByKeysAndClicksAndRestoreTheFrame) {
    TResultOr<std::unique_ptr<TPlatform>> Created = CreateSdlPlatform();
    ASSERT_TRUE(Created) << Created.Error().Message();
    std::unique_ptr<TPlatform> Platform = std::move(Created).TakeValue();
    IWindow& Window = Platform->Window();
    Window.SetClientSize(320, 240);
    for (uint32_t& Pixel : Window.BackBuffer().Pixels) Pixel = 0x00336699;
    Window.Show();
    Window.Present();
    const TPicture Before = Window.ReadFrame();
    auto Key = [](SDL_Keycode Sym) {
        SDL_Event Event{};
        Event.type = SDL_KEYDOWN;
        Event.key.keysym.sym = Sym;
        ASSERT_EQ(SDL_PushEvent(&Event), 1);
    };
    IDialogs& Dialogs = Platform->Dialogs();
    const std::string Question = "\x83\x5a\x81\x5b\x83\x75"; // "セーブ" in Shift-JIS
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    Key(SDLK_RETURN);
    EXPECT_EQ(Dialogs.MessageBox(TDialogKind::Warning, TDialogButtons::YesNo, Question),
              TDialogResult::Yes);
    Key(SDLK_ESCAPE);
    EXPECT_EQ(Dialogs.MessageBox(TDialogKind::Error, TDialogButtons::AbortIgnore, Question),
              TDialogResult::Ignore);
    Key(SDLK_RIGHT);
    Key(SDLK_RETURN);
    EXPECT_EQ(Dialogs.MessageBox(TDialogKind::Question, TDialogButtons::YesNo, Question),
              TDialogResult::No);
    EXPECT_EQ(Window.ReadFrame().Pixels, Before.Pixels);

    // A click on the box's last button, found where the box draws it: the lower right of
    // the box, whose buttons are the only light grey on the frame's blue.
    TSdlInputBoxHost Host;
    Host.Back = &Window.BackBuffer();
    TPicture Drawn;
    Host.Present = [&] {
        if (Drawn.Pixels.empty()) Drawn = Window.BackBuffer();
        Window.Present();
    };
    Key(SDLK_ESCAPE);
    RunSdlMessageBox(Host, TDialogKind::Plain, {TDialogResult::Ok, TDialogResult::Cancel}, Question,
                     "");
    int Rightmost = -1, Lowest = -1;
    for (int Y = 0; Y < Drawn.Height; ++Y)
        for (int X = 0; X < Drawn.Width; ++X)
            if (Drawn.At(X, Y) == BoxButtonColour)
                Rightmost = std::max(Rightmost, X), Lowest = std::max(Lowest, Y);
    ASSERT_GT(Rightmost, 0);
    SDL_Event Click{};
    Click.type = SDL_MOUSEBUTTONUP;
    Click.button.button = SDL_BUTTON_LEFT;
    Click.button.x = Rightmost - 5;
    Click.button.y = Lowest - 3;
    SDL_PushEvent(&Click);
    EXPECT_EQ(RunSdlMessageBox(Host, TDialogKind::Plain, {TDialogResult::Ok, TDialogResult::Cancel},
                               Question, ""),
              1u);

    // Text wider than the box wraps at characters; line breaks end lines.
    TFontInstance& Font = FindFontInstance(TFont{"", 10, 0, false, false});
    std::vector<std::string> Lines = WrapBoxText(Font, std::string(200, 'x') + "\r\nend", 150);
    ASSERT_GE(Lines.size(), 3u);
    EXPECT_EQ(Lines.back(), "end");
    for (size_t I = 0; I + 1 < Lines.size(); ++I) EXPECT_LE(BoxTextWidth(Font, Lines[I]), 150);
}

// The hand over clickable items is the player's own picture, a colour cursor whose hot spot
// lies on the hand, and the window really shows it.
TEST(SdlWindow, TheHandIsThePlayersOwnColourCursor) {
    std::vector<uint32_t> Pixels = SelectCursorPixels();
    ASSERT_EQ(Pixels.size(), 32u * 32u);
    EXPECT_EQ(Pixels[1 * 32 + 8] >> 24, 0xFFu); // the hot spot, at the finger's tip
    EXPECT_EQ(Pixels[0] >> 24, 0u);             // a clear corner
    TResultOr<std::unique_ptr<TPlatform>> Created = CreateSdlPlatform();
    ASSERT_TRUE(Created) << Created.Error().Message();
    std::unique_ptr<TPlatform> Platform = std::move(Created).TakeValue();
    IWindow& Window = Platform->Window();
    Window.Show();
    Window.SetCursor(TCursorKind::Hand);
    EXPECT_NE(SDL_GetCursor(), SDL_GetDefaultCursor());
    Window.SetCursor(TCursorKind::Default);
    EXPECT_EQ(SDL_GetCursor(), SDL_GetDefaultCursor());
}

// Presenting a part of the back buffer shows that part and leaves the rest of the window
// as it was, even where the back buffer changed meanwhile.
TEST(SdlWindow, PresentsAPartOfTheFrame) {
    TResultOr<std::unique_ptr<TPlatform>> Created = CreateSdlPlatform();
    ASSERT_TRUE(Created) << Created.Error().Message();
    IWindow& Window = (*Created)->Window();
    Window.SetClientSize(40, 30);
    Window.Show();
    TPicture& Back = Window.BackBuffer();
    std::fill(Back.Pixels.begin(), Back.Pixels.end(), 0x102030u);
    Window.Present();
    std::fill(Back.Pixels.begin(), Back.Pixels.end(), 0xA0B0C0u);
    Window.PresentRect(5, 6, 10, 8);
    Window.PresentRect(35, 25, 20, 20); // cut to the window
    TPicture Frame = Window.ReadFrame();
    for (int Y = 0; Y < 30; ++Y)
        for (int X = 0; X < 40; ++X) {
            bool In = (X >= 5 && X < 15 && Y >= 6 && Y < 14) || (X >= 35 && Y >= 25);
            ASSERT_EQ(Frame.At(X, Y), In ? 0xA0B0C0u : 0x102030u) << X << "," << Y;
        }
}

TEST(SdlWindow, EventsReachOnlyTheWindowTheyHappenedIn) {
    TResultOr<std::unique_ptr<TPlatform>> Created = CreateSdlPlatform();
    ASSERT_TRUE(Created) << Created.Error().Message();
    TPlatform& Platform = **Created;
    TResultOr<std::unique_ptr<IWindow>> ToolCreated = Platform.CreateToolWindow(120, 90);
    ASSERT_TRUE(ToolCreated) << ToolCreated.Error().Message();
    std::unique_ptr<IWindow> Tool = std::move(ToolCreated).TakeValue();

    std::vector<std::string> Seen;
    auto Events = [&](const std::string& Who) {
        TWindowEvents E;
        E.OnMouseDown = [&Seen, Who](TMouseButton, int, int) { Seen.push_back(Who + " down"); };
        E.OnKeyDown = [&Seen, Who](int Key) {
            Seen.push_back(Who + " key " + std::to_string(Key));
        };
        return E;
    };
    Platform.Window().SetEvents(Events("main"));
    Tool->SetEvents(Events("tool"));
    Platform.Window().Show();
    Tool->Show();

    Uint32 MainId = dynamic_cast<TSdlWindow&>(Platform.Window()).Id();
    Uint32 ToolId = dynamic_cast<TSdlWindow&>(*Tool).Id();
    ASSERT_NE(MainId, ToolId);
    auto Click = [](Uint32 Id) {
        SDL_Event E{};
        E.type = SDL_MOUSEBUTTONDOWN;
        E.button.windowID = Id;
        E.button.button = SDL_BUTTON_LEFT;
        E.button.x = 5;
        E.button.y = 5;
        SDL_PushEvent(&E);
    };
    auto Key = [](Uint32 Id) {
        SDL_Event E{};
        E.type = SDL_KEYDOWN;
        E.key.windowID = Id;
        E.key.keysym.sym = SDLK_SPACE;
        SDL_PushEvent(&E);
    };
    SDL_FlushEvents(SDL_KEYDOWN, SDL_MOUSEWHEEL);
    Click(ToolId);
    Key(ToolId);
    Click(MainId);
    Platform.App().ProcessMessages();
    EXPECT_EQ(Seen, (std::vector<std::string>{"tool down", "tool key 32", "main down"}));

    // Closing the tool window hides it; the player goes on.
    SDL_Event Close{};
    Close.type = SDL_WINDOWEVENT;
    Close.window.windowID = ToolId;
    Close.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&Close);
    Platform.App().ProcessMessages();
    EXPECT_FALSE(Tool->Visible());
    EXPECT_FALSE(Platform.App().Terminated());

    // The wait primitive sleeps to its tick.
    uint32_t Start = Platform.Clock().TickCount();
    EXPECT_TRUE(Platform.App().WaitUntilTick(Start + 40));
    EXPECT_GE(Platform.Clock().TickCount() - Start, 40u);
    Tool.reset();
}

TEST(SdlWindow, MediaAndDisplayServicesAnswer) {
    TResultOr<std::unique_ptr<TPlatform>> Created = CreateSdlPlatform();
    ASSERT_TRUE(Created) << Created.Error().Message();
    TPlatform& Platform = **Created;
    // The media engine comes up with the window (silently without a device) and refuses
    // a file that is not there.
    std::unique_ptr<IMediaPlayer> Player = Platform.Media().CreatePlayer(TMediaChannel::Music);
    EXPECT_EQ(Player->Open("/nonexistent.ogg").Code(), TErrorCode::NotFound);
    EXPECT_FALSE(Player->IsOpen());
    TResultOr<TDisplayMode> Mode = Platform.Display().CurrentMode();
    ASSERT_TRUE(Mode) << Mode.Error().Message();
    EXPECT_GT(Mode->Width, 0);
    EXPECT_GT(Mode->Height, 0);
    EXPECT_FALSE(Platform.Display().TestMode(12345, 77));
}

namespace {

SDL_Event MouseEvent(Uint32 Type, Uint32 Window, int X, int Y, Uint32 State = 0) {
    SDL_Event E{};
    E.type = Type;
    if (Type == SDL_MOUSEMOTION) {
        E.motion.windowID = Window;
        E.motion.x = X;
        E.motion.y = Y;
        E.motion.state = State;
    } else {
        E.button.windowID = Window;
        E.button.button = SDL_BUTTON_LEFT;
        E.button.x = X;
        E.button.y = Y;
    }
    return E;
}

// Lets the window system catch up with a change of size or state.
void Settle(TPlatform& Platform) {
    for (int I = 0; I < 20; ++I) {
        Platform.App().ProcessMessages();
        SDL_Delay(10);
    }
}

} // namespace

// A window made larger shows the frame scaled with bars and maps the mouse back through
// the same fit: a press on the picture arrives in client pixels, a press in a bar does
// not arrive, a release there arrives outside the client area.
TEST(SdlWindow, ResizedWindowMapsTheMouseThroughTheScaledFrame) {
    TResultOr<std::unique_ptr<TPlatform>> Created = CreateSdlPlatform();
    ASSERT_TRUE(Created) << Created.Error().Message();
    TPlatform& Platform = **Created;
    auto& Window = dynamic_cast<TSdlWindow&>(Platform.Window());
    Window.SetClientSize(64, 48);
    Window.Show();
    std::vector<std::string> Seen;
    TWindowEvents Events;
    Events.OnMouseDown = [&](TMouseButton, int X, int Y) {
        Seen.push_back("down " + std::to_string(X) + "," + std::to_string(Y));
    };
    Events.OnMouseUp = [&](TMouseButton, int X, int Y) {
        Seen.push_back("up " + std::to_string(X) + "," + std::to_string(Y));
    };
    Events.OnMouseMove = [&](int X, int Y) {
        Seen.push_back("move " + std::to_string(X) + "," + std::to_string(Y));
    };
    Window.SetEvents(Events);
    // 64 x 48 in 256 x 144: three times, 32 units of bar left and right.
    SDL_SetWindowSize(Window.Handle(), 256, 144);
    Settle(Platform);
    int W = 0, H = 0;
    SDL_GetWindowSize(Window.Handle(), &W, &H);
    ASSERT_EQ(W, 256);
    ASSERT_EQ(H, 144);
    EXPECT_EQ(Window.ClientWidth(), 64); // the client size stays the frame's
    TFrameFit Fit = Window.OutputFit();
    EXPECT_EQ(Fit.X, 32);
    EXPECT_EQ(Fit.W, 192);
    EXPECT_TRUE(Fit.WholeFactor);

    // Whole factors stay sharp: a checkerboard of single pixels comes out as squares of
    // three, with black bars beside them.
    TPicture& Back = Window.BackBuffer();
    for (int Y = 0; Y < 48; ++Y)
        for (int X = 0; X < 64; ++X) Back.Row(Y)[X] = (X + Y) % 2 ? 0xFFFFFF : 0x000080;
    Window.Present();
    TPicture Output = Window.ReadOutput();
    ASSERT_EQ(Output.Width, 256);
    for (int Y = 0; Y < 144; Y += 5)
        for (int X = 0; X < 256; X += 7) {
            uint32_t Expected = X < 32 || X >= 224           ? 0x000000
                                : ((X - 32) / 3 + Y / 3) % 2 ? 0xFFFFFF
                                                             : 0x000080;
            ASSERT_EQ(Output.At(X, Y), Expected) << X << "," << Y;
        }

    Uint32 Id = Window.Id();
    SDL_FlushEvents(SDL_KEYDOWN, SDL_MOUSEWHEEL);
    for (SDL_Event E :
         {MouseEvent(SDL_MOUSEMOTION, Id, 62, 15), MouseEvent(SDL_MOUSEBUTTONDOWN, Id, 62, 15),
          MouseEvent(SDL_MOUSEBUTTONUP, Id, 223, 143),
          MouseEvent(SDL_MOUSEMOTION, Id, 10, 10),     // in a bar: no move
          MouseEvent(SDL_MOUSEBUTTONDOWN, Id, 10, 10), // nor a press
          MouseEvent(SDL_MOUSEMOTION, Id, 10, 10, SDL_BUTTON_LMASK),
          MouseEvent(SDL_MOUSEBUTTONUP, Id, 10, 10)})
        SDL_PushEvent(&E);
    Platform.App().ProcessMessages();
    EXPECT_EQ(Seen, (std::vector<std::string>{"move 10,5", "down 10,5", "up 63,47", "move -8,3",
                                              "up -8,3"}));
}

// The desktop's full screen covers the screen with the frame scaled and barred, leaves
// the display's mode as it was, and gives the window back its size.
TEST(SdlWindow, DesktopFullScreenScalesTheFrameAndKeepsTheMode) {
    TResultOr<std::unique_ptr<TPlatform>> Created = CreateSdlPlatform();
    ASSERT_TRUE(Created) << Created.Error().Message();
    TPlatform& Platform = **Created;
    auto& Window = dynamic_cast<TSdlWindow&>(Platform.Window());
    Window.SetClientSize(100, 50);
    Window.Show();
    Settle(Platform);
    // Left half red, right half blue.
    TPicture& Back = Window.BackBuffer();
    for (int Y = 0; Y < 50; ++Y)
        for (int X = 0; X < 100; ++X) Back.Row(Y)[X] = X < 50 ? 0xFF0000 : 0x0000FF;
    Window.Present();
    TDisplayMode Before = *Platform.Display().CurrentMode();
    ASSERT_TRUE(Window.SetFullScreen(true));
    Settle(Platform);
    TPicture Output = Window.ReadOutput();
    ASSERT_EQ(Output.Width, Before.Width);
    ASSERT_EQ(Output.Height, Before.Height);
    int Top = (Before.Height - Before.Width / 2) / 2;
    EXPECT_EQ(Output.At(10, Before.Height / 2), 0xFF0000u);
    EXPECT_EQ(Output.At(Before.Width - 10, Before.Height / 2), 0x0000FFu);
    EXPECT_EQ(Output.At(Before.Width / 2, Top - 2), 0u); // the bars
    EXPECT_EQ(Output.At(Before.Width / 2, Before.Height - Top + 1), 0u);
    EXPECT_TRUE(Window.FullScreen());
    int W = 0, H = 0;
    SDL_GetWindowSize(Window.Handle(), &W, &H);
    EXPECT_EQ(W, Before.Width);
    EXPECT_EQ(H, Before.Height);
    EXPECT_EQ(*Platform.Display().CurrentMode(), Before);
    EXPECT_EQ(Window.ClientWidth(), 100);
    // A wide frame on the screen: bars above and below.
    TFrameFit Fit = Window.OutputFit();
    EXPECT_EQ(Fit.W, W);
    EXPECT_EQ(Fit.Y, (H - W / 2) / 2);
    TFramePoint Centre = Window.MapPoint(W / 2, H / 2);
    EXPECT_TRUE(Centre.Inside);
    EXPECT_EQ(Centre.X, 50);
    EXPECT_EQ(Centre.Y, 25);
    EXPECT_FALSE(Window.MapPoint(W / 2, 2).Inside);

    ASSERT_TRUE(Window.SetFullScreen(false));
    Settle(Platform);
    EXPECT_FALSE(Window.FullScreen());
    SDL_GetWindowSize(Window.Handle(), &W, &H);
    EXPECT_EQ(W, 100);
    EXPECT_EQ(H, 50);
    EXPECT_EQ(*Platform.Display().CurrentMode(), Before);
}

// The display's own mode switched for a work of the display's size (the one mode a bare
// X server offers) covers the screen with the main window, and restoring gives the window
// back; a size the display does not offer changes nothing.
TEST(SdlWindow, DisplayModeSwitchCoversTheScreenAndRestores) {
    TResultOr<std::unique_ptr<TPlatform>> Created = CreateSdlPlatform();
    ASSERT_TRUE(Created) << Created.Error().Message();
    TPlatform& Platform = **Created;
    auto& Window = dynamic_cast<TSdlWindow&>(Platform.Window());
    Window.SetClientSize(160, 120);
    Window.Show();
    Settle(Platform);
    TDisplayMode Mode = *Platform.Display().CurrentMode();
    EXPECT_EQ(Platform.Display().ChangeMode(333, 222).Code(), TErrorCode::Unsupported);
    EXPECT_FALSE(Window.FullScreen());
    ASSERT_TRUE(Platform.Display().ChangeMode(Mode.Width, Mode.Height));
    Settle(Platform);
    EXPECT_TRUE(Window.FullScreen());
    EXPECT_EQ(*Platform.Display().CurrentMode(), Mode);
    ASSERT_TRUE(Platform.Display().RestoreMode());
    Settle(Platform);
    EXPECT_FALSE(Window.FullScreen());
    int W = 0, H = 0;
    SDL_GetWindowSize(Window.Handle(), &W, &H);
    EXPECT_EQ(W, 160);
    EXPECT_EQ(H, 120);
}
