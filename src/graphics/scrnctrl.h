// The screen control: what command handlers and the main loop talk to when they change
// what is on screen. It owns the six windows, each with its layer screen; finds layers by
// name, loads pictures and texts into them, shows, moves and sizes them, reveals a
// message step by step with its markers and pauses, forwards dynamic items to the
// window's dynamic layer and starts transitions. Only window 0 is ever drawn: it is the
// main window's client area.
#pragma once

#include "graphics/dyna_lst.h"
#include "graphics/las_effect.h"
#include "graphics/las_scrn.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace narvo {

class TNarvoAccessControl;
class TPlatform;
class TRandom;
struct PkgReader;
struct PkgWriter;
struct TScreenSaveInfo;

// One window of the player: its layer screen and the settings it was made from.
struct TNarvoWindow {
    std::unique_ptr<TLasScreen> Screen;
    int32_t ImageWidth = 0;
    int32_t ImageHeight = 0;
    int32_t RelativeToMainX = 0;
    int32_t RelativeToMainY = 0;
    std::string FontName; // Shift-JIS, as the work names it
    TDLFontStyle FontStyle;
    uint8_t FontShadow = 0;       // kept as read; nothing draws shadows
    uint32_t FontShadowColor = 0; // kept as read
};

// How revealed characters reach the window.
constexpr uint8_t mdEffect = 0; // each character is painted as it appears
constexpr uint8_t mdDirect = 1; // they show with the next whole frame (a marker, the end)

class TScreenControl {
public:
    static constexpr int WindowCount = 6;

    TScreenControl(TPlatform& Platform, TRandom& Random);
    ~TScreenControl();
    TScreenControl(const TScreenControl&) = delete;
    TScreenControl& operator=(const TScreenControl&) = delete;

    // The two layer names of window 0 that commands rely on (Shift-JIS).
    static const std::string& TextLayerName();
    static const std::string& BackgroundLayerName();

    // Set by the main window after construction; not owned.
    TNarvoAccessControl* AccessControl = nullptr;
    uint8_t MessageDisplayMode = mdEffect;

    // Reads the six windows' settings and makes their screens and layers.
    void InitWindows();
    // The window's screen paints onto that canvas; indexes outside 0 to 5 are ignored.
    void SetCanvas(const TScreenCanvas& Canvas, int Index);
    // Null outside 0 to 5.
    TNarvoWindow* GetWindow(int Index);

    // The first layer above the base of that name (byte for byte). A name the window
    // does not have is reported in a plain box; null then, and for a bad index (no box).
    TLasLayer* FindLayer(int Index, std::string_view Name);

    void Compose(int Index);
    // The frame again from the composed layers (dynamic items changed), then painted.
    void Refresh(int Index);
    void Paint(int Index);
    void StartTransition(int Index, int Effect, int Left, int Top, int Width, int Height);

    // Layer operations: false (changing nothing) when the layer is not found.
    bool LoadLayerImage(int Index, std::string_view Name, std::string_view File, bool Transparent,
                        bool Translucent);
    bool ClearLayerImage(int Index, std::string_view Name);
    bool ResetLayerImage(int Index, std::string_view Name, int Width, int Height);
    bool SetLayerVisible(int Index, std::string_view Name, bool Visible);
    bool GetLayerVisible(int Index, std::string_view Name);
    bool SetLayerPos(int Index, std::string_view Name, int Left, int Top);
    bool SetLayerSize(int Index, std::string_view Name, int Width, int Height);
    bool SetLayerViewPos(int Index, std::string_view Name, int Left, int Top);
    // The layer's position and size as set (a size of 0 is "the picture's own size");
    // `Rect` stays as it was when the layer is not found.
    bool GetLayerRect(int Index, std::string_view Name, TPixelRect& Rect);
    // Draws layer 1 into the base layer (the older drawing of the background).
    void FlattenBackground(int Index);

    // Lays a message out into the layer (text already substituted); the height it used,
    // 0 when the layer is not found.
    int SetMessageText(int Index, std::string_view Name, std::string_view Text);
    // One pass of the message effect: true while the message goes on, false once it is
    // finished (or the layer is missing). See the .cpp for how the passes are paced.
    bool MessageStep(int Index, std::string_view Name);

    // A picture file into a surface, with the colour key and the half translucency
    // applied unless it is a PNG. A failure asks the reader whether to go on (Abort ends
    // the application) and answers false.
    bool LoadPicture(TLasGraphic& Surface, std::string_view File, bool Transparent,
                     bool Translucent);
    // An animated wait marker of window 0 standing on (X, Y), just right of a line's last
    // revealed character; shown at once.
    void ShowWaitMarker(std::string_view PictureName, int X, int Y);

    bool AddDynamicLayer(int Index, std::unique_ptr<TDynamicLayerList> Item);
    bool RemoveDynamicLayers(int Index, int32_t AttrID);
    bool AnimateDynamicLayers(bool DoRefresh);
    bool UpdateTimerGauges(bool DoRefresh, int32_t Seconds);

    // The face texts are drawn in: window 0's "FontName", or the reader's system font
    // when no installed face has that name.
    std::string TextFontName();

    // Window 0 in a save file (scrnctrl_save.cpp). `SaveInfo` writes "layer.info",
    // "dynamiclayer.info" and, with the background, "_background.bmp"; true when every
    // entry was written (no dynamic items make an empty list, which counts as written).
    bool SaveInfo(PkgWriter& Writer, bool WithBackground);
    // `ReadScreenSaveInfo`, then `ApplyInfo` with the repaint; false, changing nothing,
    // when the save's screen entries are missing or damaged.
    bool LoadInfo(PkgReader& Reader, bool WithBackground);
    // Puts checked save entries on window 0: the layers by position, the dynamic items in
    // their saved stacking order, the background; with `Repaint`, composes and paints.
    void ApplyInfo(const TScreenSaveInfo& Info, bool Repaint);

private:
    TLasScreen* ScreenOf(int Index) const;
    // The layer of a window, or null; no report (for callers that already reported).
    TLasLayer* LayerOf(int Index, std::string_view Name) const;
    // Reveals the cell the text cursor stands on.
    void RevealCell(TLasScreen& Screen, const TLasLayer& Layer, const TTextEventRecord& Event);

    TPlatform& Platform_;
    // The transitions' panel order comes from the canvas the main window hands over.
    [[maybe_unused]] TRandom& Random_;
    std::array<TNarvoWindow, WindowCount> Windows_;
    // Whether each face name asked for is installed, asked once per name.
    std::map<std::string, bool, std::less<>> FontInstalled_;
};

} // namespace narvo
