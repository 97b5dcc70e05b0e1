/*
 * Primitives the modal boxes draw with, all clipped to the picture: fills clamp their rectangle,
 * frames are four one-pixel fills, and text is converted to Shift-JIS and drawn through the font
 * renderer into a view of the clip.
 */
#include "platform/sdl/sdl_box_draw.h"

#include "platform/encoding.h"

#include <algorithm>

namespace narvo {

void BoxFill(TPicture& Back, TBoxRect R, uint32_t Colour) {
    // Clamps the rectangle to the picture's edges, so X=-4 with W=10 fills only columns 0 to 5.
    int X0 = std::max(R.X, 0), X1 = std::min(R.X + R.W, Back.Width);
    int Y0 = std::max(R.Y, 0), Y1 = std::min(R.Y + R.H, Back.Height);
    for (int Y = Y0; Y < Y1; ++Y) std::fill(Back.Row(Y) + X0, Back.Row(Y) + X1, Colour);
}

void BoxFrame(TPicture& Back, TBoxRect R, uint32_t Colour) {
    BoxFill(Back, {R.X, R.Y, R.W, 1}, Colour);
    BoxFill(Back, {R.X, R.Y + R.H - 1, R.W, 1}, Colour);
    BoxFill(Back, {R.X, R.Y, 1, R.H}, Colour);
    BoxFill(Back, {R.X + R.W - 1, R.Y, 1, R.H}, Colour);
}

void BoxText(TPicture& Back, TFontInstance& Font, const std::string& Utf8, TBoxRect Clip, int X,
             uint32_t Colour) {
    // A clip starting left of the picture is cut at 0 and the pen moved by the same amount, so the
    // text keeps its place: Clip.X=-5 with X=0 gives a pen at -5 in a clip at 0.
    if (Clip.X < 0) {
        X += Clip.X;
        Clip.W += Clip.X;
        Clip.X = 0;
    }
    if (Clip.Y < 0) {
        Clip.H += Clip.Y;
        Clip.Y = 0;
    }
    Clip.W = std::min(Clip.W, Back.Width - Clip.X);
    Clip.H = std::min(Clip.H, Back.Height - Clip.Y);
    if (Clip.W <= 0 || Clip.H <= 0) return;
    TPlaneView<uint32_t> View{Back.Row(Clip.Y) + Clip.X, Clip.W, Clip.H, Back.Width};
    // A 20-pixel clip and a 12-pixel font of ascent 10 give a baseline of (20-12)/2+10 = 14.
    int Baseline = (Clip.H - Font.Height()) / 2 + Font.Ascent();
    DrawTextGlyphs(Font, Utf8ToSjis(Utf8), X, Baseline, &View, Colour, nullptr, 0);
}

int BoxTextWidth(TFontInstance& Font, const std::string& Utf8) {
    return MeasureText(Font, Utf8ToSjis(Utf8));
}

void BoxButton(TPicture& Back, TFontInstance& Font, TBoxRect R, const std::string& Label,
               bool Focused) {
    BoxFill(Back, R, BoxButtonColour);
    BoxFrame(Back, R, Focused ? BoxFocusColour : BoxBorderColour);
    if (Focused) BoxFrame(Back, {R.X + 1, R.Y + 1, R.W - 2, R.H - 2}, BoxFocusColour);
    // The pen starts at half the space left beside the label; a label wider than the button starts
    // before its edge and is clipped.
    BoxText(Back, Font, Label, R, (R.W - BoxTextWidth(Font, Label)) / 2, BoxTextColour);
}

} // namespace narvo
