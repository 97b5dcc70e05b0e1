#include "platform/sdl/sdl_platform.h"

#include "platform/encoding.h"
#include "platform/mixer/mixer_media.h"
#include "platform/quiet_stderr.h"
#include "platform/sdl/sdl_devices.h"
#include "platform/sdl/sdl_input_box.h"
#include "platform/sdl/sdl_message_box.h"
#include "platform/sdl/sdl_window.h"
#include "platform/timer_list.h"

#include <SDL.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <time.h>

namespace narvo {

uint32_t SystemTickCount() {
    timespec Ts;
    clock_gettime(CLOCK_MONOTONIC, &Ts);
    return static_cast<uint32_t>(uint64_t(Ts.tv_sec) * 1000u + uint64_t(Ts.tv_nsec) / 1000000u);
}

TLocalTime SystemLocalTime() {
    timespec Ts;
    clock_gettime(CLOCK_REALTIME, &Ts);
    std::tm Local{};
    localtime_r(&Ts.tv_sec, &Local);
    return TLocalTime{
        Local.tm_year + 1900, Local.tm_mon + 1,          Local.tm_mday, Local.tm_hour, Local.tm_min,
        Local.tm_sec,         int(Ts.tv_nsec / 1000000), Local.tm_wday};
}

namespace {

// Monotonic milliseconds on 64 bits for the timer schedule.
uint64_t MonotonicMs() {
    timespec Ts;
    clock_gettime(CLOCK_MONOTONIC, &Ts);
    return uint64_t(Ts.tv_sec) * 1000u + uint64_t(Ts.tv_nsec) / 1000000u;
}

int KeyCodeFromSdl(SDL_Keycode Key) {
    switch (Key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Keys::Enter;
    case SDLK_SPACE: return Keys::Space;
    case SDLK_ESCAPE: return Keys::Escape;
    case SDLK_TAB: return Keys::Tab;
    case SDLK_BACKSPACE: return Keys::Back;
    case SDLK_LEFT: return Keys::Left;
    case SDLK_UP: return Keys::Up;
    case SDLK_RIGHT: return Keys::Right;
    case SDLK_DOWN: return Keys::Down;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return Keys::Shift;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return Keys::Control;
    default: break;
    }
    if (Key >= 'a' && Key <= 'z') return int(Key) - 32;
    if (Key >= '0' && Key <= '9') return int(Key);
    if (Key >= SDLK_F1 && Key <= SDLK_F12) return 112 + int(Key - SDLK_F1);
    return 0;
}

bool IsSet(const char* Variable) {
    const char* Value = SDL_getenv(Variable);
    return Value && *Value;
}

// A server or a text console has no display to show a window on. Said at once, before
// any video driver is tried (their probes have complaints of their own), unless the
// reader chose one.
TResult CheckDisplayNamed() {
    if (IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY") || IsSet("SDL_VIDEODRIVER"))
        return TResult::Success();
    return TResult::Failure(TErrorCode::Unavailable,
                            "no display to show it on (neither DISPLAY nor WAYLAND_DISPLAY is "
                            "set; SDL_VIDEODRIVER chooses another video driver)");
}

// When the named display cannot be opened, SDL falls back to drivers that draw nowhere
// ("offscreen", "dummy"): a player there would run unseen and never end. Those are for
// people who ask for them.
TResult CheckVideoDriver() {
    const char* Driver = SDL_GetCurrentVideoDriver();
    std::string Name = Driver ? Driver : "";
    if (Name != "offscreen" && Name != "dummy") return TResult::Success();
    const char* Asked = SDL_getenv("SDL_VIDEODRIVER");
    if (Asked && SDL_strcasestr(Asked, Name.c_str())) return TResult::Success();
    const char* Named = IsSet("DISPLAY") ? SDL_getenv("DISPLAY") : SDL_getenv("WAYLAND_DISPLAY");
    return TResult::Failure(TErrorCode::Unavailable, std::string("the display ") +
                                                         (Named ? Named : "") +
                                                         " cannot be opened");
}

// Alt+Enter and F11 switch the main window between the window and full screen.
bool IsFullScreenToggle(const SDL_Keysym& Key) {
    if (Key.sym == SDLK_F11) return (Key.mod & (KMOD_CTRL | KMOD_SHIFT | KMOD_ALT | KMOD_GUI)) == 0;
    bool Enter = Key.sym == SDLK_RETURN || Key.sym == SDLK_KP_ENTER;
    return Enter && (Key.mod & KMOD_ALT) && !(Key.mod & (KMOD_CTRL | KMOD_SHIFT | KMOD_GUI));
}

TMouseButton ButtonFromSdl(Uint8 Button) {
    switch (Button) {
    case SDL_BUTTON_RIGHT: return TMouseButton::Right;
    case SDL_BUTTON_MIDDLE: return TMouseButton::Middle;
    default: return TMouseButton::Left;
    }
}

// The application loop, timers, dialogs and clock, and the windows, media and display
// it composes. Events go to the window they happened in, by its id, so nothing from a
// tool window reaches the main window's handlers.
class TSdlPlatform final : public TPlatform, IApplication, IDialogs, IClock {
public:
    TResult Init() {
        SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
        if (TResult Display = CheckDisplayNamed(); !Display) return Display;
        {
            // The drivers SDL tries before the one that works may complain on stderr.
            TQuietStderr Quiet;
            if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
                return TResult::Failure(TErrorCode::Unavailable, SDL_GetError());
        }
        VideoReady_ = true;
        if (TResult Shown = CheckVideoDriver(); !Shown) return Shown;
        TResultOr<std::unique_ptr<TSdlWindow>> Created =
            TSdlWindow::Create(TSdlWindowKind::Main, 640, 480);
        if (!Created) return Created.Error();
        Main_ = std::move(Created).TakeValue();
        Display_ = std::make_unique<TSdlDisplay>(Main_->Handle());
        Media_ = std::make_unique<TMixerMedia>();
        return TResult::Success();
    }

    ~TSdlPlatform() override {
        Media_.reset();
        Display_.reset();
        Main_.reset();
        if (VideoReady_) SDL_Quit();
    }

    IApplication& App() override { return *this; }
    IWindow& Window() override { return *Main_; }
    IDialogs& Dialogs() override { return *this; }
    IClock& Clock() override { return *this; }
    IMedia& Media() override { return *Media_; }
    IDisplay& Display() override { return *Display_; }

    TResultOr<std::unique_ptr<IWindow>> CreateToolWindow(int Width, int Height) override {
        TResultOr<std::unique_ptr<TSdlWindow>> Created =
            TSdlWindow::Create(TSdlWindowKind::Tool, Width, Height);
        if (!Created) return Created.Error();
        std::unique_ptr<TSdlWindow> Tool = std::move(Created).TakeValue();
        Tools_.push_back(Tool.get());
        Tool->OnDestroyed = [this](TSdlWindow* Gone) { std::erase(Tools_, Gone); };
        return std::unique_ptr<IWindow>(std::move(Tool));
    }

    // --- IApplication --------------------------------------------------------------------

    void SetTitle(std::string_view SjisTitle) override { Title_ = std::string(SjisTitle); }
    const std::string& Title() const override { return Title_; }

    void Run() override {
        while (!Terminated_) {
            ProcessMessages();
            if (Terminated_) break;
            if (OnIdle_) OnIdle_();
            if (Terminated_ || PaintPending()) continue;
            WaitForEvent(100);
        }
    }

    void ProcessMessages() override {
        SDL_Event Event;
        while (!Terminated_ && SDL_PollEvent(&Event)) HandleEvent(Event);
        if (!Terminated_) Timers_.FireDue(MonotonicMs());
        if (!Terminated_) Main_->DeliverPaint();
        std::vector<TSdlWindow*> ToolsNow = Tools_;
        for (TSdlWindow* Tool : ToolsNow)
            if (!Terminated_ && std::find(Tools_.begin(), Tools_.end(), Tool) != Tools_.end())
                Tool->DeliverPaint();
    }

    bool WaitUntilTick(uint32_t DueTick) override {
        for (;;) {
            ProcessMessages();
            if (Terminated_) return false;
            uint32_t Now = SystemTickCount();
            if (TickReached(Now, DueTick)) return true;
            if (PaintPending()) continue;
            WaitForEvent(int(std::min<uint32_t>(DueTick - Now, 100)));
        }
    }

    void Terminate() override { Terminated_ = true; }
    bool Terminated() const override { return Terminated_; }
    void SetIdleHandler(std::function<void()> OnIdle) override { OnIdle_ = std::move(OnIdle); }
    TTimerId CreateTimer(uint32_t IntervalMs, std::function<void()> OnTimer) override {
        return Timers_.Create(IntervalMs, std::move(OnTimer));
    }
    void SetTimerEnabled(TTimerId Id, bool Enabled) override {
        Timers_.SetEnabled(Id, Enabled, MonotonicMs());
    }
    void SetTimerInterval(TTimerId Id, uint32_t IntervalMs) override {
        Timers_.SetInterval(Id, IntervalMs, MonotonicMs());
    }
    bool TimerEnabled(TTimerId Id) const override { return Timers_.Enabled(Id); }

    // --- IDialogs --------------------------------------------------------------------------

    TDialogResult MessageBox(TDialogKind Kind, TDialogButtons Buttons, std::string_view SjisText,
                             std::string_view SjisCaption) override {
        std::vector<TDialogResult> List = DialogButtonList(Buttons);
        // The box is drawn in the main window; before the window is first shown (a box
        // while the work opens) it is shown for the box.
        if (!Main_->Visible()) Main_->Show();
        size_t Pressed =
            RunSdlMessageBox(BoxHost(), Kind, List, SjisText,
                             SjisCaption.empty() ? std::string_view(Title_) : SjisCaption);
        // Input that arrived while the box was up belongs to the box, not the player.
        SDL_FlushEvents(SDL_KEYDOWN, SDL_MOUSEWHEEL);
        return List[Pressed];
    }

    std::optional<std::string> InputBox(std::string_view SjisCaption, std::string_view SjisPrompt,
                                        std::string_view SjisProposed) override {
        std::optional<std::string> Result =
            RunSdlInputBox(BoxHost(), SjisCaption, SjisPrompt, SjisProposed);
        // Input that arrived while the box was up belongs to the box, not the player.
        SDL_FlushEvents(SDL_KEYDOWN, SDL_MOUSEWHEEL);
        return Result;
    }

    // --- IClock ----------------------------------------------------------------------------

    uint32_t TickCount() const override { return SystemTickCount(); }
    TLocalTime Now() const override { return SystemLocalTime(); }
    void Sleep(uint32_t Ms) override { SDL_Delay(Ms); }

private:
    // What the modal boxes draw on: the main window's frame, with the timers ticking while
    // a box waits (the owner's re-entrancy flag decides what they do).
    TSdlInputBoxHost BoxHost() {
        TSdlInputBoxHost Host;
        Host.Window = Main_->Handle();
        Host.Back = &Main_->BackBuffer();
        Host.Present = [this] { Main_->Present(); };
        Host.WhileWaiting = [this] { Timers_.FireDue(MonotonicMs()); };
        Host.MapPoint = [this](int X, int Y) { return Main_->MapPoint(X, Y); };
        return Host;
    }

    bool PaintPending() const {
        if (Main_->PaintPending()) return true;
        return std::any_of(Tools_.begin(), Tools_.end(),
                           [](const TSdlWindow* W) { return W->PaintPending(); });
    }

    // Sleeps in the event queue until an event arrives, the next timer is due or
    // `LimitMs` have passed, and handles the event that woke it.
    void WaitForEvent(int LimitMs) {
        int Timeout = LimitMs;
        if (std::optional<uint64_t> Due = Timers_.NextDue()) {
            uint64_t Now = MonotonicMs();
            Timeout = *Due <= Now ? 0 : int(std::min<uint64_t>(*Due - Now, uint64_t(LimitMs)));
        }
        SDL_Event Event;
        if (SDL_WaitEventTimeout(&Event, Timeout)) HandleEvent(Event);
    }

    TSdlWindow* WindowOf(Uint32 Id) {
        if (Id == Main_->Id()) return Main_.get();
        for (TSdlWindow* Tool : Tools_)
            if (Tool->Id() == Id) return Tool;
        return nullptr;
    }

    void HandleEvent(const SDL_Event& Event) {
        switch (Event.type) {
        case SDL_QUIT: Main_->Close(); return;
        case SDL_WINDOWEVENT:
            if (TSdlWindow* W = WindowOf(Event.window.windowID)) W->HandleWindowEvent(Event.window);
            return;
        // Mouse positions come in the window's units and go to the handlers in client
        // pixels, through the fit the frame is drawn in. A press in the bars around the
        // frame is no click on it; a release and, while a button is held, a move reach
        // the handlers wherever they happen, as with a captured mouse.
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (TSdlWindow* W = WindowOf(Event.button.windowID)) {
                const TWindowEvents& E = W->Events();
                TMouseButton Button = ButtonFromSdl(Event.button.button);
                TFramePoint P = W->MapPoint(Event.button.x, Event.button.y);
                if (Event.type == SDL_MOUSEBUTTONDOWN && E.OnMouseDown && P.Inside)
                    E.OnMouseDown(Button, P.X, P.Y);
                else if (Event.type == SDL_MOUSEBUTTONUP && E.OnMouseUp)
                    E.OnMouseUp(Button, P.X, P.Y);
            }
            return;
        case SDL_MOUSEMOTION:
            if (TSdlWindow* W = WindowOf(Event.motion.windowID); W && W->Events().OnMouseMove) {
                TFramePoint P = W->MapPoint(Event.motion.x, Event.motion.y);
                if (P.Inside || Event.motion.state != 0) W->Events().OnMouseMove(P.X, P.Y);
            }
            return;
        case SDL_MOUSEWHEEL:
            if (TSdlWindow* W = WindowOf(Event.wheel.windowID); W && W->Events().OnMouseWheel) {
                int Notches = Event.wheel.y;
                if (Event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) Notches = -Notches;
                if (Notches != 0) W->Events().OnMouseWheel(Notches);
            }
            return;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (TSdlWindow* W = WindowOf(Event.key.windowID)) {
                int Key = KeyCodeFromSdl(Event.key.keysym.sym);
                const TWindowEvents& E = W->Events();
                if (E.OnToggleFullScreen && IsFullScreenToggle(Event.key.keysym)) {
                    if (Event.type == SDL_KEYDOWN && !Event.key.repeat) E.OnToggleFullScreen();
                    return;
                }
                if (!Key) return;
                if (Event.type == SDL_KEYDOWN && E.OnKeyDown)
                    E.OnKeyDown(Key);
                else if (Event.type == SDL_KEYUP && E.OnKeyUp)
                    E.OnKeyUp(Key);
            }
            return;
        default: return;
        }
    }

    bool VideoReady_ = false;
    std::unique_ptr<TSdlWindow> Main_;
    std::vector<TSdlWindow*> Tools_; // not owned: their owners destroy them
    std::unique_ptr<TSdlDisplay> Display_;
    std::unique_ptr<TMixerMedia> Media_;
    TTimerList Timers_;
    std::function<void()> OnIdle_;
    std::string Title_;
    bool Terminated_ = false;
};

} // namespace

TResultOr<std::unique_ptr<TPlatform>> CreateSdlPlatform() {
    auto Platform = std::make_unique<TSdlPlatform>();
    if (TResult Started = Platform->Init(); !Started) return Started;
    return std::unique_ptr<TPlatform>(std::move(Platform));
}

} // namespace narvo
