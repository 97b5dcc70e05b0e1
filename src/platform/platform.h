// The seam between the player and the machine it runs on. Every service the player
// needs from the desktop (the application loop, its timers and its one wait, windows
// and their input, modal dialogs, the clock, music and sound, the display) is one
// interface here or in a header beside it; a backend (sdl/ for the real window,
// headless/ for tests and replays) composes them into a `TPlatform`. Services that do
// not depend on the backend (files, text encoding, dynamic libraries, fonts) are plain
// functions and classes in their own headers beside this one.
#pragma once

#include "platform/display.h"
#include "platform/media.h"
#include "platform/platform_types.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace narvo {

using TTimerId = int;

// The application object: one thread, one message loop. `ProcessMessages` may be called
// from inside any handler; it delivers what is pending (nested timer ticks included),
// so handlers that must not run nested keep their own re-entrancy flag.
class IApplication {
public:
    virtual ~IApplication() = default;

    // The application title (Shift-JIS): task-bar text and caption of plain boxes.
    virtual void SetTitle(std::string_view SjisTitle) = 0;
    virtual const std::string& Title() const = 0;

    // Runs the message loop until `Terminate` is called (or, headless, until nothing
    // can happen any more or the run's time limit is reached).
    virtual void Run() = 0;
    // Delivers pending input, due timer ticks and paint requests, then returns.
    virtual void ProcessMessages() = 0;
    // The one way the player waits inside a handler (transitions, the message reveal,
    // sound waits, the debug pause): delivers messages as they arrive and sleeps between
    // them until the tick count reaches `DueTick`. Never spins on the clock. Answers
    // false when the application terminated before the tick came.
    virtual bool WaitUntilTick(uint32_t DueTick) = 0;
    virtual void Terminate() = 0;
    virtual bool Terminated() const = 0;

    // Called each time the loop has delivered everything pending.
    virtual void SetIdleHandler(std::function<void()> OnIdle) = 0;

    // Timers tick on the loop's thread. A timer that falls behind ticks once, not once
    // per missed interval. Enabling (re)starts its interval from now.
    virtual TTimerId CreateTimer(uint32_t IntervalMs, std::function<void()> OnTimer) = 0;
    virtual void SetTimerEnabled(TTimerId Id, bool Enabled) = 0;
    virtual void SetTimerInterval(TTimerId Id, uint32_t IntervalMs) = 0;
    virtual bool TimerEnabled(TTimerId Id) const = 0;
};

// Handlers of the main window; any may be left empty. Positions are client pixels.
struct TWindowEvents {
    std::function<void()> OnPaint;
    std::function<void(TMouseButton, int X, int Y)> OnMouseDown;
    std::function<void(int X, int Y)> OnMouseMove;
    std::function<void(TMouseButton, int X, int Y)> OnMouseUp;
    std::function<void(int Key)> OnKeyDown;
    std::function<void(int Key)> OnKeyUp;
    // The reader asked to close the window; when empty, closing the main window
    // terminates the application and closing a tool window hides it.
    std::function<void()> OnClose;
    // The reader asked to switch between the window and full screen (Alt+Enter or F11
    // in the main window); when empty, those keys arrive as keys.
    std::function<void()> OnToggleFullScreen;
    // The mouse wheel turned by whole notches, positive away from the reader.
    std::function<void(int Notches)> OnMouseWheel;
};

// A window of the player: the main window, or a tool window beside it (the debug
// window). Drawing goes into the back buffer (client-sized, 0x00RRGGBB); `Present` shows
// it. Each window gets only its own input. The reader may resize both: the main window's
// client size stays the work's, its frame scaled into whatever the window measures and
// the mouse mapped back through that scale; a tool window's client size follows the
// window, and it paints again at its new size.
class IWindow {
public:
    virtual ~IWindow() = default;

