// Index of this file
// [SECTION] Windows and their settings
// [SECTION] Layers by name
// [SECTION] Pictures and wait markers
// [SECTION] Messages
// [SECTION] Dynamic items

#include "graphics/scrnctrl.h"

#include "data/ca_ctrl.h"
#include "platform/encoding.h"
#include "platform/fonts.h"
#include "platform/platform.h"

#include <algorithm>
#include <cstdio>

namespace narvo {

namespace {

// A sum of two coordinates that a work may have pushed to the ends of the 32-bit range,
// held inside it.
int AddClamped(int64_t A, int64_t B) {
    return int(std::clamp<int64_t>(A + B, INT32_MIN, INT32_MAX));
}

} // namespace

TScreenControl::TScreenControl(TPlatform& Platform, TRandom& Random)
    : Platform_(Platform), Random_(Random) {}

TScreenControl::~TScreenControl() = default;

const std::string& TScreenControl::TextLayerName() {
    return NARVO_SJIS("テキストレイヤー");
}

const std::string& TScreenControl::BackgroundLayerName() {
    return NARVO_SJIS("背景レイヤー");
}

// -----------------------------------------------------------------------------------------
// [SECTION] Windows and their settings
// -----------------------------------------------------------------------------------------

namespace {

struct TWindowDefaults {
    const char* Section;
    int32_t RelativeToMainX, RelativeToMainY, ImageWidth, ImageHeight;
};

constexpr TWindowDefaults WindowDefaults[TScreenControl::WindowCount] = {
    {"Narvo", 0, 0, 640, 480},           {"MessageWindow", 60, 350, 520, 110},
    {"SelectWindow", 80, 220, 400, 110}, {"UserWindow1", 0, 0, 100, 100},
    {"UserWindow2", 0, 0, 100, 100},     {"UserWindow3", 0, 0, 100, 100},
};

} // namespace

void TScreenControl::InitWindows() {
    NARVO_CHECK(AccessControl);
    TNarvoFile& Scenario = AccessControl->NarvoFile;
    for (int I = 0; I < WindowCount; ++I) {
        const TWindowDefaults& D = WindowDefaults[I];
        TNarvoWindow& W = Windows_[size_t(I)];
        W.RelativeToMainX = Scenario.ReadInteger(D.Section, "RelativeToMainX", D.RelativeToMainX);
        W.RelativeToMainY = Scenario.ReadInteger(D.Section, "RelativeToMainY", D.RelativeToMainY);
        // A size the player cannot make is told and replaced by the window's default, so
        // that no setting becomes a failed or enormous allocation.
        TSurfaceSize Size = CheckedWindowSize(
            Platform_.Dialogs(), Scenario.ReadInteger(D.Section, "ImageWidth", D.ImageWidth),
            Scenario.ReadInteger(D.Section, "ImageHeight", D.ImageHeight),
            {D.ImageWidth, D.ImageHeight});
        W.ImageWidth = Size.Width;
        W.ImageHeight = Size.Height;
        W.FontName = Scenario.ReadString(D.Section, "FontName", NARVO_SJIS("ＭＳ ゴシック"));
        W.FontStyle.Bold = Scenario.ReadBool(D.Section, "FontTypeBold", false);
        W.FontStyle.Italic = Scenario.ReadBool(D.Section, "FontTypeItalic", false);
        W.FontShadow = Scenario.ReadBool(D.Section, "FontTypeShadow", false) ? 1 : 0;
        W.FontShadowColor =
            TextToColour(Scenario.ReadString(D.Section, "FontTypeShadowColor", "clSilver"))
                .value_or(0xC0C0C0);
        W.Screen = std::make_unique<TLasScreen>(W.ImageWidth, W.ImageHeight);

        TLasLayer& Base = *W.Screen->BaseLayer;
        if (I == 0) {
            // Each name goes in directly above the base, so the list (highest layer number
            // first, the background last) ends up bottom to top under the text layer.
            W.Screen->InsertLayerAfter(Base)->LayerName = TextLayerName();
            for (const std::string& Name : AccessControl->LayerCtrl.NameList())
                W.Screen->InsertLayerAfter(Base)->LayerName = Name;
        } else {
            W.Screen->InsertLayerAfter(Base)->LayerName = BackgroundLayerName();
        }
    }
}

void TScreenControl::SetCanvas(const TScreenCanvas& Canvas, int Index) {
    if (TLasScreen* Screen = ScreenOf(Index)) Screen->SetCanvas(&Canvas);
}

TNarvoWindow* TScreenControl::GetWindow(int Index) {
    if (Index < 0 || Index >= WindowCount) return nullptr;
    return &Windows_[size_t(Index)];
}

TLasScreen* TScreenControl::ScreenOf(int Index) const {
    if (Index < 0 || Index >= WindowCount) return nullptr;
    return Windows_[size_t(Index)].Screen.get();
}

void TScreenControl::Compose(int Index) {
    if (TLasScreen* Screen = ScreenOf(Index)) Screen->Compose();
}

void TScreenControl::Refresh(int Index) {
    if (TLasScreen* Screen = ScreenOf(Index)) {
        Screen->RefreshFrame();
        Screen->Paint();
    }
}

void TScreenControl::Paint(int Index) {
    if (TLasScreen* Screen = ScreenOf(Index)) Screen->Paint();
}

void TScreenControl::StartTransition(int Index, int Effect, int Left, int Top, int Width,
                                     int Height) {
    if (TLasScreen* Screen = ScreenOf(Index)) Screen->Transition(Effect, Left, Top, Width, Height);
}

std::string TScreenControl::TextFontName() {
    const std::string& Name = Windows_[0].FontName;
    auto Known = FontInstalled_.find(Name);
    if (Known == FontInstalled_.end()) {
        Known = FontInstalled_.emplace(Name, FontExists(Name)).first;
        // Told once per face name, with the face that really draws in its place.
        if (!Known->second && AccessControl)
            std::fprintf(stderr, "narvo: the font \"%s\" is not installed; \"%s\" (%s) stands in\n",
                         SjisToUtf8(Name).c_str(), SjisToUtf8(AccessControl->SystemFont).c_str(),
                         DrawingFamily(AccessControl->SystemFont).c_str());
    }
    if (Known->second || !AccessControl) return Name;
    return AccessControl->SystemFont;
}

// -----------------------------------------------------------------------------------------
// [SECTION] Layers by name
// -----------------------------------------------------------------------------------------

TLasLayer* TScreenControl::LayerOf(int Index, std::string_view Name) const {
    TLasScreen* Screen = ScreenOf(Index);
    if (!Screen) return nullptr;
    for (TLasLayer* Layer = Screen->BaseLayer->Next; Layer; Layer = Layer->Next)
        if (Layer->LayerName == Name) return Layer;
    return nullptr;
}

TLasLayer* TScreenControl::FindLayer(int Index, std::string_view Name) {
    if (!ScreenOf(Index)) return nullptr;
    TLasLayer* Layer = LayerOf(Index, Name);
    if (!Layer)
        Platform_.Dialogs().MessageBox(TDialogKind::Plain, TDialogButtons::Ok,
                                       "debug - error:\n layername not found:" + std::string(Name));
    return Layer;
}

bool TScreenControl::SetLayerVisible(int Index, std::string_view Name, bool Visible) {
    TLasLayer* Layer = FindLayer(Index, Name);
    if (Layer) Layer->Visible = Visible;
    return Layer != nullptr;
}

bool TScreenControl::GetLayerVisible(int Index, std::string_view Name) {
    TLasLayer* Layer = FindLayer(Index, Name);
    return Layer && Layer->Visible;
}

bool TScreenControl::SetLayerPos(int Index, std::string_view Name, int Left, int Top) {
    TLasLayer* Layer = FindLayer(Index, Name);
    if (!Layer) return false;
    Layer->PosLeft = Left;
    Layer->PosTop = Top;
    return true;
}

bool TScreenControl::SetLayerSize(int Index, std::string_view Name, int Width, int Height) {
    TLasLayer* Layer = FindLayer(Index, Name);
    if (!Layer) return false;
    Layer->Width = Width;
    Layer->Height = Height;
    return true;
}

bool TScreenControl::SetLayerViewPos(int Index, std::string_view Name, int Left, int Top) {
    TLasLayer* Layer = FindLayer(Index, Name);
    if (!Layer) return false;
    Layer->ViewLeft = std::max(Left, 0);
    Layer->ViewTop = std::max(Top, 0);
    return true;
}

bool TScreenControl::GetLayerRect(int Index, std::string_view Name, TPixelRect& Rect) {
    TLasLayer* Layer = FindLayer(Index, Name);
    if (!Layer) return false;
    Rect = {Layer->PosLeft, Layer->PosTop, Layer->Width, Layer->Height};
    return true;
}

void TScreenControl::FlattenBackground(int Index) {
    TLasScreen* Screen = ScreenOf(Index);
    if (!Screen) return;
    // Drawn whether visible or not, with the layer's own rectangle and view.
    if (const TLasLayer* Layer = Screen->LayerAt(1)) Layer->DrawOn(Screen->BaseLayer->Graphic);
}

// -----------------------------------------------------------------------------------------
// [SECTION] Pictures and wait markers
// -----------------------------------------------------------------------------------------

bool TScreenControl::LoadPicture(TLasGraphic& Surface, std::string_view File, bool Transparent,
                                 bool Translucent) {
    if (AccessControl && AccessControl->LoadImage(File, Surface)) {
        // A PNG brings its own transparency; both flags are for the other formats.
        if (!SameTextAscii(SjisFileExtension(File), ".png")) {
            if (Transparent) Surface.ApplyColourKey();
            if (Translucent) Surface.MakeHalfTranslucent();
        }
        return true;
    }
    TDialogResult Answer = Platform_.Dialogs().MessageBox(
        TDialogKind::Error, TDialogButtons::AbortIgnore,
        NARVO_SJIS("画像ファイル「") + std::string(File) +
            NARVO_SJIS(
                "」の読み込みに失敗しました\nこのファイルが存在しないか、このファイルを読み込"
                "むためのSusieプラグインが必要です。"));
    if (Answer == TDialogResult::Abort) Platform_.App().Terminate();
    return false;
}

bool TScreenControl::LoadLayerImage(int Index, std::string_view Name, std::string_view File,
                                    bool Transparent, bool Translucent) {
    TLasLayer* Layer = FindLayer(Index, Name);
    if (!Layer) return false;
    Layer->FileName = File;
    return LoadPicture(Layer->Graphic, File, Transparent, Translucent);
}

bool TScreenControl::ClearLayerImage(int Index, std::string_view Name) {
    TLasLayer* Layer = FindLayer(Index, Name);
    if (!Layer) return false;
    Layer->FileName.clear();
    Layer->Graphic.SetSize(10, 10);
    return true;
}

bool TScreenControl::ResetLayerImage(int Index, std::string_view Name, int Width, int Height) {
    TLasLayer* Layer = FindLayer(Index, Name);
    if (!Layer) return false;
    Layer->FileName.clear();
    // An area too large to make is told; the layer keeps the picture it had.
    if (CheckedSurfaceSize(Platform_.Dialogs(), Width, Height))
        Layer->Graphic.SetSize(Width, Height);
    return true;
}

void TScreenControl::ShowWaitMarker(std::string_view PictureName, int X, int Y) {
    TLasScreen* Screen = ScreenOf(0);
    if (!Screen || !AccessControl) return;
    // A marker picture that is missing shows as the new surface's 10 by 10 white.
    TLasGraphic Loaded;
    AccessControl->LoadImage(PictureName, Loaded);

    auto Item = std::make_unique<TDynamicLayerList>();
    TDLProperty& P = Item->Property;
    P.AttrID = DLAttrWaitMarker;
    P.Left = X;
    // Standing on the line's bottom.
    P.Top = AddClamped(Y, -int64_t(Loaded.Height()));
    P.ActiveArea = TDLActiveArea::None;
    P.ActiveMode = TDLActiveMode::Disable;
    // Two frames side by side, alternated by the half-second animation.
    P.Image.FileName = PictureName;
    P.Image.AnimeCount = 2;
    P.Image.DivideCount = 1;
    P.Image.AnimeType = TDLAnimeType::Repeat;
    P.AnimeIndex = 0;
    P.FocusIndex = 0;
    Item->BuildPicture(&Loaded);
    Screen->DynamicLayer.AddItem(std::move(Item));
    Screen->RefreshFrame();
    Screen->Paint();
}

// -----------------------------------------------------------------------------------------
// [SECTION] Messages
// -----------------------------------------------------------------------------------------

int TScreenControl::SetMessageText(int Index, std::string_view Name, std::string_view Text) {
    TLasLayer* Layer = FindLayer(Index, Name);
    if (!Layer) return 0;
    Layer->FileName.clear();
    // Whatever the window, the message takes window 0's size and font.
    const TNarvoWindow& Main = Windows_[0];
    if (Layer->Width <= 0) Layer->Width = Main.ImageWidth;
    if (Layer->Height <= 0) Layer->Height = Main.ImageHeight;
    TLasGraphic& Picture = Layer->Graphic;
    int W = Layer->Width, H = Layer->Height;
    if ((Picture.Width() != W || Picture.Height() != H) &&
        CheckedSurfaceSize(Platform_.Dialogs(), W, H))
        Picture.SetSize(W, H);
    Picture.Font = TFont{TextFontName(), 16, clBlack, Main.FontStyle.Bold, Main.FontStyle.Italic};
    Picture.Text = Text;
    return Picture.LayoutText();
}

void TScreenControl::RevealCell(TLasScreen& Screen, const TLasLayer& Layer,
                                const TTextEventRecord& Event) {
    TPixelRect Cell{AddClamped(Layer.PosLeft, Event.CellX), AddClamped(Layer.PosTop, Event.CellY),
                    Event.CellWidth, Event.CellHeight};
    // Straight into the composed buffer: the layer itself stays hidden until the end, so
    // that a full compose never shows the part not yet revealed.
    Screen.DrawOnLayers(Layer.Graphic, Cell.X, Cell.Y, Cell.W, Cell.H, Event.CellX, Event.CellY);
    if (MessageDisplayMode != mdEffect) return;
    // Only the cell changed: the frame and the window are mended there, with the dynamic
    // items over it, which gives exactly the pixels of a whole refresh and paint.
    Screen.RefreshFrame(Cell);
    Screen.Paint(Cell);
}

// Pacing. A pass reveals one character and pauses the process for `CharWait` ms (20, 60
// or 120 by the speed tags); the main window wakes the loop when that pause runs out, so
// the characters appear that far apart, in real time in the window and on the virtual
// clock in headless runs, and every step between them still animates items, gauges and
// music. While the reader skips messages, and in the direct display (where nothing shows
// until the next whole frame), the pass goes on to the next wait without pausing. The
// other waits end the pass as they always did: a key or page wait until the reader
// releases it, a "W" tag for its time ("W" 0 ends the pass and arms nothing).
bool TScreenControl::MessageStep(int Index, std::string_view Name) {
    TLasLayer* Layer = FindLayer(Index, Name);
    TLasScreen* Screen = ScreenOf(Index);
    if (!Layer || !Screen || !AccessControl) return false;
    Layer->Visible = false;
    TNarvoProcess& Process = AccessControl->Process;
    TLasGraphic& Picture = Layer->Graphic;
    for (;;) {
        TTextEventRecord Event = Picture.NextTextEvent();
        // Just right of the last revealed character, on the line's bottom.
        int MarkX = AddClamped(AddClamped(Layer->PosLeft, Event.CellX), Event.CellWidth);
        int MarkY = AddClamped(AddClamped(Layer->PosTop, Event.CellY), Event.CellHeight);
        switch (Event.Code) {
        case evChar: {
            RevealCell(*Screen, *Layer, Event);
            // A line's end is a cell of width 0, and the cell of a character that went on
            // to the next line reaches past the picture: neither shows anything, so
            // neither takes time.
            bool Shows =
                Event.CellWidth > 0 && int64_t(Event.CellX) + Event.CellWidth <= Picture.Width();
            if (!Shows || Process.MessageSkip || MessageDisplayMode == mdDirect) continue;
            Process.PauseMessageEffect();
            Process.SetWaitTimer(Event.CharWait);
            return true;
        }
        case evKeyMarkShow: ShowWaitMarker("_keywait_char.png", MarkX, MarkY); continue;
        case evPageMarkShow: ShowWaitMarker("_pagewait_char.png", MarkX, MarkY); continue;
        case evKeyMarkHide:
        case evPageMarkHide:
            // The next character mends only its own cell, so the marker's pixels leave the
            // window now.
            if (Screen->DynamicLayer.RemoveByAttr(DLAttrWaitMarker) &&
                MessageDisplayMode == mdEffect) {
                Screen->RefreshFrame();
                Screen->Paint();
            }
            continue;
        case evKeyWait:
        case evPageWait:
            Process.PauseMessageEffect();
            Process.EnableAnykeyClick();
            if (Event.Value > 0) Process.SetWaitTimer(Event.Value);
            return true;
        case evWait:
            if (Event.Value > 0) {
                Process.PauseMessageEffect();
                Process.SetWaitTimer(Event.Value);
            }
            return true;
        case evNextPage:
            // The rest of the text, with the style it ended in, into the same picture; the
            // compose clears the page from the window, the layer being hidden.
            Picture.LayoutText();
            Screen->Compose();
            Screen->Paint();
            return true;
        case evEnd:
            Layer->Visible = true;
            Screen->Compose();
            Screen->Paint();
            return false;
        default: return false;
        }
    }
}

// -----------------------------------------------------------------------------------------
// [SECTION] Dynamic items
// -----------------------------------------------------------------------------------------

bool TScreenControl::AddDynamicLayer(int Index, std::unique_ptr<TDynamicLayerList> Item) {
    TLasScreen* Screen = ScreenOf(Index);
    if (!Screen || !Item) return false;
    Screen->DynamicLayer.AddItem(std::move(Item));
    return true;
}

bool TScreenControl::RemoveDynamicLayers(int Index, int32_t AttrID) {
    TLasScreen* Screen = ScreenOf(Index);
    return Screen && Screen->DynamicLayer.RemoveByAttr(AttrID);
}

bool TScreenControl::AnimateDynamicLayers(bool DoRefresh) {
    TLasScreen* Screen = ScreenOf(0);
    if (!Screen) return false;
    bool Changed = Screen->DynamicLayer.AnimateItems();
    if (Changed && DoRefresh) Refresh(0);
    return Changed;
}

bool TScreenControl::UpdateTimerGauges(bool DoRefresh, int32_t Seconds) {
    TLasScreen* Screen = ScreenOf(0);
    if (!Screen) return false;
    bool Changed = Screen->DynamicLayer.UpdateTimerItems(Seconds);
    if (Changed && DoRefresh) Refresh(0);
    return Changed;
}

} // namespace narvo
