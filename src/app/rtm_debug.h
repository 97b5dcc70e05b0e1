// The debug window: a tool window beside the player, present only when the work asks
// for debug mode, that lists after every command the interpreter's position and call
// stack, the screen's layers and dynamic items, and the variables, and lets an author
// pause the interpreter and run it one command at a time. Its form is drawn with the
// player's own fonts (rtm_debug_view), so it looks and behaves the same in the window and
// in headless runs, where scripts press its buttons and tabs.
#pragma once

#include "app/rtm_debug_view.h"
#include "platform/platform.h"
#include "system/icm_sub.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace narvo {

class TNarvoAccessControl;
class TScreenControl;

class TfrmDebugInfo {
public:
    // The form's texts.
    static constexpr const char* Caption = "DebugInfo";
    enum : uint8_t { rsRun = 0, rsStep = 1, rsPause = 2 };

    // Opens the tool window (hidden until `Show`) with run pressed. Where no second
    // window can be opened the debug window still keeps its lists and runs, unseen.
    explicit TfrmDebugInfo(TPlatform& Platform);
    ~TfrmDebugInfo();
    TfrmDebugInfo(const TfrmDebugInfo&) = delete;
    TfrmDebugInfo& operator=(const TfrmDebugInfo&) = delete;

    // Set by the main window after creation; not owned.
    TNarvoAccessControl* FAccessControl = nullptr;
    TScreenControl* FScreenControl = nullptr;

    TStringList ProcessLines;
    TStringList LayerLines;
    TStringList DynamicLayerLines;
    TStringList ValueLines;  // sorted
    TStringList StringLines; // sorted
    uint8_t RunState = rsRun;

    void SetPosition(int Left, int Top);
    void Show();

    // Before every step: keeps the window responsive and holds the interpreter while
    // paused; returns when the run state lets a command through or the application ends.
    void BeforeStep();
    // After every command: collects the lists and refreshes the list.
    void AfterStep();

    // The tool bar's buttons.
    void tbPlayClick();
    void tbStepClick();
    void tbPauseClick();
    // The tab control: a new tab refreshes the list.
    int TabIndex() const { return TabIndex_; }
    void SetTabIndex(int Index);
    void TabControlChange() { RefreshList(); }
    // Fills the list for the current tab, keeping the selected line and the scroll
    // position where the new items allow.
    void RefreshList();

    // The list as it stands: its items, the selected line (-1: none) and the first
    // line shown.
    const TStringList& Items() const { return Items_; }
    int ItemIndex() const { return ItemIndex_; }
    int TopIndex() const { return TopIndex_; }
    // Selecting a line scrolls it into view; the first line shown stays within the list.
    void SetItemIndex(int Index);
    void SetTopIndex(int Index);
    // The width of the header's section, where the value column begins.
    int HeaderWidth() const { return HeaderWidth_; }

    // Height of an item: its text's height in the list font, at least 16.
    int lstDebugInfoMeasureItem(int Index) const;
    // Draws item `Index` into its rectangle `R` of the canvas.
    void lstDebugInfoDrawItem(TPicture& Canvas, int Index, const TDebugRect& R);

    // The tool window, or none where it could not be opened.
    IWindow* Window() const { return Window_.get(); }
    // How often the window has been painted.
    int PaintCount() const { return PaintCount_; }
    // The reader closes the window: it hides, and lets the interpreter run.
    void FormClose();

private:
    TDebugLayout Layout() const;
    void Repaint();
    void FormPaint();
    void FormMouseDown(TMouseButton Button, int X, int Y);
    void FormMouseMove(int X, int Y);
    void FormMouseUp(TMouseButton Button, int X, int Y);
    void FormMouseWheel(int Notches);
    void FormKeyDown(int Key);
    void ClickList(const TDebugLayout& L, int X, int Y);
    void DragThumb(const TDebugLayout& L, int Y);

    TPlatform& Platform_;
    std::unique_ptr<IWindow> Window_;
    // While the work runs, the window is painted at most once a frame interval: a loop
    // of thousands of commands would otherwise wait for as many paints. The timer paints
    // what the last command left.
    static constexpr uint32_t PaintInterval = 30;
    TTimerId PaintTimer_ = -1;
    uint32_t LastPaint_ = 0;
    bool Painted_ = false;
    int PaintCount_ = 0;
    int TabIndex_ = 0;
    TStringList Items_;
    int ItemIndex_ = -1;
    int TopIndex_ = 0;
    int HeaderWidth_ = 150;
    // What the left button holds down, and the button whose hint shows.
    enum class TDrag { None, Header, Thumb } Drag_ = TDrag::None;
    int DragOffset_ = 0;
    int HintButton_ = -1;
    int HintX_ = 0;
    int HintY_ = 0;
};

// A script line "debug WORD [N]" of headless runs: "play", "step" and "pause" press those
// buttons, "tab" picks tab N, "close" closes the window.
void RunDebugScriptWord(TfrmDebugInfo& Debug, std::string_view Word, int Tab);

} // namespace narvo