    virtual void SetEvents(TWindowEvents Events) = 0;
    virtual void SetCaption(std::string_view SjisCaption) = 0;
    virtual void SetClientSize(int Width, int Height) = 0;
    virtual int ClientWidth() const = 0;
    virtual int ClientHeight() const = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual bool Visible() const = 0;

    virtual TPicture& BackBuffer() = 0;
    virtual void Present() = 0;
    // Shows the back buffer's rectangle (X, Y, W, H); the rest of the window keeps what it
    // showed. For small changes (a character of a message) that must not cost a frame.
    virtual void PresentRect(int X, int Y, int W, int H) = 0;
    // Asks for a paint event at the loop's next opportunity (after input and timers).
    virtual void RequestPaint() = 0;
    // What the reader sees now: the last presented frame as it came out of the window.
    virtual TPicture ReadFrame() = 0;

    virtual void SetBorderless(bool Borderless) = 0;
    virtual void SetStayOnTop(bool StayOnTop) = 0;
    virtual void SetPosition(int Left, int Top) = 0;
    virtual int Left() const = 0;
    virtual int Top() const = 0;
    virtual void SetCursor(TCursorKind Cursor) = 0;
    virtual TCursorKind Cursor() const = 0;

    // Full screen on the desktop: the window covers the screen without a border and
    // above other windows, its frame scaled with the aspect kept (bars where it does not
    // fill), the display's own mode untouched. Leaving it gives the window back its
    // border, size and place. Fails, changing nothing, where the desktop cannot do it.
    virtual TResult SetFullScreen(bool FullScreen) = 0;
    virtual bool FullScreen() const = 0;
    // Whether the desktop lets a program place its windows. Where it does not, the
    // desktop places them, `SetPosition` does nothing and `Left` and `Top` are not worth
    // keeping.
    virtual bool CanPlace() const = 0;
};

// Modal boxes. Texts are Shift-JIS; an empty caption means the application title.
class IDialogs {
public:
    virtual ~IDialogs() = default;
    virtual TDialogResult MessageBox(TDialogKind Kind, TDialogButtons Buttons,
                                     std::string_view SjisText,
                                     std::string_view SjisCaption = {}) = 0;
    // The longest text an input box takes, in bytes of Shift-JIS: 512 double-byte
    // characters, more than any name or sentence a reader types. A box never holds half a
    // character; a proposed text that is longer shows (and answers) cut to this.
    static constexpr size_t InputMaxBytes = 1024;
    // The text entered (Shift-JIS, at most `InputMaxBytes`), or nothing when the reader
    // cancelled.
    virtual std::optional<std::string> InputBox(std::string_view SjisCaption,
                                                std::string_view SjisPrompt,
                                                std::string_view SjisProposed) = 0;
};

class IClock {
public:
    virtual ~IClock() = default;
    // Milliseconds since an arbitrary start, unsigned 32-bit: it wraps after 49.7 days,
    // so compare times by unsigned difference.
    virtual uint32_t TickCount() const = 0;
    virtual TLocalTime Now() const = 0;
    // Blocks without delivering messages.
    virtual void Sleep(uint32_t Ms) = 0;
};

class TPlatform {
public:
    virtual ~TPlatform() = default;
    virtual IApplication& App() = 0;
    // The main window.
    virtual IWindow& Window() = 0;
    virtual IDialogs& Dialogs() = 0;
    virtual IClock& Clock() = 0;
    virtual IMedia& Media() = 0;
    virtual IDisplay& Display() = 0;
    // A second window beside the main one, hidden until shown, with its own back buffer,
    // input and close; it lives until the returned object is destroyed.
    virtual TResultOr<std::unique_ptr<IWindow>> CreateToolWindow(int Width, int Height) = 0;
};

// True when `Now` has reached `Due`, across the wrap of the tick count (for spans
// shorter than 2^31 ms).
constexpr bool TickReached(uint32_t Now, uint32_t Due) {
    return static_cast<int32_t>(Now - Due) >= 0;
}

} // namespace narvo
