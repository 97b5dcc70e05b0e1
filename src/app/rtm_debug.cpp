// Index of this file
// [SECTION] Creation and placement
// [SECTION] Run control
// [SECTION] The lists
// [SECTION] Drawing
// [SECTION] The reader's mouse and keys

#include "app/rtm_debug.h"

#include "app/rtm_debug_art.h"
#include "app/rtm_lists.h"
#include "platform/encoding.h"
#include "platform/platform.h"

#include <algorithm>

namespace narvo {

// -----------------------------------------------------------------------------------------
// [SECTION] Creation and placement
// -----------------------------------------------------------------------------------------

TfrmDebugInfo::TfrmDebugInfo(TPlatform& Platform) : Platform_(Platform) {
    // If creation fails, Window_ stays null, and every method that touches the window checks it
    // first: the lists are still collected and the run state still holds the interpreter, unseen.
    TResultOr<std::unique_ptr<IWindow>> Created =
        Platform.CreateToolWindow(DebugForm::InitialWidth, DebugForm::InitialHeight);
    if (Created) Window_ = std::move(Created).TakeValue();
    if (!Window_) return;
    Window_->SetCaption(Caption);
    TWindowEvents Events;
    Events.OnPaint = [this] { FormPaint(); };
    Events.OnClose = [this] { FormClose(); };
    Events.OnMouseDown = [this](TMouseButton B, int X, int Y) { FormMouseDown(B, X, Y); };
    Events.OnMouseMove = [this](int X, int Y) { FormMouseMove(X, Y); };
    Events.OnMouseUp = [this](TMouseButton B, int X, int Y) { FormMouseUp(B, X, Y); };
    Events.OnMouseWheel = [this](int Notches) { FormMouseWheel(Notches); };
    Events.OnKeyDown = [this](int Key) { FormKeyDown(Key); };
    Window_->SetEvents(std::move(Events));
    // The paint timer fires once: it disables itself before asking for a paint, and Repaint arms
    // it again with whatever is left of the interval.
    PaintTimer_ = Platform.App().CreateTimer(PaintInterval, [this] {
        Platform_.App().SetTimerEnabled(PaintTimer_, false);
        Window_->RequestPaint();
    });
    // Also asks for the first paint, which happens at once because Painted_ is still false.
    tbPlayClick();
}

TfrmDebugInfo::~TfrmDebugInfo() {
    // The timer's handler captures this, so it is disabled before the form goes away.
    if (PaintTimer_ >= 0) Platform_.App().SetTimerEnabled(PaintTimer_, false);
}

void TfrmDebugInfo::SetPosition(int Left, int Top) {
    if (Window_) Window_->SetPosition(Left, Top);
}

void TfrmDebugInfo::Show() {
    if (Window_) Window_->Show();
}

void TfrmDebugInfo::FormClose() {
    // The window hides; an interpreter it held would otherwise wait for buttons nobody
    // can reach any more.
    if (Window_) Window_->Hide();
    // Step and pause both turn back to run, so a held interpreter continues.
    if (RunState != rsRun) tbPlayClick();
}

// -----------------------------------------------------------------------------------------
// [SECTION] Run control
// -----------------------------------------------------------------------------------------

void TfrmDebugInfo::BeforeStep() {
    IApplication& App = Platform_.App();
    // Pending messages are handled even while running, so clicks and paints reach the form between
    // commands.
    App.ProcessMessages();
    if (RunState == rsRun) return;
    // Paused, the loop goes round until a button lets a command through; one step lets
    // exactly one through and pauses again before the next.
    do {
        // The wait goes in slices of 100 ticks, so a button press is noticed within about that
        // long; a false return from WaitUntilTick ends the hold and lets the command through.
        if (!App.WaitUntilTick(Platform_.Clock().TickCount() + 100)) return;
    } while (RunState == rsPause && !App.Terminated());
    // Resetting to pause here is what makes the next BeforeStep hold again after exactly one
    // command.
    if (RunState == rsStep) {
        RunState = rsPause;
        Repaint();
    }
}

void TfrmDebugInfo::tbPlayClick() {
    // Each button repaints so the pressed button in the tool bar follows RunState.
    RunState = rsRun;
    Repaint();
}

void TfrmDebugInfo::tbStepClick() {
    RunState = rsStep;
    Repaint();
}

void TfrmDebugInfo::tbPauseClick() {
    RunState = rsPause;
    Repaint();
}

// -----------------------------------------------------------------------------------------
// [SECTION] The lists
// -----------------------------------------------------------------------------------------

void TfrmDebugInfo::AfterStep() {
    // Both are set by the main window after creation; until then there is nothing to collect.
    if (!FAccessControl || !FScreenControl) return;
    TDebugLists Lists;
    CollectDebugLists(*FAccessControl, *FScreenControl, Lists);
    ProcessLines = std::move(Lists.ProcessLines);
    LayerLines = std::move(Lists.LayerLines);
    DynamicLayerLines = std::move(Lists.DynamicLayerLines);
    // The lists are kept as separate members because lstDebugInfoDrawItem picks each item's icon
    // by comparing its index against their sizes.
    ValueLines = std::move(Lists.ValueLines);
    StringLines = std::move(Lists.StringLines);
    RefreshList();
}

void TfrmDebugInfo::SetTabIndex(int Index) {
    // Re-selecting the current tab, or a number outside 0 to 2, changes nothing and skips the
    // refresh.
    if (Index == TabIndex_ || Index < 0 || Index > 2) return;
    TabIndex_ = Index;
    TabControlChange();
}

void TfrmDebugInfo::RefreshList() {
    // The old selection and scroll position are saved before the items are rebuilt.
    int Top = TopIndex_, Selected = ItemIndex_;
    Items_.clear();
    auto Append = [this](const TStringList& Lines) {
        Items_.insert(Items_.end(), Lines.begin(), Lines.end());
    };
    switch (TabIndex_) {
    case 0: Append(ProcessLines); break;
    case 1:
        // Dynamic items come first, then layers; the icon choice in lstDebugInfoDrawItem depends
        // on this order, and the same holds for values before strings.
        Append(DynamicLayerLines);
        Append(LayerLines);
        break;
    case 2:
        Append(ValueLines);
        Append(StringLines);
        break;
    default: break;
    }
    // Starting from no selection and the top lets SetItemIndex scroll from a known place.
    ItemIndex_ = -1;
    TopIndex_ = 0;
    int Count = int(Items_.size());
    // The selected line number stays (no selection stays none) and the list scrolls
    // back where it was, when the new items reach that far; else the first line.
    if (Selected < Count) {
        // A selection of -1 stays -1, since SetItemIndex turns any out-of-range index into none.
        // Example: selected 5 and top 3 with 10 new items keeps both; with only 4 items, the first
        // line is selected and shown.
        SetItemIndex(Selected);
        if (Top < Count) SetTopIndex(Top);
    } else if (Count > 0) {
        SetItemIndex(0);
    }
    Repaint();
}

void TfrmDebugInfo::SetItemIndex(int Index) {
    int Count = int(Items_.size());
    // An index outside the list clears the selection and leaves the scroll position alone.
    ItemIndex_ = Index >= 0 && Index < Count ? Index : -1;
    if (ItemIndex_ < 0) return;
    TDebugLayout L = Layout();
    if (ItemIndex_ < TopIndex_)
        TopIndex_ = ItemIndex_;
    else if (ItemIndex_ >= TopIndex_ + L.VisibleRows)
        TopIndex_ = ItemIndex_ - L.VisibleRows + 1;
    Repaint();
}

void TfrmDebugInfo::SetTopIndex(int Index) {
    // The first line shown stays between 0 and the last top index at which the list still fills
    // the rows.
    TopIndex_ = std::clamp(Index, 0, MaxTopIndex(Layout(), int(Items_.size())));
    Repaint();
}

// -----------------------------------------------------------------------------------------
// [SECTION] Drawing
// -----------------------------------------------------------------------------------------

TDebugLayout TfrmDebugInfo::Layout() const {
    // Without a window, the initial size stands in, so layout, clicks and scrolling still work in
    // headless runs.
    int W = Window_ ? Window_->ClientWidth() : DebugForm::InitialWidth;
    int H = Window_ ? Window_->ClientHeight() : DebugForm::InitialHeight;
    return LayoutDebugForm(W, H, int(Items_.size()));
}

void TfrmDebugInfo::Repaint() {
    if (!Window_) return;
    IApplication& App = Platform_.App();
    // Held or stepped, every change shows at once; running, at most once an interval,
    // the last change included.
    uint32_t Since = Platform_.Clock().TickCount() - LastPaint_;
    // Example: running, with the last paint 12 ticks ago, the timer is armed for the remaining 18.
    // Changes made within those 18 find the timer already enabled and wait for it, and its paint
    // shows the latest state, since FormPaint reads the current members.
    if (RunState != rsRun || !Painted_ || Since >= PaintInterval) {
        Window_->RequestPaint();
    } else if (!App.TimerEnabled(PaintTimer_)) {
        App.SetTimerInterval(PaintTimer_, PaintInterval - Since);
        App.SetTimerEnabled(PaintTimer_, true);
    }
}

int TfrmDebugInfo::lstDebugInfoMeasureItem(int) const {
    // Every item is one line of the list font.
    return std::max(DebugForm::MinItemHeight, DebugListFont().Height());
}

void TfrmDebugInfo::lstDebugInfoDrawItem(TPicture& Canvas, int Index, const TDebugRect& R) {
    if (Index < 0 || Index >= int(Items_.size())) return;
    const std::string& Text = Items_[size_t(Index)];
    // Items read as "Name=Value"; one with no '=' gets an empty name, and its whole text becomes
    // the value.
    size_t Equals = Text.find('=');
    std::string Name = Equals == std::string::npos ? std::string() : Text.substr(0, Equals);
    std::string_view Rest = Equals == std::string::npos ? std::string_view(Text)
                                                        : std::string_view(Text).substr(Equals + 1);
    // Only the first 32 characters of the value are drawn.
    std::string Value(FirstCharacters(Rest, 32));

    bool Selected = Index == ItemIndex_;
    TDebugPainter P(Canvas);
    // The background is filled before the blank-line return, so a frame border still shows
    // highlighted when it is selected.
    P.Fill(R, Selected ? DebugForm::Highlight : DebugForm::Window);
    int Image = -1;
    switch (TabIndex_) {
    case 0:
        // A border between stack frames shows as a blank line.
        if (Name.empty()) return;
        // The three stack fields show translated labels (book name, page name, line number) with
        // their own icons; every other process line gets the generic one.
        if (Name == "Stack.BookName") {
            Name = NARVO_SJIS("ブック名");
            Image = DebugImage::BookName;
        } else if (Name == "Stack.PageName") {
            Name = NARVO_SJIS("ページ名");
            Image = DebugImage::PageName;
        } else if (Name == "Stack.CommandIndex") {
            Name = NARVO_SJIS("行番号");
            Image = DebugImage::CommandIndex;
        } else {
            Image = DebugImage::Process;
        }
        break;
    case 1:
        // Indexes below the count of dynamic lines fall in the first block that RefreshList
        // appended.
        Image =
            Index < int(DynamicLayerLines.size()) ? DebugImage::DynamicLayer : DebugImage::Layer;
        break;
    case 2: Image = Index < int(ValueLines.size()) ? DebugImage::Value : DebugImage::String; break;
    default: return;
    }
    uint32_t Colour = Selected ? DebugForm::HighlightText : DebugForm::Text;
    TFontInstance& Font = DebugListFont();
    // Text is placed against the row's bottom edge, one list character height up.
    int Top = R.Bottom() - DebugForm::ListCharHeight;
    P.Image(Image, R.X, R.Y, R);
    // The name follows the icon, and the value starts at the header divider, so dragging the
    // divider moves the value column.
    P.Text(Font, R.X + DebugImage::Size, Top, Name, Colour, R);
    P.Text(Font, R.X + HeaderWidth_, Top, Value, Colour, R);
}

void TfrmDebugInfo::FormPaint() {
    // The time and the flag recorded here are what Repaint's throttle reads.
    LastPaint_ = Platform_.Clock().TickCount();
    Painted_ = true;
    ++PaintCount_;
    TPicture& Canvas = Window_->BackBuffer();
    TDebugLayout L = Layout();
    TDebugChrome Chrome;
    // RunState 0, 1 and 2 press the play, step and pause buttons in that order; std::min sends any
    // larger value to pause.
    for (int I = 0; I < 3; ++I) Chrome.Down[I] = I == std::min<int>(RunState, 2);
    Chrome.TabIndex = TabIndex_;
    Chrome.HeaderWidth = HeaderWidth_;
    Chrome.ItemCount = int(Items_.size());
    Chrome.TopIndex = TopIndex_;
    PaintDebugChrome(Canvas, L, Chrome);
    int Height = lstDebugInfoMeasureItem(0);
    // Rows are drawn from the first line shown until the items or the list area run out.
    for (int I = TopIndex_, Y = L.Rows.Y; I < int(Items_.size()) && Y < L.Rows.Bottom();
         ++I, Y += Height) {
        TDebugRect Item{L.Rows.X, Y, L.Rows.W, std::min(Height, L.Rows.Bottom() - Y)};
        if (Item.H == Height) {
            lstDebugInfoDrawItem(Canvas, I, Item);
            continue;
        }
        // The last row may show in part: draw it whole aside, and copy what shows.
        TPicture Row(L.Rows.W, Height, DebugForm::Window);
        // Lines of the row below Item.H would fall outside the list area, so only the visible
        // lines are copied.
        lstDebugInfoDrawItem(Row, I, TDebugRect{0, 0, L.Rows.W, Height});
        for (int Line = 0; Line < Item.H; ++Line)
            std::copy(Row.Row(Line), Row.Row(Line) + Row.Width, Canvas.Row(Y + Line) + L.Rows.X);
    }
    static const std::string* const Hints[3] = {&NARVO_SJIS("実行"), &NARVO_SJIS("ステップ実行"),
                                                &NARVO_SJIS("一時停止")};
    // HintButton_ is only ever set to 0–2 by hovering over a button, or to -1 when no hint shows.
    if (HintButton_ >= 0) PaintDebugHint(Canvas, *Hints[HintButton_], HintX_, HintY_);
    Window_->Present();
}

// -----------------------------------------------------------------------------------------
// [SECTION] The reader's mouse and keys
// -----------------------------------------------------------------------------------------

void TfrmDebugInfo::FormMouseDown(TMouseButton Button, int X, int Y) {
    if (Button != TMouseButton::Left) return;
    TDebugLayout L = Layout();
    // Hit tests run in a fixed order (buttons, tabs, header divider, scroll bar, rows), and the
    // first match takes the click.
    if (L.Buttons[0].Contains(X, Y)) return tbPlayClick();
    if (L.Buttons[1].Contains(X, Y)) return tbStepClick();
    if (L.Buttons[2].Contains(X, Y)) return tbPauseClick();
    for (int I = 0; I < 3; ++I)
        if (L.Tabs[I].Contains(X, Y)) return SetTabIndex(I);
    int Divider = L.Header.X + HeaderWidth_;
    // The divider can be grabbed anywhere from 4 pixels left of it to 3 pixels right of it.
    if (L.Header.Contains(X, Y) && X >= Divider - 4 && X <= Divider + 3) {
        Drag_ = TDrag::Header;
        return;
    }
    if (!L.ScrollBar.Empty() && L.ScrollBar.Contains(X, Y)) {
        TScrollParts S = ScrollBarParts(L, int(Items_.size()), TopIndex_);
        if (S.Up.Contains(X, Y)) return SetTopIndex(TopIndex_ - 1);
        if (S.Down.Contains(X, Y)) return SetTopIndex(TopIndex_ + 1);
        if (S.Thumb.Contains(X, Y)) {
            Drag_ = TDrag::Thumb;
            // The grab point inside the thumb is kept, so the thumb does not jump under the
            // pointer while it is dragged.
            DragOffset_ = Y - S.Thumb.Y;
            return;
        }
        // A click on the track pages one screen of rows toward the click.
        return SetTopIndex(TopIndex_ + (Y < S.Thumb.Y ? -L.VisibleRows : L.VisibleRows));
    }
    if (L.Rows.Contains(X, Y)) ClickList(L, X, Y);
}

void TfrmDebugInfo::ClickList(const TDebugLayout& L, int, int Y) {
    int Index = TopIndex_ + (Y - L.Rows.Y) / lstDebugInfoMeasureItem(0);
    // A click below the last item leaves the selection as it was.
    if (Index < int(Items_.size())) SetItemIndex(Index);
}

void TfrmDebugInfo::DragThumb(const TDebugLayout& L, int Y) {
    TScrollParts S = ScrollBarParts(L, int(Items_.size()), TopIndex_);
    int Range = S.Track.H - S.Thumb.H, Max = MaxTopIndex(L, int(Items_.size()));
    // With no room for the thumb to travel, or nothing to scroll, dragging does nothing, which
    // also keeps the division below from dividing by zero.
    if (Range <= 0 || Max <= 0) return;
    int Offset = std::clamp(Y - DragOffset_ - S.Track.Y, 0, Range);
    // The thumb's offset maps linearly to the top line, rounded to the nearest. Example: range
    // 100, max 50, offset 33 gives (1650 + 50) / 100 = 17.
    SetTopIndex(int((int64_t(Offset) * Max + Range / 2) / Range));
}

void TfrmDebugInfo::FormMouseMove(int X, int Y) {
    TDebugLayout L = Layout();
    if (Drag_ == TDrag::Header) {
        // The header width stays between 0 and the header's own width.
        HeaderWidth_ = std::clamp(X - L.Header.X, 0, std::max(L.Header.W, 0));
        return Repaint();
    }
    if (Drag_ == TDrag::Thumb) return DragThumb(L, Y);
    int Hover = -1;
    for (int I = 0; I < 3; ++I)
        if (L.Buttons[I].Contains(X, Y)) Hover = I;
    // Over a button, every move repaints so the hint follows the pointer; elsewhere, a repaint
    // happens only when the hint has to vanish.
    if (Hover != HintButton_ || Hover >= 0) {
        HintButton_ = Hover;
        HintX_ = X;
        HintY_ = Y;
        Repaint();
    }
}

void TfrmDebugInfo::FormMouseUp(TMouseButton, int, int) {
    // Releasing any button ends a header or thumb drag.
    Drag_ = TDrag::None;
}

void TfrmDebugInfo::FormMouseWheel(int Notches) {
    // Each notch scrolls three lines; positive notches move toward the top.
    SetTopIndex(TopIndex_ - 3 * Notches);
}

void TfrmDebugInfo::FormKeyDown(int Key) {
    int Count = int(Items_.size());
    if (Count == 0) return;
    // With no selection (-1), both Up and Down select the first line.
    if (Key == Keys::Up) SetItemIndex(std::max(ItemIndex_ - 1, 0));
    if (Key == Keys::Down) SetItemIndex(std::min(ItemIndex_ + 1, Count - 1));
}

// Unknown words are ignored, and Tab is used only by "tab", where SetTabIndex ignores values
// outside 0 to 2.
void RunDebugScriptWord(TfrmDebugInfo& Debug, std::string_view Word, int Tab) {
    if (Word == "play")
        Debug.tbPlayClick();
    else if (Word == "step")
        Debug.tbStepClick();
    else if (Word == "pause")
        Debug.tbPauseClick();
    else if (Word == "tab")
        Debug.SetTabIndex(Tab);
    else if (Word == "close")
        Debug.FormClose();
}

} // namespace narvo
