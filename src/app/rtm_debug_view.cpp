/*
 * Works out where each part of the debug form lies at a client size and paints every part except
 * the list's items. LayoutDebugForm stacks the tool bar, tab control, column header and list from
 * top to bottom, sizing the tabs by their captions, and adds a scroll bar only when the items
 * overflow. MaxTopIndex and ScrollBarParts derive the scrolling limits and the bar's pieces from
 * that layout. PaintDebugChrome paints back to front from a layout and a TDebugChrome, using
 * TDebugPainter for clipped fills, edges, text and images. PaintDebugHint draws a box over
 * whatever is already on the canvas.
 */
#include "app/rtm_debug_view.h"

#include "app/rtm_debug_art.h"
#include "platform/encoding.h"

#include <algorithm>

namespace narvo {

using namespace DebugForm;

namespace {

// Index is not checked; callers pass only 0 to 2 from their three-tab loops.
const std::string& TabCaption(int Index) {
    static const std::string* const Captions[3] = {&NARVO_SJIS("プロセス"), &NARVO_SJIS("画面"),
                                                   &NARVO_SJIS("変数")};
    return *Captions[Index];
}

const std::string& FaceName() {
    return NARVO_SJIS("ＭＳ Ｐゴシック");
}

// Shrinks all four sides by By and floors the size at 0, so an over-inset rectangle comes out
// empty instead of negative: {0, 29, 100, 6} inset by 4 gives {4, 33, 92, 0}.
TDebugRect Inset(const TDebugRect& R, int By) {
    return {R.X + By, R.Y + By, std::max(R.W - 2 * By, 0), std::max(R.H - 2 * By, 0)};
}

// The result is empty when there is no overlap. For example, A {0, 0, 10, 10} and B {5, -3, 10, 5}
// give {5, 0, 5, 2}.
TDebugRect Intersect(const TDebugRect& A, const TDebugRect& B) {
    int L = std::max(A.X, B.X), T = std::max(A.Y, B.Y);
    int R = std::min(A.Right(), B.Right()), Bo = std::min(A.Bottom(), B.Bottom());
    return {L, T, std::max(R - L, 0), std::max(Bo - T, 0)};
}

// Clipped to the canvas; a W of zero or less, or a line wholly off the canvas, draws nothing.
void HLine(TPicture& Canvas, int X, int Y, int W, uint32_t Colour) {
    if (Y < 0 || Y >= Canvas.Height) return;
    int L = std::max(X, 0), R = std::min(X + W, Canvas.Width);
    if (L < R) std::fill(Canvas.Row(Y) + L, Canvas.Row(Y) + R, Colour);
}

void VLine(TPicture& Canvas, int X, int Y, int H, uint32_t Colour) {
    if (X < 0 || X >= Canvas.Width) return;
    for (int Row = std::max(Y, 0); Row < std::min(Y + H, Canvas.Height); ++Row)
        Canvas.Row(Row)[X] = Colour;
}

// A 3-D edge of two pixels: `Outer*` on the outside ring, `Inner*` inside.
void Edge(TPicture& Canvas, const TDebugRect& R, uint32_t OuterTopLeft, uint32_t OuterBottomRight,
          uint32_t InnerTopLeft, uint32_t InnerBottomRight) {
    // The outer ring needs two pixels each way. The top and left lines stop one pixel short, so
    // the bottom-right colour owns both corners: with R.W = 10, the top runs over x 0 to 8 and the
    // right column at x 9 covers the full height.
    if (R.W < 2 || R.H < 2) return;
    HLine(Canvas, R.X, R.Y, R.W - 1, OuterTopLeft);
    VLine(Canvas, R.X, R.Y, R.H - 1, OuterTopLeft);
    HLine(Canvas, R.X, R.Bottom() - 1, R.W, OuterBottomRight);
    VLine(Canvas, R.Right() - 1, R.Y, R.H, OuterBottomRight);
    // The inner ring sits one pixel in and needs four pixels. Its top, of W - 3 pixels, ends just
    // before the inner right column at Right() - 2.
    if (R.W < 4 || R.H < 4) return;
    HLine(Canvas, R.X + 1, R.Y + 1, R.W - 3, InnerTopLeft);
    VLine(Canvas, R.X + 1, R.Y + 1, R.H - 3, InnerTopLeft);
    HLine(Canvas, R.X + 1, R.Bottom() - 2, R.W - 2, InnerBottomRight);
    VLine(Canvas, R.Right() - 2, R.Y + 1, R.H - 2, InnerBottomRight);
}

// A small solid triangle pointing up or down, centred in `R` (the scroll arrows).
void Arrow(TPicture& Canvas, const TDebugRect& R, bool Up) {
    // The four rows are 1, 3, 5 and 7 pixels wide, starting two above the centre. In R {0, 0, 16,
    // 16}, an up arrow has its 1-pixel row at (8, 6) and its 7-pixel row at y 9, over x 5 to 11.
    // Text here is DebugForm's colour, not the painter method.
    int Cx = R.X + R.W / 2, Cy = R.Y + R.H / 2 - 2;
    for (int I = 0; I < 4; ++I) {
        int Row = Up ? Cy + I : Cy + 3 - I;
        HLine(Canvas, Cx - I, Row, 2 * I + 1, Text);
    }
}

} // namespace

TFontInstance& DebugFormFont() {
    return FindFontInstance(TFont{FaceName(), 9, 0, false, false});
}

TFontInstance& DebugListFont() {
    return FindFontInstance(TFont{FaceName(), 10, 0, false, false});
}

// Negative client sizes are clamped to 0, so every rectangle below has a non-negative size.
TDebugLayout LayoutDebugForm(int ClientW, int ClientH, int ItemCount) {
    TDebugLayout L;
    ClientW = std::max(ClientW, 0);
    ClientH = std::max(ClientH, 0);
    L.ToolBar = {0, 0, ClientW, ToolBarHeight};
    int X = ToolBarIndent;
    // The separator goes before the third button: run sits at x 4, step at x 27 and pause at x 58.
    for (int I = 0; I < 3; ++I) {
        if (I == 2) X += SeparatorWidth;
        L.Buttons[I] = {X, 2, ButtonWidth, ButtonHeight};
        X += ButtonWidth;
    }
    TDebugRect Panel{0, ToolBarHeight, ClientW, std::max(ClientH - ToolBarHeight, 0)};
    L.TabControl = Inset(Panel, PanelBorder);
    TFontInstance& Font = DebugFormFont();
    int TabX = L.TabControl.X + 2;
    for (int I = 0; I < 3; ++I) {
        // Tabs are laid edge to edge from two pixels inside the control, each one 12 pixels wider
        // than its caption.
        int W = MeasureText(Font, TabCaption(I)) + 12;
        L.Tabs[I] = {TabX, L.TabControl.Y + 2, W, TabHeight - 2};
        TabX += W;
    }
    L.TabBody = {L.TabControl.X, L.TabControl.Y + TabHeight, L.TabControl.W,
                 std::max(L.TabControl.H - TabHeight, 0)};
    TDebugRect Inner = Inset(L.TabBody, 4);
    L.Header = {Inner.X, Inner.Y, Inner.W, std::min(HeaderHeight, Inner.H)};
    L.List = {Inner.X, L.Header.Bottom(), Inner.W, std::max(Inner.H - L.Header.H, 0)};
    // The inset of 2 leaves room for the list's two-pixel sunken edge.
    L.Rows = Inset(L.List, 2);
    L.ItemHeight = std::max(MinItemHeight, DebugListFont().Height());
    // At least one row, even when Rows is shorter than an item; Rows.H = 100 with ItemHeight 16
    // gives 6.
    L.VisibleRows = std::max(L.Rows.H / L.ItemHeight, 1);
    // The product is taken in 64 bits so a huge ItemCount cannot overflow. Without a scroll bar,
    // ScrollBar keeps its empty default.
    if (int64_t(ItemCount) * L.ItemHeight > L.Rows.H && L.Rows.W > ScrollBarWidth) {
        L.Rows.W -= ScrollBarWidth;
        L.ScrollBar = {L.Rows.Right(), L.Rows.Y, ScrollBarWidth, L.Rows.H};
    }
    return L;
}

// For example, 10 items with 6 visible gives 4; any count of visible rows or fewer gives 0.
int MaxTopIndex(const TDebugLayout& Layout, int ItemCount) {
    return std::max(ItemCount - Layout.VisibleRows, 0);
}

TScrollParts ScrollBarParts(const TDebugLayout& Layout, int ItemCount, int TopIndex) {
    TScrollParts P;
    const TDebugRect& S = Layout.ScrollBar;
    if (S.Empty()) return P;
    // The arrows are square at 16 pixels, or half the bar each when it is shorter than 32.
    int Arrow = std::min(ScrollBarWidth, S.H / 2);
    P.Up = {S.X, S.Y, S.W, Arrow};
    P.Down = {S.X, S.Bottom() - Arrow, S.W, Arrow};
    P.Track = {S.X, P.Up.Bottom(), S.W, std::max(S.H - 2 * Arrow, 0)};
    // Count is floored at 1 to avoid dividing by zero with no items.
    int Count = std::max(ItemCount, 1);
    // The thumb is proportional to VisibleRows / Count. With Track.H = 68, 6 visible rows and 20
    // items, the thumb is 20 pixels high.
    int ThumbH = std::clamp(int(int64_t(P.Track.H) * Layout.VisibleRows / Count), 8, P.Track.H);
    int Max = MaxTopIndex(Layout, ItemCount);
    // TopIndex is clamped into range first. In the same example, Max is 14 and TopIndex 7 gives Y
    // = 48 * 7 / 14 = 24.
    int Y = Max > 0 ? int(int64_t(P.Track.H - ThumbH) * std::clamp(TopIndex, 0, Max) / Max) : 0;
    P.Thumb = {S.X, P.Track.Y + Y, S.W, ThumbH};
    return P;
}

void TDebugPainter::Fill(const TDebugRect& R, uint32_t Colour) {
    // An off-canvas R intersects to empty and the loop never runs.
    TDebugRect C = Intersect(R, {0, 0, Canvas_.Width, Canvas_.Height});
    for (int Y = C.Y; Y < C.Bottom(); ++Y)
        std::fill(Canvas_.Row(Y) + C.X, Canvas_.Row(Y) + C.Right(), Colour);
}

void TDebugPainter::Raised(const TDebugRect& R) {
    Edge(Canvas_, R, Light, DarkShadow, Face, Shadow);
}

void TDebugPainter::Sunken(const TDebugRect& R) {
    Edge(Canvas_, R, Shadow, Light, DarkShadow, Face);
}

// The view starts at the clip's top-left corner with the canvas's row stride, so coordinates are
// shifted by -C.X and -C.Y. Adding Ascent turns the cell's top into the position DrawTextGlyphs is
// given.
void TDebugPainter::Text(TFontInstance& Font, int X, int Top, std::string_view Sjis,
                         uint32_t Colour, const TDebugRect& Clip) {
    TDebugRect C = Intersect(Clip, {0, 0, Canvas_.Width, Canvas_.Height});
    if (C.Empty() || Sjis.empty()) return;
    // A view of the clip rectangle alone: the glyph drawer cuts to it.
    TPlaneView<uint32_t> View{Canvas_.Row(C.Y) + C.X, C.W, C.H, Canvas_.Width};
    DrawTextGlyphs(Font, Sjis, X - C.X, Top - C.Y + Font.Ascent(), &View, Colour, nullptr, 0);
}

void TDebugPainter::Image(int Index, int X, int Y, const TDebugRect& Clip) {
    TDebugRect C = Intersect(Clip, {0, 0, Canvas_.Width, Canvas_.Height});
    if (C.Empty()) return;
    // Fast path: the whole square lies inside the clip, so it is drawn directly.
    if (X >= C.X && Y >= C.Y && X + DebugImage::Size <= C.Right() &&
        Y + DebugImage::Size <= C.Bottom()) {
        DrawDebugImage(Canvas_, Index, X, Y);
        return;
    }
    // Cut: draw into a scratch square and copy the visible part.
    TPicture Scratch(DebugImage::Size, DebugImage::Size, 0xFF000000u);
    DrawDebugImage(Scratch, Index, 0, 0);
    // Only the visible part is copied. An image at X = 2 clipped at x 4 loses its columns 0 and 1.
    TDebugRect Seen = Intersect(C, {X, Y, DebugImage::Size, DebugImage::Size});
    for (int Row = Seen.Y; Row < Seen.Bottom(); ++Row)
        for (int Col = Seen.X; Col < Seen.Right(); ++Col)
            if (uint32_t P = Scratch.At(Col - X, Row - Y); P != 0xFF000000u)
                Canvas_.Row(Row)[Col] = P;
}

void PaintDebugChrome(TPicture& Canvas, const TDebugLayout& L, const TDebugChrome& Chrome) {
    TDebugPainter P(Canvas);
    TDebugRect Whole{0, 0, Canvas.Width, Canvas.Height};
    // The whole canvas is filled first. Every later step paints over it, back to front.
    P.Fill(Whole, Face);
    TFontInstance& Font = DebugFormFont();

    // Tool bar: an etched line on top, the three buttons, up or down.
    HLine(Canvas, 0, 0, Canvas.Width, Shadow);
    HLine(Canvas, 0, 1, Canvas.Width, Light);
    static constexpr int ButtonImages[3] = {DebugImage::Run, DebugImage::Step, DebugImage::Pause};
    for (int I = 0; I < 3; ++I) {
        const TDebugRect& B = L.Buttons[I];
        // A pressed button gets a lighter fill and reversed outer colours, and its image moves one
        // pixel right and down.
        int Shift = Chrome.Down[I] ? 1 : 0;
        if (Chrome.Down[I]) {
            P.Fill(Inset(B, 1), Pressed);
            Edge(Canvas, B, Shadow, Light, Face, Face);
        } else {
            Edge(Canvas, B, Light, Shadow, Face, Face);
        }
        // Centring in a 23 by 22 button puts the image 3 pixels in on both axes.
        P.Image(ButtonImages[I], B.X + (B.W - DebugImage::Size) / 2 + Shift,
                B.Y + (B.H - DebugImage::Size) / 2 + Shift, B);
    }

    // Tab control: the body with its raised edge, the tabs on it, the selected one
    // larger and joined to the body.
    P.Raised(L.TabBody);
    for (int I = 0; I < 3; ++I) {
        TDebugRect T = L.Tabs[I];
        bool Selected = I == Chrome.TabIndex;
        if (Selected) T = {T.X - 2, T.Y - 2, T.W + 4, T.H + 3};
        P.Fill({T.X + 1, T.Y + 1, T.W - 2, T.H - 1}, Face);
        HLine(Canvas, T.X + 2, T.Y, T.W - 4, Light);
        VLine(Canvas, T.X, T.Y + 2, T.H - 2, Light);
        // The corner pixel bridges the top line, which starts at X + 2, and the left line, which
        // starts at Y + 2.
        Canvas.Row(std::clamp(T.Y + 1, 0,
                              Canvas.Height - 1))[std::clamp(T.X + 1, 0, Canvas.Width - 1)] = Light;
        VLine(Canvas, T.Right() - 2, T.Y + 1, T.H - 1, Shadow);
        VLine(Canvas, T.Right() - 1, T.Y + 2, T.H - 2, DarkShadow);
        int TextTop = T.Y + (T.H - Font.Height()) / 2 + (Selected ? 0 : 1);
        // The selected rectangle grows two pixels left, so the + 2 keeps its caption at the same x
        // as when unselected.
        P.Text(Font, T.X + 6 + (Selected ? 2 : 0), TextTop, TabCaption(I), Text, T);
    }

    // Column header: one flat section, "プロパティ", and the rest of the bar empty.
    const TDebugRect& H = L.Header;
    P.Fill(H, Face);
    // HeaderWidth is clamped into the bar, so the section and its two-pixel divider never overrun
    // it.
    int SectionRight = H.X + std::clamp(Chrome.HeaderWidth, 0, std::max(H.W, 0));
    TDebugRect Section{H.X, H.Y, SectionRight - H.X, H.H};
    P.Text(Font, Section.X + 4, Section.Y + (Section.H - Font.Height()) / 2,
           NARVO_SJIS("プロパティ"), Text, Inset(Section, 1));
    VLine(Canvas, SectionRight - 2, H.Y + 2, H.H - 4, Shadow);
    VLine(Canvas, SectionRight - 1, H.Y + 2, H.H - 4, Light);

    // List: its sunken border, its background, its scroll bar.
    P.Sunken(L.List);
    // Rows is List inset by 2, so this fill keeps the sunken edge just painted.
    P.Fill(L.Rows, Window);
    if (!L.ScrollBar.Empty()) {
        TScrollParts S = ScrollBarParts(L, Chrome.ItemCount, Chrome.TopIndex);
        // The track is filled first; the arrows and thumb are painted raised on top of it.
        P.Fill(S.Track, 0xECEAE6);
        for (const TDebugRect* Part : {&S.Up, &S.Down, &S.Thumb}) {
            P.Fill(*Part, Face);
            P.Raised(*Part);
        }
        Arrow(Canvas, S.Up, true);
        Arrow(Canvas, S.Down, false);
    }
}

void PaintDebugHint(TPicture& Canvas, std::string_view SjisHint, int X, int Y) {
    TFontInstance& Font = DebugFormFont();
    // The box is 6 pixels wider and 4 taller than the text, which leaves room for a one-pixel
    // border and padding.
    int W = MeasureText(Font, SjisHint) + 6, H = Font.Height() + 4;
    X = std::clamp(X, 0, std::max(Canvas.Width - W, 0));
    // The box opens 20 pixels below the mouse and is then pushed back inside the canvas, or pinned
    // at 0 if it is larger. With a canvas width of 323, W = 100 and X = 300, X becomes 223.
    Y = std::clamp(Y + 20, 0, std::max(Canvas.Height - H, 0));
    TDebugPainter P(Canvas);
    TDebugRect Box{X, Y, W, H};
    // Filling the whole box and then its inside leaves a one-pixel border.
    P.Fill(Box, Text);
    P.Fill(Inset(Box, 1), HintBack);
    P.Text(Font, X + 3, Y + 2, SjisHint, Text, Inset(Box, 1));
}

} // namespace narvo
