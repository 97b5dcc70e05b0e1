// The headless backend: the same player with a virtual millisecond clock that moves
// only when the program waits (or the loop has nothing to do until the next timer or
// scripted event), scripted input and dialog answers, a log of every dialog, the
// presented frames kept as pictures, media players on the virtual clock and a display
// with a fixed list of modes. Tests and replays run on it deterministically.
#pragma once

#include "platform/headless/headless_devices.h"
#include "platform/headless/headless_script.h"
#include "platform/platform.h"

#include <deque>
#include <string>
#include <vector>

namespace narvo {

struct TDialogRecord {
    uint64_t Time = 0; // virtual ms since the start of the run
    TDialogKind Kind = TDialogKind::Error;
    bool IsInput = false; // an input box rather than a message box
    TDialogButtons Buttons = TDialogButtons::Ok;
    std::string Caption; // Shift-JIS
    std::string Text;    // Shift-JIS (the prompt for input boxes)
    TDialogResult Answer = TDialogResult::Ok;
    std::string InputText; // Shift-JIS, what an input box returned
};

struct THeadlessOptions {
    uint32_t StartTick = 0x10000; // the tick count at the start of the run
    TLocalTime StartTime{2006, 4, 1, 12, 0, 0, 0, 6};
    int Width = 640;
    int Height = 480;
    // Stop once the virtual clock would pass this many ms since the start; a wait
    // inside a handler that would pass it ends the run there.
    std::optional<uint64_t> Until;
    // Answer for dialogs the script does not answer, when it is one of their buttons;
    // otherwise the first button.
    std::optional<TDialogResult> DefaultAnswer;
    // What the display offers; the first is the user's own mode.
    std::vector<TDisplayMode> DisplayModes{{1920, 1080, 32, 60},
                                           {1280, 1024, 32, 60},
                                           {1024, 768, 32, 60},
                                           {800, 600, 32, 60},
                                           {640, 480, 32, 60}};
    // A display that refuses every change of mode, and a desktop where the main window
    // cannot go full screen.
    bool RefuseDisplayChange = false;
    // How long each media file plays; without it no media file opens. The player's tools
    // hand in the window engine's decoder, tests a table of their own.
    TMediaDurationProbe MediaDuration;
};

class THeadlessPlatform final : public TPlatform {
public:
    explicit THeadlessPlatform(THeadlessOptions Options = {});
    ~THeadlessPlatform() override;

    IApplication& App() override;
    IWindow& Window() override;
    IDialogs& Dialogs() override;
    IClock& Clock() override;
    IMedia& Media() override;
    IDisplay& Display() override;
    TResultOr<std::unique_ptr<IWindow>> CreateToolWindow(int Width, int Height) override;

    void SetScript(std::vector<TScriptEvent> Events);
    // Virtual milliseconds since the start of the run (never wraps).
    uint64_t Elapsed() const;
    // Why `Run` returned: the program terminated, nothing was left to happen, or the
    // time limit was reached.
    enum class TStopReason { Running, Terminated, Exhausted, Until };
    TStopReason StopReason() const;

    const std::vector<TDialogRecord>& DialogLog() const;
    // Called as each dialog is answered (replays print it at once).
    void SetDialogListener(std::function<void(const TDialogRecord&)> Listener);
    // Called for "shot" script lines with the file name.
    void SetShotHandler(std::function<void(const std::string&)> Handler);
    // Called for "dump" script lines.
    void SetDumpHandler(std::function<void()> Handler);
    // Called for "debug" script lines (the debug window's buttons and tabs).
    void SetDebugHandler(std::function<void(const TScriptEvent&)> Handler);
    // How often the display's mode was changed and asked back, and the main window was
    // put in full screen on the desktop and taken out of it.
    struct TDisplayCounts {
        int ModeChanges = 0;
        int ModeRestores = 0;
        int FullScreenEntries = 0;
        int FullScreenExits = 0;
    };
    TDisplayCounts DisplayCounts() const;
    // Number of frames the main window presented so far.
    int PresentCount() const;
    // Called with each frame the main window presents (effect previews write them out).
    void SetPresentListener(std::function<void(const TPicture&)> Listener);
    // Called each time the main window's cursor changes, with the new one.
    void SetCursorListener(std::function<void(TCursorKind)> Listener);
    // Called with every call a media player receives and every end of a file.
    void SetMediaListener(std::function<void(const TMediaRecord&)> Listener);

    struct TImpl;

private:
    std::unique_ptr<TImpl> Impl_;
};

} // namespace narvo
