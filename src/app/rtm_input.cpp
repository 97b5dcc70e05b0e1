// The reader takes part. The window's mouse and key events end waits, resume paused
// messages and follow clicked items; "@Wait" and "@Select" put the process into its
// waiting mode; "@DynamicLayer" and "@DynamicLayerClear" place and remove window 0's
// clickable and animated items; "@StringInput" asks the reader for a text.
//
// Index of this file
// [SECTION] Window events
// [SECTION] Waits and choices
// [SECTION] Dynamic items
// [SECTION] Text input

#include "app/rtm_main.h"

#include "graphics/dyna_lay.h"
#include "platform/encoding.h"
#include "system/limits.h"

#include <algorithm>

namespace narvo {

namespace {

// Window 0's items, or null before the windows exist.
TDynamicLayer* MainItems(TScreenControl* Screen) {
    TNarvoWindow* Main = Screen ? Screen->GetWindow(0) : nullptr;
    return Main && Main->Screen ? &Main->Screen->DynamicLayer : nullptr;
}

// A coordinate moved by `Offset`, held inside the 32-bit range.
int32_t Shifted(int32_t Coordinate, int64_t Offset) {
    return int32_t(std::clamp<int64_t>(Coordinate + Offset, INT32_MIN, INT32_MAX));
}

} // namespace

// -----------------------------------------------------------------------------------------
// [SECTION] Window events
// -----------------------------------------------------------------------------------------

// What a click does depends on the process: while it waits (or a message pauses) the
// active item is followed, else a wait that takes any click ends; otherwise the click
// only stops the skipping of messages.
void TfrmMain::FormMouseDown(TMouseButton Button, int, int) {
    if (Button != TMouseButton::Left || !AccessControl) return;
    TNarvoProcess& Process = AccessControl->Process;
    Process.ClearMessageSkip();
    TDynamicLayer* Items = MainItems(ScreenControl.get());
    TDLClickTarget Target;
    if (Process.ClickMode() != 0 && Items && Items->TakeClicked(Target)) {
        switch (Target.PageChange) {
        case TDLPageChange::Move: AccessControl->MovePage(Target.BookName, Target.PageName); break;
        case TDLPageChange::Call: AccessControl->CallPage(Target.BookName, Target.PageName); break;
        case TDLPageChange::KeepCall:
            AccessControl->CallPageKeepState(Target.BookName, Target.PageName);
            break;
        }
        ScreenControl->Refresh(0);
        Process.ReleaseWait();
    } else if (Process.AnykeyReleases()) {
        Process.ReleaseWait();
    }
    // A released message pause goes on now rather than at the next tick.
    ScheduleMessageStep();
}

void TfrmMain::FormMouseMove(int X, int Y) {
    if (!AccessControl) return;
    int Mode = AccessControl->Process.ClickMode();
    TDynamicLayer* Items = MainItems(ScreenControl.get());
    if (Mode != 0 && Items && Items->HoverTest(X, Y, Mode == 2)) ScreenControl->Refresh(0);
    UpdateCursor(Mode);
}

void TfrmMain::UpdateCursor(int ClickMode) {
    TDynamicLayer* Items = MainItems(ScreenControl.get());
    bool Hand = ClickMode != 0 && HandCursorInstalled_ && Items && Items->FocusWantsCursor();
    TCursorKind Wanted = Hand ? TCursorKind::Hand : TCursorKind::Default;
    IWindow& Window = Platform.Window();
    if (Window.Cursor() != Wanted) Window.SetCursor(Wanted);
}

void TfrmMain::FormMouseUp(TMouseButton, int, int) {}

// Space and Enter end a wait that takes any key; no other key does anything, and keys
// never stop the skipping of messages.
void TfrmMain::FormKeyDown(int Key) {
    if (!AccessControl || (Key != Keys::Space && Key != Keys::Enter)) return;
    TNarvoProcess& Process = AccessControl->Process;
    if (!Process.AnykeyReleases()) return;
    Process.ReleaseWait();
    ScheduleMessageStep();
}

void TfrmMain::FormKeyUp(int) {}

// -----------------------------------------------------------------------------------------
// [SECTION] Waits and choices
// -----------------------------------------------------------------------------------------

// Without any break the wait ends only through an item whose active mode is "Always".
uint8_t TfrmMain::Exec_Wait(TNarvoCommand& Command) {
    bool TimeBreak = Command.ReadBool("Wait.TimeBreak", false);
    int32_t Time = Command.ReadInteger("Wait.Time", 0);
    bool InputBreak = Command.ReadBool("Wait.InputBreak", false);
    std::string Input = Command.ReadString("Wait.Input", "Keypress");
    TNarvoProcess& Process = AccessControl->Process;
    Process.BeginWait();
    if (TimeBreak) Process.SetWaitTimer(Time);
    if (InputBreak) {
        Process.EnableActiveClick();
        // Only the exact word limits the wait to clickable items.
        if (Input != "Clickable") Process.EnableAnykeyClick();
    }
    return 1;
}

uint8_t TfrmMain::Exec_Select(TNarvoCommand& Command) {
    TScreenControl& Screen = *ScreenControl;
    TNarvoProcess& Process = AccessControl->Process;
    TPixelRect Area{Command.ReadInteger("Select.Area.Left", 0),
                    Command.ReadInteger("Select.Area.Top", 0),
                    Command.ReadInteger("Select.Area.Width", 0), 0};
    if (Command.ReadBool("Select.Area.Import", false))
        Screen.GetLayerRect(0, Command.ReadString("Select.Area.ImportLayer", ""), Area);
    if (Area.W < 1) Area.W = Screen.GetWindow(0)->ImageWidth;

    Screen.RemoveDynamicLayers(0, 0);
    const std::string Book = AccessControl->CommandCtrl.BookName();
    int32_t Limit =
        Command.ReadBool("Select.Timeout", false) ? Command.ReadInteger("Select.Time", 0) : 0;
    // Choices are numbered from 1; the first without a page ends the list, and one whose
    // text comes out empty is left out while the numbering goes on.
    for (int N = 1; N <= 20; ++N) {
        std::string Page = Command.ReadString("Select.Page" + std::to_string(N), "");
        if (Page.empty()) break;
        std::string Text = AccessControl->Variables.Get_Text(
            Command.ReadString("Select.Text" + std::to_string(N), ""));
        if (Text.empty()) continue;
        Area.Y = Shifted(Area.Y, AddSelectChoice(Text, Book, Page, Area, Limit));
    }
    Screen.Compose(0);
    Screen.Paint(0);

    Process.BeginWait();
    Process.EnableActiveClick();
    if (Limit > 0) {
        Process.SetWaitTimer(Limit);
        // The countdown is the runtime library's page, called keeping the wait: it runs
        // at once and its return brings the wait back. Without the library the choices
        // still run out; the page is left out rather than ending play on a missing page.
        if (Command.ReadBool("Select.TimerGauge", true) &&
            AccessControl->NarvoFile.PageExists("_system", "_timer"))
            AccessControl->CallPageKeepState("_system", "_timer");
    }
    return 1;
}

int32_t TfrmMain::AddSelectChoice(const std::string& Text, const std::string& Book,
                                  const std::string& Page, const TPixelRect& Area, int32_t Limit) {
    auto Item = std::make_unique<TDynamicLayerList>();
    TDLProperty& P = Item->Property;
    P.Text.Text = Text;
    SetTextFont(P);
    P.AttrID = DLAttrSelect;
    P.ActiveArea = TDLActiveArea::All;
    P.Clickable.BookName = Book;
    P.Clickable.PageName = Page;
    P.Clickable.PageChange = TDLPageChange::Move;
    P.Clickable.AutoClear = true;
    P.Clickable.Cursor = true;
    P.ActiveMode = TDLActiveMode::Waiting;
    P.Left = Area.X;
    P.Top = Area.Y;
    // Wider than any window the player makes would only cost memory.
    P.Width = std::min(Area.W, MaxWindowSide);
    if (Limit > 0) {
        // Runs out with the wait's timer: at 0 seconds it takes the attribute of expired
        // items, which the main loop removes when the wait times out.
        P.Image.AnimeType = TDLAnimeType::Timer;
        P.Image.AnimeCount = 1;
    }
    Item->BuildPicture(nullptr);
    int32_t Height = P.Height;
    ScreenControl->AddDynamicLayer(0, std::move(Item));
    return Height;
}

// -----------------------------------------------------------------------------------------
// [SECTION] Dynamic items
// -----------------------------------------------------------------------------------------

void TfrmMain::SetTextFont(TDLProperty& Property) {
    const TNarvoWindow& Main = *ScreenControl->GetWindow(0);
    // The face messages are drawn in, so that choices and items look like the text.
    Property.Text.FontName = ScreenControl->TextFontName();
    Property.Text.FontStyle = Main.FontStyle;
    Property.Text.FontSize = 16;
    Property.Text.FontColor = clBlack;
}

namespace {

// The picture, frames and animation of an image item whose picture loaded.
void ReadImageItem(const TNarvoCommand& Command, const std::string& File, TDLProperty& P) {
    TDLProperty_Image& Image = P.Image;
    Image.FileName = File;
    Image.AnimeCount = Command.ReadInteger("DynamicLayer.Image.AnimeCount", 1);
    Image.DivideCount = Command.ReadInteger("DynamicLayer.Image.DivideCount", 1);
    Image.IndexDisable = Command.ReadInteger("DynamicLayer.ImageIndex.Disable", 0);
    Image.IndexEnable = Command.ReadInteger("DynamicLayer.ImageIndex.Enable", 0);
    Image.IndexActive = Command.ReadInteger("DynamicLayer.ImageIndex.Active", 0);
    std::string Anime = Command.ReadString("DynamicLayer.Image.AnimeType", "None");
    Image.AnimeType = TDLAnimeType::None;
    // A single frame never animates, whatever the type says.
    if (Image.AnimeCount <= 1) return;
    if (Anime == "Repeat") {
        Image.AnimeType = TDLAnimeType::Repeat;
    } else if (Anime == "Once") {
        Image.AnimeType = TDLAnimeType::Once;
        P.AnimeIndex = 1;
    } else if (Anime == "Timer") {
        Image.AnimeType = TDLAnimeType::Timer;
        P.AnimeIndex = 1;
    }
}

void ReadClickTarget(const TNarvoCommand& Command, TDLProperty& P) {
    TDLProperty_Clickable& Click = P.Clickable;
    Click.BookName = Command.ReadString("DynamicLayer.Clickable.BookName", "");
    Click.PageName = Command.ReadString("DynamicLayer.Clickable.PageName", "");
    Click.AutoClear = Command.ReadBool("DynamicLayer.Clickable.Clear", false);
    Click.Cursor = Command.ReadBool("DynamicLayer.Clickable.Cursor", true);
    if (Command.ReadString("DynamicLayer.Clickable.Move", "Move") != "Call")
        Click.PageChange = TDLPageChange::Move;
    else if (Command.ReadBool("DynamicLayer.Clickable.KeepExecuteMode", false))
        Click.PageChange = TDLPageChange::KeepCall;
    else
        Click.PageChange = TDLPageChange::Call;
}

TDLActiveArea ActiveAreaOfWord(std::string_view Word) {
    if (Word == "All") return TDLActiveArea::All;
    if (Word == "Opaque") return TDLActiveArea::Opaque;
    return TDLActiveArea::None;
}

// "Auto" (or any other word): active in waits when the item can be clicked.
TDLActiveMode ActiveModeOfWord(std::string_view Word, bool Clickable) {
    if (Word == "Disable") return TDLActiveMode::Disable;
    if (Word == "Waiting") return TDLActiveMode::Waiting;
    if (Word == "Always") return TDLActiveMode::Always;
    return Clickable ? TDLActiveMode::Waiting : TDLActiveMode::Disable;
}

} // namespace

uint8_t TfrmMain::Exec_DynamicLayer(TNarvoCommand& Command) {
    TVariableCtrl& Variables = AccessControl->Variables;
    const TNarvoWindow& Main = *ScreenControl->GetWindow(0);
    auto Item = std::make_unique<TDynamicLayerList>();
    TDLProperty& P = Item->Property;

    std::string Type = Command.ReadString("DynamicLayer.Type", "Transparent");
    std::unique_ptr<TLasGraphic> Loaded;
    if (Type == "Image") {
        std::string File = Command.ReadString("DynamicLayer.Image.FileName", "");
        Loaded = std::make_unique<TLasGraphic>();
        if (AccessControl->LoadImage(File, *Loaded)) {
            ReadImageItem(Command, File, P);
        } else {
            // The item stays, telling the author which picture is missing.
            Loaded.reset();
            P.Text.Text = "Image load error - \"" + File + "\"";
        }
    } else if (Type == "Text") {
        P.Text.Text = Variables.Get_Text(Command.ReadString("DynamicLayer.Text.Text", ""));
        SetTextFont(P);
    }

    P.ActiveArea = ActiveAreaOfWord(Command.ReadString("DynamicLayer.Clickable.Mode", "None"));
    bool Clickable = P.ActiveArea != TDLActiveArea::None;
    if (Clickable) ReadClickTarget(Command, P);

    auto Operand = [&](const char* Key) {
        return Variables.Get_Value(Command.ReadString(Key, "0"));
    };
    P.Left = Operand("DynamicLayer.Area.Left");
    P.Top = Operand("DynamicLayer.Area.Top");
    P.Width = Operand("DynamicLayer.Area.Width");
    P.Height = Operand("DynamicLayer.Area.Height");
    if (P.Width < 1) P.Width = Main.ImageWidth;
    if (P.Height < 1) P.Height = Main.ImageHeight;
    // A text is laid out at the item's width: wider than any window the player makes
    // would only cost memory.
    if (!Loaded && !P.Text.Text.empty()) P.Width = std::min(P.Width, MaxWindowSide);
    P.AttrID = Command.ReadInteger("DynamicLayer.AttrID", 0);
    P.ActiveMode =
        ActiveModeOfWord(Command.ReadString("DynamicLayer.ActiveMode", "Auto"), Clickable);

    bool Built = Item->BuildPicture(Loaded.get());
    Loaded.reset();
    if (!Built) {
        Platform.Dialogs().MessageBox(TDialogKind::Plain, TDialogButtons::Ok,
                                      "debug - Dynamic layer create fail \r\n" +
                                          NARVO_SJIS("ダイナミックレイヤーの生成に失敗しました"));
        return 0;
    }
    ScreenControl->AddDynamicLayer(0, std::move(Item));
    if (Command.ReadBool("DynamicLayer.ScrnRefresh", true)) ScreenControl->Refresh(0);
    return 1;
}

uint8_t TfrmMain::Exec_DynamicLayerClear(TNarvoCommand& Command) {
    ScreenControl->RemoveDynamicLayers(0, Command.ReadInteger("DynamicLayerClear.AttrID", 0));
    if (Command.ReadBool("DynamicLayerClear.ScrnRefresh", true)) ScreenControl->Refresh(0);
    return 1;
}

// -----------------------------------------------------------------------------------------
// [SECTION] Text input
// -----------------------------------------------------------------------------------------

// The variable's value is offered for editing; cancelling stores it back unchanged.
uint8_t TfrmMain::Exec_StringInput(TNarvoCommand& Command) {
    TVariableCtrl& Variables = AccessControl->Variables;
    std::string Name = Command.ReadString("StringInput.StringVar", "");
    std::string Proposed = Variables.Get_Text(Name);
    std::optional<std::string> Entered =
        Platform.Dialogs().InputBox(Command.ReadString("StringInput.Caption", ""),
                                    Command.ReadString("StringInput.Text", ""), Proposed);
    // Whatever the box, the variable never takes more than a box holds, nor half a
    // character.
    Variables.Set_Text(Name, Entered ? SjisTruncate(*Entered, IDialogs::InputMaxBytes)
                                     : std::string_view(Proposed));
    return 1;
}

} // namespace narvo
