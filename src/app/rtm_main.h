// The main window: the player itself. It owns the top-level objects (access controller,
// screen control, music controller, save system, and in debug mode the debug window),
// opens the work and the runtime library, and drives the interpreter: a 200 ms timer
// runs steps, and each step runs at most one command of the current page through the
// table of command handlers. Handlers are grouped by family in their own files
// (rtm_flow.cpp: flow control and variables; rtm_screen.cpp: messages, pictures and
// layers; rtm_input.cpp: waits, choices, clickable items and text input, and the window's
// mouse and key events; rtm_system.cpp: the "@System" words). The window's mouse, key and
// paint events arrive at the Form* handlers.
#pragma once

#include "app/rtm_debug.h"
#include "audio/mus_ctrl.h"
#include "data/ca_ctrl.h"
#include "graphics/scrnctrl.h"
#include "interp/cmd_obj.h"
#include "platform/display_mode.h"
#include "platform/platform.h"
#include "save/savesys.h"
#include "system/random.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace narvo {

// Where the player finds its work and its runtime library.
struct TPlayerStart {
    std::string PlayerPath;                 // the player's own file
    std::optional<std::string> PackagePath; // none: the player's path with ".nvp"
    std::optional<std::string> LibraryPath; // none: "narvort5.nvl" beside the player
    // Full screen switches the display's mode to the work's size instead of scaling the
    // frame over the desktop.
    bool DisplayModeSwitch = false;
};

class TfrmMain {
public:
    // A handler takes the command record and answers the continue flag: 1 lets the step
    // loop go on within the same tick, 0 ends the tick.
    using CommandHandler = uint8_t (TfrmMain::*)(TNarvoCommand&);

    static constexpr const char* ApplicationTitle = "Narvo Studio 5 Runtime";
    static constexpr uint32_t MainTimerInterval = 200;

    TfrmMain(TPlatform& Platform, TPlayerStart Start);
    ~TfrmMain();
    TfrmMain(const TfrmMain&) = delete;
    TfrmMain& operator=(const TfrmMain&) = delete;

    // Called with every command about to run: its index on the page and its marker
    // line as stored (traces of replays).
    std::function<void(int32_t Index, const std::string& Marker)> OnCommand;
    // Called when "@MessageDraw" has put its text in place: the layer's name and the
    // text with its variables substituted and its markup as written (Shift-JIS).
    std::function<void(const std::string& LayerName, const std::string& Text)> OnMessage;

    void FormCreate();
    void FormShow();
    void AppIdle();
    void MainTimerTimer() { RunSteps(); }
    void RunSteps();
    uint8_t MainLoop_Step();
    void FormDestroy();
    void FormPaint();
    void FormClose();
    void FormMouseDown(TMouseButton Button, int X, int Y);
    void FormMouseMove(int X, int Y);
    void FormMouseUp(TMouseButton Button, int X, int Y);
    void FormKeyDown(int Key);
    void FormKeyUp(int Key);

    bool SkipToBlockLevel(int32_t Level);
    // One choice of "@Select" at the area's left and top and its width: a text item that
    // moves to `Page` of `Book` when clicked; with a time limit it runs out with the
    // wait's timer. Answers the choice's height, where the next one goes.
    int32_t AddSelectChoice(const std::string& Text, const std::string& Book,
                            const std::string& Page, const TPixelRect& Area, int32_t Limit);

    // Window and full screen (rtm_window.cpp). Entering does nothing in full screen and
    // leaving nothing in a window; "%_fullscreen%" follows every switch that happened.
    void EnterFullScreen();
    void LeaveFullScreen();
    // Alt+Enter and F11.
    void ToggleFullScreen();

    // True once the work has been opened and may run.
    bool PackageOpened() const { return PackageOpened_; }

