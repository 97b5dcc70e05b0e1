// How the debug window's form looks, drawn with the player's own fonts into its tool
// window: a tool bar of three buttons, a tab control with three tabs, a column header of
// one section and an owner-drawn list with a scroll bar. This unit knows where each part
// lies at a client size and how it is painted; what the parts mean, and the items, are
// the debug window's own (rtm_debug).
#pragma once

#include "platform/fonts.h"
#include "platform/platform_types.h"

#include <optional>
#include <string_view>

namespace narvo {

struct TDebugRect {
    int X = 0;
    int Y = 0;
    int W = 0;
    int H = 0;
    int Right() const { return X + W; }
    int Bottom() const { return Y + H; }
    bool Empty() const { return W <= 0 || H <= 0; }
    bool Contains(int Px, int Py) const { return Px >= X && Px < X + W && Py >= Y && Py < Y + H; }
};

// The form's fonts: "ＭＳ Ｐゴシック" 12 pixels high for the bars, tabs and hints, 13 for the
// list (or the installed face that stands in for it).
TFontInstance& DebugFormFont();
TFontInstance& DebugListFont();

namespace DebugForm {
// Colours of the form (0x00RRGGBB).
constexpr uint32_t Face = 0xD4D0C8;
constexpr uint32_t Light = 0xFFFFFF;
constexpr uint32_t Shadow = 0x808080;
constexpr uint32_t DarkShadow = 0x404040;
constexpr uint32_t Window = 0xFFFFFF;
constexpr uint32_t Text = 0x000000;
constexpr uint32_t Highlight = 0x0A246A;
constexpr uint32_t HighlightText = 0xFFFFFF;
constexpr uint32_t HintBack = 0xFFFFE1;
constexpr uint32_t Pressed = 0xE8E6E2;

constexpr int ToolBarHeight = 29;
constexpr int ToolBarIndent = 4;
constexpr int ButtonWidth = 23;
constexpr int ButtonHeight = 22;
constexpr int SeparatorWidth = 8;
constexpr int PanelBorder = 4;
constexpr int TabHeight = 20;
constexpr int HeaderHeight = 17;
constexpr int ScrollBarWidth = 16;
constexpr int MinItemHeight = 16;
// The list font's height setting: texts stand this far above an item's bottom.
constexpr int ListCharHeight = 13;
// Client size of the form as it first opens.
constexpr int InitialWidth = 323;
constexpr int InitialHeight = 459;
} // namespace DebugForm

// Where every part of the form lies at a client size, for `ItemCount` items.
struct TDebugLayout {
    TDebugRect ToolBar;
    TDebugRect Buttons[3]; // run, step, pause
    TDebugRect TabControl;
    TDebugRect Tabs[3];
    TDebugRect TabBody;
    TDebugRect Header;
    TDebugRect List;      // the list box with its border
    TDebugRect Rows;      // where items are drawn
    TDebugRect ScrollBar; // empty when every item fits
    int ItemHeight = DebugForm::MinItemHeight;
    // Whole rows that fit; the list scrolls so that at most this many stand below the top.
    int VisibleRows = 1;
};

TDebugLayout LayoutDebugForm(int ClientW, int ClientH, int ItemCount);

// The highest first row the list can show.
int MaxTopIndex(const TDebugLayout& Layout, int ItemCount);

// The scroll bar's parts: the arrows, and the thumb for a first row of `TopIndex`.
struct TScrollParts {
    TDebugRect Up;
    TDebugRect Down;
    TDebugRect Track;
    TDebugRect Thumb;
};
TScrollParts ScrollBarParts(const TDebugLayout& Layout, int ItemCount, int TopIndex);

// Drawing on the form's canvas, every call cut to `Clip` and to the canvas.
class TDebugPainter {
public:
    explicit TDebugPainter(TPicture& Canvas) : Canvas_(Canvas) {}
    void Fill(const TDebugRect& R, uint32_t Colour);
    // A 3-D edge two pixels wide, raised (light top left) or sunken.
    void Raised(const TDebugRect& R);
    void Sunken(const TDebugRect& R);
    // A Shift-JIS text whose cell's top is `Top`.
    void Text(TFontInstance& Font, int X, int Top, std::string_view Sjis, uint32_t Colour,
              const TDebugRect& Clip);
    void Image(int Index, int X, int Y, const TDebugRect& Clip);

private:
    TPicture& Canvas_;
};

// What the form's parts show besides the list's items.
struct TDebugChrome {
    bool Down[3] = {true, false, false}; // the three buttons' pressed states
    int TabIndex = 0;
    int HeaderWidth = 150;
    int ItemCount = 0;
    int TopIndex = 0;
};

// Paints everything but the items: the bars, the tabs, the header, the list's border and
// background and its scroll bar.
void PaintDebugChrome(TPicture& Canvas, const TDebugLayout& Layout, const TDebugChrome& Chrome);
// A button's hint at the mouse position (X, Y), kept inside the form.
void PaintDebugHint(TPicture& Canvas, std::string_view SjisHint, int X, int Y);

} // namespace narvo
