// Index of this file
// [SECTION] Dispatch table
// [SECTION] Creation, showing and start of play
// [SECTION] The step loop
// [SECTION] Window events and shutdown

#include "app/rtm_main.h"

#include "graphics/dyna_lst.h"
#include "platform/encoding.h"
#include "platform/files.h"

#include <algorithm>

namespace narvo {

// -----------------------------------------------------------------------------------------
// [SECTION] Dispatch table
// -----------------------------------------------------------------------------------------

namespace {

// One row per command that the player knows: its handler, or none with the flag a
// command without a handler answers. Codes without a row run as unknown commands.
struct TCommandRow {
    int32_t Code;
    TfrmMain::CommandHandler Handler;
    uint8_t FlagWithoutHandler;
};

constexpr TCommandRow CommandTable[] = {
    {CommandCode::Rem, nullptr, 1},
    {CommandCode::If, &TfrmMain::Exec_If, 0},
    {CommandCode::Else, &TfrmMain::Exec_Else, 0},
    {CommandCode::EndIf, &TfrmMain::Exec_EndIf, 0},
    {CommandCode::MessageDraw, &TfrmMain::Exec_MessageDraw, 0},
    {CommandCode::GraphicDraw, &TfrmMain::Exec_GraphicDraw, 0},
    {CommandCode::Effect, nullptr, 0},
    {CommandCode::ValueCtrl, &TfrmMain::Exec_ValueCtrl, 0},
    {CommandCode::StringCtrl, &TfrmMain::Exec_StringCtrl, 0},
    {CommandCode::LayerCtrl, &TfrmMain::Exec_LayerCtrl, 0},
    {CommandCode::GraphicCtrl, nullptr, 0},
    {CommandCode::Move, &TfrmMain::Exec_Move, 0},
    {CommandCode::Call, &TfrmMain::Exec_Call, 0},
    {CommandCode::Return, &TfrmMain::Exec_Return, 0},
    {CommandCode::WindowShow, nullptr, 0},
    {CommandCode::System, &TfrmMain::Exec_System, 0},
    {CommandCode::Music, &TfrmMain::Exec_Music, 0},
    {CommandCode::Sound, &TfrmMain::Exec_Sound, 0},
    {CommandCode::MusicStop, &TfrmMain::Exec_MusicStop, 0},
    {CommandCode::Wait, &TfrmMain::Exec_Wait, 0},
    {CommandCode::Select, &TfrmMain::Exec_Select, 0},
    {CommandCode::DynamicLayer, &TfrmMain::Exec_DynamicLayer, 0},
    {CommandCode::DynamicLayerClear, &TfrmMain::Exec_DynamicLayerClear, 0},
    {CommandCode::StringInput, &TfrmMain::Exec_StringInput, 0},
    {CommandCode::SaveCtrl, &TfrmMain::Exec_SaveCtrl, 0},
};

// The table by type code, built once.
struct TDispatch {
    const TCommandRow* ByCode[CommandCode::Count] = {};
    TDispatch() {
        for (const TCommandRow& Row : CommandTable) {
            NARVO_CHECK(Row.Code > 0 && Row.Code < CommandCode::Count && !ByCode[Row.Code]);
            ByCode[Row.Code] = &Row;
        }
    }
};

const TDispatch& Dispatcher() {
    static const TDispatch Table;
    return Table;
}

} // namespace

uint8_t TfrmMain::Dispatch(TNarvoCommand& Command) {
    const TCommandRow* Row = Command.Type > 0 && Command.Type < CommandCode::Count
                                 ? Dispatcher().ByCode[Command.Type]
                                 : nullptr;
    if (!Row) {
        Platform.Dialogs().MessageBox(TDialogKind::Plain, TDialogButtons::Ok,
                                      "debug error : unknown command - MainLoop_Step()");
        return 0;
    }
    return Row->Handler ? (this->*Row->Handler)(Command) : Row->FlagWithoutHandler;
}

// -----------------------------------------------------------------------------------------
// [SECTION] Creation, showing and start of play
// -----------------------------------------------------------------------------------------

TfrmMain::TfrmMain(TPlatform& Platform, TPlayerStart Start)
    : Platform(Platform), Start_(std::move(Start)) {}

TfrmMain::~TfrmMain() = default;

void TfrmMain::FormCreate() {
    AccessControl = std::make_unique<TNarvoAccessControl>(Platform, Random);
    ScreenControl = std::make_unique<TScreenControl>(Platform, Random);
    MusicCtrl = std::make_unique<TMusicCtrl>(Platform);
    SaveSystem =
        std::make_unique<TSaveSystem>(*AccessControl, *ScreenControl, *MusicCtrl, Platform);
    ScreenControl->AccessControl = AccessControl.get();
    LegacyMode = 0;
    FirstShow = 1;
    StartPending = 1;
    InStepLoop = 0;
    FullScreen = 0;
    TLocalTime Now = Platform.Clock().Now();
    Random.SetSeed(uint64_t(Now.Hour) * 3600 + uint64_t(Now.Minute) * 60 + uint64_t(Now.Second) +
                   uint64_t(Now.Day) * 86400);

    IApplication& App = Platform.App();
    MainTimer_ = App.CreateTimer(MainTimerInterval, [this] { MainTimerTimer(); });
    MessageTimer_ = App.CreateTimer(1, [this] {
        Platform.App().SetTimerEnabled(MessageTimer_, false);
        RunSteps();
    });
    TWindowEvents Events;
    Events.OnPaint = [this] { FormPaint(); };
    Events.OnClose = [this] { FormClose(); };
    Events.OnMouseDown = [this](TMouseButton Button, int X, int Y) { FormMouseDown(Button, X, Y); };
    Events.OnMouseMove = [this](int X, int Y) { FormMouseMove(X, Y); };
    Events.OnMouseUp = [this](TMouseButton Button, int X, int Y) { FormMouseUp(Button, X, Y); };
    Events.OnKeyDown = [this](int Key) { FormKeyDown(Key); };
    Events.OnKeyUp = [this](int Key) { FormKeyUp(Key); };
    Events.OnToggleFullScreen = [this] { ToggleFullScreen(); };
    Platform.Window().SetEvents(std::move(Events));

    PackagePath =
        Start_.PackagePath ? *Start_.PackagePath : ChangeFileExt(Start_.PlayerPath, ".nvp");
    if (!AccessControl->OpenPackage(PackagePath)) return;
    PackageOpened_ = true;

    std::string Library = Start_.LibraryPath ? *Start_.LibraryPath
                                             : ExtractFileDir(Start_.PlayerPath) + "narvort5.nvl";
    if (AccessControl->OpenLibrary(Library)) {
        AccessControl->CallPage("_system", "_init");
        // The hand cursor over clickable items is the window's own art, shown only when
        // the runtime library came with it.
        HandCursorInstalled_ = true;
    } else {
        Platform.Dialogs().MessageBox(TDialogKind::Error, TDialogButtons::Ok,
                                      NARVO_SJIS("ナルボライブラリが開けません") +
                                          "\r\nCan't open - \"narvort5.nvl\"");
    }
}

void TfrmMain::FormShow() {
    if (!FirstShow) return;
    FirstShow = 0;
    PrepareScreen();
    LoadSettings();
    Platform.App().SetIdleHandler([this] { AppIdle(); });
}

void TfrmMain::PrepareScreen() {
    ScreenControl->InitWindows();
    const TNarvoWindow& Main = *ScreenControl->GetWindow(0);
    Platform.Window().SetClientSize(Main.ImageWidth, Main.ImageHeight);
    ScreenControl->SetCanvas(TScreenCanvas(Platform, Random), 0);
}

void TfrmMain::LoadSettings() {
    TNarvoFile& Scenario = AccessControl->NarvoFile;
    LegacyMode = Scenario.ReadBool("Narvo", "LegacyMode", false) ? 1 : 0;
    // Without a settings file the window stays where the desktop placed it.
    if (PackageOpened_ && SaveSystem->LoadSystemFile(SystemFilePath())) {
        Platform.Window().SetPosition(AccessControl->WindowLeft, AccessControl->WindowTop);
    }
    if (Scenario.ReadBool("Narvo", "DebugMode", false)) CreateDebugWindow();
}

std::string TfrmMain::SystemFilePath() const {
    return AccessControl->DataDirectory + "c_save00.svi";
}

void TfrmMain::AppIdle() {
    if (!StartPending) return;
    StartPending = 0;
    StartPlay();
    Platform.App().SetTimerEnabled(MainTimer_, true);
}

void TfrmMain::StartPlay() {
    TNarvoFile& Scenario = AccessControl->NarvoFile;
    Platform.Window().SetCaption(Scenario.ReadString("Narvo", "Title", ""));
    std::string Opening = Scenario.ReadString("Narvo", "Opening", "");
    const std::string& Background = TScreenControl::BackgroundLayerName();
    // The background layer starts hidden, like every layer, and the window has already
    // painted its first frame: the opening picture is shown and painted, or it would be
    // loaded and never seen.
    if (!Opening.empty() && Opening != "Default" &&
        ScreenControl->LoadLayerImage(0, Background, Opening, false, false))
        ScreenControl->SetLayerVisible(0, Background, true);
    ScreenControl->Compose(0);
    ScreenControl->Paint(0);
}

// -----------------------------------------------------------------------------------------
// [SECTION] The step loop
// -----------------------------------------------------------------------------------------

void TfrmMain::RunSteps() {
    // A tick that arrives while the loop runs (during a modal box, for example) is
    // dropped.
    if (InStepLoop) return;
    InStepLoop = 1;
    IApplication& App = Platform.App();
    bool First = true;
    uint8_t Flag;
    do {
        if (!First) App.ProcessMessages();
        First = false;
        if (App.Terminated()) {
            App.SetTimerEnabled(MainTimer_, false);
            return;
        }
        Flag = MainLoop_Step();
    } while (Flag == 1 && AccessControl->Process.IsReady());
    InStepLoop = 0;
    ScheduleMessageStep();
}

void TfrmMain::ScheduleMessageStep() {
    const TNarvoProcess& Process = AccessControl->Process;
    IApplication& App = Platform.App();
    bool Drawing = Process.PlayerMode == pmMessageEffect ||
                   (Process.PlayerMode == pmMessagePause && Process.MessageSkip);
    bool Timed = Process.PlayerMode == pmMessagePause && Process.WaitCancelTimer;
    if (!Drawing && !Timed) {
        // A pause that only the reader ends: the main timer's ticks see it released.
        App.SetTimerEnabled(MessageTimer_, false);
        return;
    }
    uint32_t Delay = 0;
    if (!Drawing) {
        uint32_t Due = Process.WaitStart + uint32_t(Process.WaitTime);
        int32_t Left = int32_t(Due - Platform.Clock().TickCount());
        Delay = uint32_t(std::max(Left, 0));
    }
    // The next step as soon as the loop is free, or when the pause runs out.
    App.SetTimerInterval(MessageTimer_, std::max<uint32_t>(Delay, 1));
    App.SetTimerEnabled(MessageTimer_, true);
}

uint8_t TfrmMain::MainLoop_Step() {
    TNarvoAccessControl& Access = *AccessControl;
    TNarvoProcess& Process = Access.Process;
    TCommandCtrl& Commands = Access.CommandCtrl;

    // The message being revealed, then the half-second work, music and the debug window.
    if (Process.MessageEffectDue() &&
        !ScreenControl->MessageStep(0, Process.MessageEffectLayerName)) {
        Process.EndMessageEffect();
        ScreenControl->Compose(0);
        ScreenControl->Paint(0);
    }
    if (Process.GaugeDue()) {
        int32_t Seconds = Process.GaugeSeconds();
        bool Animated = ScreenControl->AnimateDynamicLayers(false);
        bool Gauged = ScreenControl->UpdateTimerGauges(false, Seconds);
        if (Animated || Gauged) ScreenControl->Refresh(0);
    }
    MusicCtrl->Update();
    if (DebugInfo) {
        DebugInfo->BeforeStep();
        // The reader closed the player while the debug window held the interpreter.
        if (Platform.App().Terminated()) return 0;
    }

    if (!Process.BeginCommand()) return 0;
    if (Process.TakeTimedOut() && ScreenControl->RemoveDynamicLayers(0, DLAttrTimeUp))
        ScreenControl->Refresh(0);

    int32_t Count = Commands.CommandCount();
    if (Count == 0 && !Access.NarvoFile.PageExists(Commands.BookName(), Commands.PageName())) {
        Platform.Dialogs().MessageBox(
            TDialogKind::Error, TDialogButtons::Ok,
            NARVO_SJIS("存在しないページへのアクセスが発生しました。\n「") + Commands.BookName() +
                NARVO_SJIS("」ブック、「") + Commands.PageName() + NARVO_SJIS("」ページ"));
    }
    int32_t Index = Access.CommandIndex;
    if (Index >= Count) {
        // Running past the last command of any page ends the program.
        Platform.App().SetTimerEnabled(MainTimer_, false);
        Platform.App().Terminate();
        return 0;
    }

    TNarvoCommand Command;
    Commands.GetCommand(Index, Command);
    Access.CommandIndex = Index + 1;
    if (OnCommand) OnCommand(Index, Commands.GetMarkerLine(Index));
    uint8_t Flag = Dispatch(Command);
    Process.EndCommand();
    if (DebugInfo) DebugInfo->AfterStep();
    return Flag;
}

bool TfrmMain::SkipToBlockLevel(int32_t Level) {
    TCommandCtrl& Commands = AccessControl->CommandCtrl;
    int32_t End = Commands.CommandCount();
    for (int32_t I = AccessControl->CommandIndex; I < End; ++I) {
        if (Commands.GetBlockLevel(I) == Level) {
            AccessControl->CommandIndex = I + 1;
            return true;
        }
    }
    return false;
}

// -----------------------------------------------------------------------------------------
// [SECTION] Window events and shutdown
// -----------------------------------------------------------------------------------------

void TfrmMain::FormPaint() {
    if (ScreenControl) ScreenControl->Paint(0);
}

// The mouse and key events are in rtm_input.cpp.

void TfrmMain::FormClose() {
    Platform.App().Terminate();
}

void TfrmMain::SaveWindowPos() {
    // Where the desktop places windows itself, the place read at the start is kept.
    if (Platform.Window().CanPlace()) {
        AccessControl->WindowTop = Platform.Window().Top();
        AccessControl->WindowLeft = Platform.Window().Left();
    }
    SaveSystem->SaveSystemFile(SystemFilePath());
}

void TfrmMain::FormDestroy() {
    if (!AccessControl) return;
    LeaveFullScreen();
    // Without an opened work there is no data directory to write settings into.
    if (PackageOpened_) SaveWindowPos();
    SaveSystem->CloseValueFile();
    AccessControl->CloseLibrary();
    AccessControl->ClosePackage();
    DebugInfo.reset();
    SaveSystem.reset();
    MusicCtrl.reset();
    ScreenControl.reset();
    AccessControl.reset();
}

void RunPlayer(TPlatform& Platform, const TPlayerStart& Start,
               const std::function<void(TfrmMain&)>& Prepare,
               const std::function<void(TfrmMain&)>& Finish) {
    Platform.App().SetTitle(TfrmMain::ApplicationTitle);
    TfrmMain Main(Platform, Start);
    if (Prepare) Prepare(Main);
    Main.FormCreate();
    if (!Platform.App().Terminated()) {
        Main.FormShow();
        Platform.Window().Show();
        Platform.App().Run();
    }
    if (Finish) Finish(Main);
    Main.FormDestroy();
}

} // namespace narvo