    // --- Command handlers ------------------------------------------------------------------
    // Flow control and variables (rtm_flow.cpp).
    uint8_t Exec_If(TNarvoCommand& Command);
    uint8_t Exec_Else(TNarvoCommand& Command);
    uint8_t Exec_EndIf(TNarvoCommand& Command);
    uint8_t Exec_Move(TNarvoCommand& Command);
    uint8_t Exec_Call(TNarvoCommand& Command);
    uint8_t Exec_Return(TNarvoCommand& Command);
    uint8_t Exec_ValueCtrl(TNarvoCommand& Command);
    uint8_t Exec_StringCtrl(TNarvoCommand& Command);
    // Messages, pictures and layers (rtm_screen.cpp).
    uint8_t Exec_MessageDraw(TNarvoCommand& Command);
    uint8_t Exec_GraphicDraw(TNarvoCommand& Command);
    uint8_t Exec_LayerCtrl(TNarvoCommand& Command);
    // Waits, choices, clickable items and text input (rtm_input.cpp).
    uint8_t Exec_Wait(TNarvoCommand& Command);
    uint8_t Exec_Select(TNarvoCommand& Command);
    uint8_t Exec_DynamicLayer(TNarvoCommand& Command);
    uint8_t Exec_DynamicLayerClear(TNarvoCommand& Command);
    uint8_t Exec_StringInput(TNarvoCommand& Command);
    // Music and sound (rtm_media.cpp).
    uint8_t Exec_Music(TNarvoCommand& Command);
    uint8_t Exec_Sound(TNarvoCommand& Command);
    uint8_t Exec_MusicStop(TNarvoCommand& Command);
    // Saves, value files and stored values (rtm_save.cpp).
    uint8_t Exec_SaveCtrl(TNarvoCommand& Command);
    uint8_t Exec_LoadValue(TNarvoCommand& Command);
    uint8_t Exec_SaveValue(TNarvoCommand& Command);
    // The system switches (rtm_system.cpp).
    uint8_t Exec_System(TNarvoCommand& Command);

    // --- Words of "@System"; each takes "System.Volume" -----------------------------------
    // Messages (rtm_system.cpp).
    void System_MessageSkip(int32_t Volume);
    void System_MessageEffect(int32_t Volume);
    void System_MessageDirect(int32_t Volume);
    // Music and sound switches and volumes (rtm_media.cpp).
    void System_MusicEnable(int32_t Volume);
    void System_MusicDisable(int32_t Volume);
    void System_SoundEnable(int32_t Volume);
    void System_SoundDisable(int32_t Volume);
    void System_MusicVolume(int32_t Volume);
    void System_SoundVolume(int32_t Volume);
    // Full screen and window (rtm_window.cpp).
    void System_FullScreen(int32_t Volume);
    void System_WindowMode(int32_t Volume);

    TPlatform& Platform;
    TRandom Random;
    // Owned, in the order of creation, so that destruction runs in reverse.
    std::unique_ptr<TNarvoAccessControl> AccessControl;
    std::unique_ptr<TScreenControl> ScreenControl;
    std::unique_ptr<TMusicCtrl> MusicCtrl;
    std::unique_ptr<TSaveSystem> SaveSystem;
    std::unique_ptr<TfrmDebugInfo> DebugInfo; // only in debug mode
    std::string PackagePath;
    uint8_t LegacyMode = 0;
    uint8_t FirstShow = 0;
    uint8_t StartPending = 0;
    uint8_t InStepLoop = 0;
    uint8_t FullScreen = 0;

private:
    uint8_t Dispatch(TNarvoCommand& Command);
    void PrepareScreen();
    void LoadSettings();
    void StartPlay();
    void SaveWindowPos();
    // Opens the debug window beside the main window (rtm_window.cpp).
    void CreateDebugWindow();
    // The system settings file in the data directory.
    std::string SystemFilePath() const;
    // Arms the message timer for the moment the message being revealed goes on by
    // itself (its next character, the end of a timed wait), or disarms it.
    void ScheduleMessageStep();
    // The hand over an active item that wants it, the default cursor otherwise; the
    // window's cursor changes only when it differs.
    void UpdateCursor(int ClickMode);
    // Text items take window 0's face and style at size 16, in black.
    void SetTextFont(TDLProperty& Property);

    TPlayerStart Start_;
    TTimerId MainTimer_ = -1;
    // Wakes the step loop between main timer ticks while a message is revealed, so that
    // characters appear at their own pace rather than on the 200 ms ticks.
    TTimerId MessageTimer_ = -1;
    bool PackageOpened_ = false;
    // The hand cursor comes with the runtime library: without it, clickable items show
    // the default cursor.
    bool HandCursorInstalled_ = false;
};

// Runs the player on a platform from creation to destruction: creates the main window,
// shows it, runs the application loop and destroys the window when the loop ends.
// `Prepare` (optional) sees the main window before it is created, for hooks.
void RunPlayer(TPlatform& Platform, const TPlayerStart& Start,
               const std::function<void(TfrmMain&)>& Prepare = {},
               const std::function<void(TfrmMain&)>& Finish = {});

} // namespace narvo
