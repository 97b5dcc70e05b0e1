/*
 * Builds an item's picture, either as a copy of a loaded image whose size turns the item's
 * rectangle into one grid cell, or as a two-row strip drawn from the item's text. It also reports
 * the cell size that drawing and hit testing use. `BuildPicture` drops the old picture first, so
 * calling it again replaces the picture.
 */
#include "graphics/dyna_lst.h"

#include "platform/encoding.h"

#include <algorithm>

namespace narvo {

TDLProperty::TDLProperty() {
    Text.FontName = NARVO_SJIS("ＭＳ ゴシック");
}

bool TDynamicLayerList::BuildPicture(const TLasGraphic* Loaded) {
    Picture.reset();
    TDLProperty_Image& Image = Property.Image;
    if (!Image.FileName.empty()) {
        // The surface is created before `Loaded` is checked, so an image item whose load failed
        // still holds a default-constructed picture and returns false.
        Picture = std::make_unique<TLasGraphic>();
        if (!Loaded) return false;
        Picture->Assign(*Loaded);
        // Counts below 1 are raised to 1 before dividing. For example, a 300x80 picture with
        // AnimeCount 3 and DivideCount 2 gives a 100x40 rectangle; any remainder is dropped.
        Image.AnimeCount = std::max(Image.AnimeCount, 1);
        Image.DivideCount = std::max(Image.DivideCount, 1);
        Property.Width = Picture->Width() / Image.AnimeCount;
        Property.Height = Picture->Height() / Image.DivideCount;
        return true;
    }
    if (!Property.Text.Text.empty()) {
        BuildTextStrip();
        return true;
    }
    // With neither image nor text, `Picture` stays null and the counts become 1, so animation sees
    // a single frame.
    Image.AnimeCount = 1;
    Image.DivideCount = 1;
    return true;
}

bool TDynamicLayerList::LoadAndBuildPicture(const TDLPictureLoader& Load) {
    if (Property.Image.FileName.empty()) return BuildPicture(nullptr);
    TLasGraphic Loaded;
    bool Ok = Load && Load(Property.Image.FileName, Loaded);
    return BuildPicture(Ok ? &Loaded : nullptr);
}

// The text laid out at the item's width, twice: over a clear row (idle) and over a row
// of half-transparent blue (active). The glyphs are opaque in both.
void TDynamicLayerList::BuildTextStrip() {
    const TDLProperty_Text& T = Property.Text;
    // The text wraps at the rectangle width the item already has, and its laid-out height sets the
    // height of each row.
    int W = Property.Width;

    TLasGraphic TextSurface;
    TextSurface.Font.Size = T.FontSize;
    TextSurface.Font.Colour = T.FontColor;
    TextSurface.Font.Name = T.FontName;
    TextSurface.Font.Bold = T.FontStyle.Bold;
    TextSurface.Font.Italic = T.FontStyle.Italic;
    TextSurface.Text = T.Text;
    TextSurface.LayoutTextFit(W, 0);
    int H = TextSurface.Height();

    Picture = std::make_unique<TLasGraphic>();
    TLasGraphic& Strip = *Picture;
    Strip.SetSize(W, 2 * H);
    Strip.ClearTransparent();
    Strip.FillRect(0, H, W, H, 0xFF0000);
    // The text is drawn after the translucency step, which is why the glyphs stay opaque in both
    // rows.
    Strip.MakeHalfTranslucent();
    TextSurface.DrawTo(Strip, 0, 0, W, H, 0, 0);
    TextSurface.DrawTo(Strip, 0, H, W, H, 0, 0);

    Property.Width = W;
    Property.Height = H;
    TDLProperty_Image& Image = Property.Image;
    Image.AnimeCount = 1;
    // Row 0 serves the disabled and idle statuses, and row 1 serves the active one. With a single
    // frame, `AnimateItems` never changes the strip.
    Image.DivideCount = 2;
    Image.IndexDisable = 0;
    Image.IndexEnable = 0;
    Image.IndexActive = 1;
    Image.IndexClick = 1;
}

int TDynamicLayerList::CellWidth() const {
    if (!Picture) return 0;
    // The floor of 1 keeps counts restored from a save from dividing by zero.
    return Picture->Width() / std::max(Property.Image.AnimeCount, 1);
}

int TDynamicLayerList::CellHeight() const {
    if (!Picture) return 0;
    return Picture->Height() / std::max(Property.Image.DivideCount, 1);
}

} // namespace narvo
