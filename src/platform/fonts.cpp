/*
 * Turns Shift-JIS text into pixels. Characters become code points through a table built once from
 * the system's CP932 converter. A family name from a work is mapped to an installed family and
 * matched through fontconfig, and FreeType renders each glyph once into monochrome runs kept by a
 * sized instance. One TFontSystem holds the FreeType library and three caches: faces by font file,
 * face pointers by request, and instances by name, pixel size and style. Request entries point
 * into the face cache and instances reference faces, so instances must go before faces and faces
 * before the library. MeasureText and DrawTextGlyphs walk the text one character at a time and add
 * kerning between neighbouring glyphs.
 */
#include "platform/fonts.h"

#include "platform/encoding.h"
#include "system/icm_sub.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H
#include FT_SYNTHESIS_H

#include <iconv.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <unordered_map>

namespace narvo {

// [SECTION] Shift-JIS to Unicode -----------------------------------------------------

namespace {

// Code points of every Shift-JIS character, indexed by its one or two bytes (a single
// byte at index b, a pair at (lead << 8) | trail), built once from the system's CP932
// converter so that drawing text never calls iconv per character.
class TSjisTable {
public:
    // Every index starts as U+FFFD, so pairs the converter rejects, and single bytes from 0x80 to
    // 0xA0 and from 0xE0 up, decode to the replacement character.
    TSjisTable() : Map_(0x10000, 0xFFFD) {
        for (unsigned B = 0; B < 0x80; ++B) Map_[B] = uint16_t(B);
        // Single bytes 0xA1 to 0xDF are the half-width katakana from U+FF61 on: 0xA1 gives U+FF61
        // and 0xDF gives U+FF9F.
        for (unsigned B = 0xA1; B <= 0xDF; ++B) Map_[B] = uint16_t(0xFF61 + (B - 0xA1));
        iconv_t Cd = iconv_open("UTF-32LE", "CP932");
        // Without a converter only the single-byte entries are filled.
        if (Cd == reinterpret_cast<iconv_t>(-1)) return;
        for (unsigned Lead = 0x81; Lead <= 0xFC; ++Lead) {
            if (!IsSjisLeadByte(uint8_t(Lead))) continue;
            for (unsigned Trail = 0x40; Trail <= 0xFC; ++Trail) {
                char In[2] = {char(Lead), char(Trail)};
                uint32_t Out = 0;
                char* InPtr = In;
                char* OutPtr = reinterpret_cast<char*>(&Out);
                size_t InLeft = 2, OutLeft = 4;
                // Resets the converter's state so that a failed pair cannot affect the next one.
                iconv(Cd, nullptr, nullptr, nullptr, nullptr);
                // A pair is kept only when it converts to exactly one code point, with all four
                // output bytes used, that fits the 16-bit table.
                if (iconv(Cd, &InPtr, &InLeft, &OutPtr, &OutLeft) != size_t(-1) && OutLeft == 0 &&
                    Out < 0x10000)
                    Map_[(Lead << 8) | Trail] = uint16_t(Out);
            }
        }
        iconv_close(Cd);
    }
    uint32_t operator[](unsigned Index) const { return Map_[Index]; }

private:
    std::vector<uint16_t> Map_;
};

const TSjisTable& SjisTable() {
    // Built on first use; a function-local static is initialised once even when several threads
    // call this.
    static const TSjisTable Table;
    return Table;
}

} // namespace

uint32_t SjisCharToUnicode(std::string_view Text, size_t Pos, size_t Length) {
    unsigned B0 = uint8_t(Text[Pos]);
    // Length comes from the caller. A one-byte character indexes the table by the byte itself; a
    // two-byte one needs Pos + 1 inside Text, and bytes 0x82 0xA0 index 0x82A0.
    if (Length == 1) return B0 < 0x80 ? B0 : SjisTable()[B0];
    return SjisTable()[(B0 << 8) | uint8_t(Text[Pos + 1])];
}

// [SECTION] Faces ---------------------------------------------------------------------

class TFontFace {
public:
    TFontFace(FT_Face Face, bool RealBold, bool RealItalic)
        : Face_(Face), RealBold_(RealBold), RealItalic_(RealItalic) {}
    // The face is released here, once; a null face, as in the empty fallback, is skipped.
    ~TFontFace() {
        if (Face_) FT_Done_Face(Face_);
    }
    FT_Face Face() const { return Face_; }
    bool RealBold() const { return RealBold_; }
    bool RealItalic() const { return RealItalic_; }

private:
    FT_Face Face_;
    bool RealBold_, RealItalic_;
};

namespace {

// Windows faces that works name, and the installed faces that stand in for them.
struct TFaceAlias {
    const char* Windows;
    const char* Installed;
};
// Family names as works give them, compared after conversion to UTF-8, with the installed family
// used in their place; a name that is not listed is looked up as it is.
constexpr TFaceAlias FaceAliases[] = {
    {"ＭＳ ゴシック", "IPAGothic"},     {"MS Gothic", "IPAGothic"},
    {"ＭＳ Ｐゴシック", "IPAPGothic"},  {"MS PGothic", "IPAPGothic"},
    {"ＭＳ ＵＩ Gothic", "IPAPGothic"}, {"MS UI Gothic", "IPAPGothic"},
    {"ＭＳ 明朝", "IPAMincho"},         {"MS Mincho", "IPAMincho"},
    {"ＭＳ Ｐ明朝", "IPAPMincho"},      {"MS PMincho", "IPAPMincho"},
    {"メイリオ", "IPAPGothic"},         {"Meiryo", "IPAPGothic"},
};
constexpr const char* DefaultFamily = "IPAGothic";

struct TFontSystem {
    FT_Library Library = nullptr;
    bool FontconfigReady = false;
    // The key is the font file plus the face index, so requests that fontconfig answers with the
    // same face share one FT_Face.
    std::map<std::string, std::unique_ptr<TFontFace>> FacesByFile; // "path#index#b#i"
    // The key is the Shift-JIS name, "#", then '0' or '1' for bold and italic, e.g. "Name#10" for
    // bold upright. Null entries record failed lookups so that they are not repeated.
    std::map<std::string, TFontFace*> FacesByRequest;              // "name#b#i"
    // Held by unique_ptr, so instance references handed out stay valid until ClearFontCache.
    std::map<std::string, std::unique_ptr<TFontInstance>> Instances;

    TFontSystem() {
        FT_Init_FreeType(&Library);
        FontconfigReady = FcInit();
    }
    // Cleared explicitly, in this order: instances hold FreeType sizes of faces, and faces belong
    // to the library, so both go before the library does. FcFini runs only when FcInit succeeded.
    ~TFontSystem() {
        Instances.clear();
        FacesByFile.clear();
        if (Library) FT_Done_FreeType(Library);
        if (FontconfigReady) FcFini();
    }
};

// Created on the first call and destroyed at program exit.
TFontSystem& System() {
    static TFontSystem Instance;
    return Instance;
}

std::string InstalledFamily(std::string_view Utf8Name) {
    // An empty name means the default family.
    if (Utf8Name.empty()) return DefaultFamily;
    // An alias matches only exactly, byte for byte.
    for (const auto& A : FaceAliases)
        if (Utf8Name == A.Windows) return A.Installed;
    return std::string(Utf8Name);
}

struct TMatch {
    std::string File;
    int Index = 0;
    bool FamilyMatched = false;
    std::string Family; // UTF-8, the matched face's first family name
};

// The best installed face for a family through fontconfig; `FamilyMatched` tells whether
// it is that family or a fallback.
bool MatchFamily(const std::string& Family, bool Bold, bool Italic, TMatch& Out) {
    if (!System().FontconfigReady) return false;
    FcPattern* Pattern = FcPatternCreate();
    FcPatternAddString(Pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(Family.c_str()));
    // The default family is added as a second choice, so a family that is not installed falls back
    // toward it rather than toward any font.
    FcPatternAddString(Pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(DefaultFamily));
    // The "ja" language steers the match toward faces that cover Japanese.
    FcPatternAddString(Pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    FcPatternAddInteger(Pattern, FC_WEIGHT, Bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(Pattern, FC_SLANT, Italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // Configuration and default substitution must run before FcFontMatch, which expects a fully
    // filled-in pattern.
    FcConfigSubstitute(nullptr, Pattern, FcMatchPattern);
    FcDefaultSubstitute(Pattern);
    FcResult Result;
    FcPattern* Match = FcFontMatch(nullptr, Pattern, &Result);
    FcPatternDestroy(Pattern);
    if (!Match) return false;
    FcChar8* File = nullptr;
    // FcPatternGetString returns pointers into Match, so the strings are copied into Out before
    // Match is destroyed.
    bool Ok = FcPatternGetString(Match, FC_FILE, 0, &File) == FcResultMatch;
    if (Ok) {
        Out.File = reinterpret_cast<const char*>(File);
        // If the match carries no index, Out.Index keeps its 0.
        FcPatternGetInteger(Match, FC_INDEX, 0, &Out.Index);
        FcChar8* Name = nullptr;
        // FamilyMatched is set when any of the match's family names equals the request with ASCII
        // case ignored, not only the first name.
        for (int I = 0; FcPatternGetString(Match, FC_FAMILY, I, &Name) == FcResultMatch; ++I) {
            if (I == 0) Out.Family = reinterpret_cast<const char*>(Name);
            if (SameTextAscii(reinterpret_cast<const char*>(Name), Family))
                Out.FamilyMatched = true;
        }
    }
    FcPatternDestroy(Match);
    return Ok;
}

TFontFace* FindFace(const std::string& SjisName, bool Bold, bool Italic) {
    TFontSystem& S = System();
    // Cached under the name as given, before alias mapping, so two names that map to one family
    // are separate entries pointing at the same face.
    std::string Key = SjisName + '#' + char('0' + Bold) + char('0' + Italic);
    auto It = S.FacesByRequest.find(Key);
    if (It != S.FacesByRequest.end()) return It->second;

    TFontFace* Face = nullptr;
    TMatch Match;
    // With no FreeType library or no fontconfig match, Face stays null, and that null is cached
    // below.
    if (S.Library && MatchFamily(InstalledFamily(SjisToUtf8(SjisName)), Bold, Italic, Match)) {
        std::string FileKey = Match.File + '#' + std::to_string(Match.Index);
        auto F = S.FacesByFile.find(FileKey);
        if (F != S.FacesByFile.end()) {
            Face = F->second.get();
        } else {
            FT_Face Ft = nullptr;
            // If FT_New_Face fails, Face stays null and that result is cached too. Real bold and
            // italic come from the face's own style flags.
            if (FT_New_Face(S.Library, Match.File.c_str(), Match.Index, &Ft) == 0) {
                // Styles the face does not have itself are synthesised when glyphs are
                // rendered; fontconfig's own synthesis flags are not used.
                auto Owned = std::make_unique<TFontFace>(Ft, Ft->style_flags & FT_STYLE_FLAG_BOLD,
                                                         Ft->style_flags & FT_STYLE_FLAG_ITALIC);
                Face = Owned.get();
                S.FacesByFile.emplace(FileKey, std::move(Owned));
            }
        }
    }
    S.FacesByRequest.emplace(Key, Face);
    return Face;
}

} // namespace

// [SECTION] Sized instances and their glyphs --------------------------------------------

int PointsToPixels(int Points) {
    // Rounded like the platform's MulDiv(points, 96, 72).
    int64_t V = int64_t(Points) * 96;
    // Halves round away from zero. 11 points is 1056, and (1056 + 36) / 72 gives 15, against 14.67
    // exactly; -11 gives -15 because the division truncates toward zero.
    return int(V >= 0 ? (V + 36) / 72 : (V - 36) / 72);
}

// Styles the face already has are not synthesised again: Bold_ and Italic_ stay true only when the
// face lacks them.
TFontInstance::TFontInstance(TFontFace& Face, int PixelSize, bool Bold, bool Italic)
    : Face_(Face), PixelSize_(PixelSize), Bold_(Bold && !Face.RealBold()),
      Italic_(Italic && !Face.RealItalic()) {
    FT_Face F = Face.Face();
    FT_Size Size = nullptr;
    // Each instance has its own FT_Size on the shared face, so instances of different pixel sizes
    // coexist, and the size must be activated before each use, as LoadGlyph and Kerning do. If the
    // face is null or the size cannot be made, Size_ stays unset and every glyph loads empty.
    if (F && FT_New_Size(F, &Size) == 0) {
        Size_ = Size;
        FT_Activate_Size(Size);
        FT_Set_Pixel_Sizes(F, 0, FT_UInt(PixelSize));
        // Metrics are 26.6 fixed point, and the shift drops the fraction. Height is at least 1 so
        // that a line height never becomes 0.
        Ascent_ = int(Size->metrics.ascender >> 6);
        Height_ = std::max(1, int((Size->metrics.ascender - Size->metrics.descender) >> 6));
    }
    HasKerning_ = F && FT_HAS_KERNING(F);
}

TFontInstance::~TFontInstance() {
    if (Size_) FT_Done_Size(static_cast<FT_Size>(Size_));
}

const TGlyph& TFontInstance::LoadGlyph(uint32_t CodePoint) {
    // Code points above U+FFFF are found in Other_ by linear search. For lower ones this method
    // does not look in Pages_ and always adds a new slot.
    if (CodePoint >= 0x10000) {
        for (const auto& [Code, Slot] : Other_)
            if (Code == CodePoint) return Glyphs_[size_t(Slot)];
    }
    TGlyph G;
    FT_Face F = Face_.Face();
    if (Size_) {
        FT_Activate_Size(static_cast<FT_Size>(Size_));
        // A character the face lacks gets index 0, the face's missing-glyph.
        G.Index = FT_Get_Char_Index(F, CodePoint);
        // Monochrome rendering with the hinter's monochrome target: every pixel is on or
        // off, so the colour plane and the (binary) mask agree, and thin strokes survive
        // through the rasteriser's dropout control.
        if (FT_Load_Glyph(F, G.Index, FT_LOAD_TARGET_MONO | FT_LOAD_NO_BITMAP) == 0) {
            FT_GlyphSlot Slot = F->glyph;
            // Emboldening and slanting change the outline before the advance is read and before it
            // is rendered.
            if (Bold_) FT_GlyphSlot_Embolden(Slot);
            if (Italic_) FT_GlyphSlot_Oblique(Slot);
            // The 26.6 advance is rounded to the nearest pixel: 672 (10.5 px) gives (672 + 32) >>
            // 6 = 11.
            G.Advance = int32_t((Slot->advance.x + 32) >> 6);
            if (FT_Render_Glyph(Slot, FT_RENDER_MODE_MONO) == 0) {
                const FT_Bitmap& B = Slot->bitmap;
                G.Left = int16_t(Slot->bitmap_left);
                G.Top = int16_t(Slot->bitmap_top);
                G.Width = uint16_t(B.width);
                G.Rows = uint16_t(B.rows);
                G.FirstSpan = uint32_t(Spans_.size());
                for (unsigned Y = 0; Y < B.rows; ++Y) {
                    const uint8_t* Row = B.buffer + ptrdiff_t(Y) * B.pitch;
                    // A mono bitmap packs eight pixels per byte, with the leftmost in the top bit.
                    auto Bit = [Row](unsigned X) { return (Row[X >> 3] >> (7 - (X & 7))) & 1; };
                    // Each row is cut into runs of set pixels: a row 0110 1110 gives a span at x 1
                    // of length 2 and one at x 4 of length 3. All glyphs share the one Spans_
                    // array, and FirstSpan and SpanCount select this glyph's spans.
                    for (unsigned X = 0; X < B.width;) {
                        if (!Bit(X)) {
                            ++X;
                            continue;
                        }
                        unsigned Start = X;
                        while (X < B.width && Bit(X)) ++X;
                        Spans_.push_back({uint16_t(Y), uint16_t(Start), uint16_t(X - Start)});
                    }
                }
                G.SpanCount = uint32_t(Spans_.size()) - G.FirstSpan;
            }
        }
    }
    // The glyph is recorded even when loading or rendering failed, with zero size and advance, so
    // a failing code point is not tried again.
    int32_t Slot = int32_t(Glyphs_.size());
    Glyphs_.push_back(G);
    if (CodePoint < 0x10000) {
        // Pages of 256 slots are made on demand and start at -1 for "not loaded"; U+3042 lands in
        // page 0x30, slot 0x42.
        auto& P = Pages_[CodePoint >> 8];
        if (!P) {
            P = std::make_unique<Page>();
            P->fill(-1);
        }
        (*P)[CodePoint & 0xFF] = Slot;
    } else {
        Other_.emplace_back(CodePoint, Slot);
    }
    return Glyphs_.back();
}

int TFontInstance::Kerning(uint32_t Left, uint32_t Right) {
    // Index 0 means "no glyph", so the first character of a text, whose Previous is 0, gets no
    // kerning.
    if (!HasKerning_ || !Size_ || !Left || !Right) return 0;
    FT_Activate_Size(static_cast<FT_Size>(Size_));
    FT_Vector K{};
    if (FT_Get_Kerning(Face_.Face(), Left, Right, FT_KERNING_DEFAULT, &K) != 0) return 0;
    // The shift floors the 26.6 value to whole pixels.
    return int(K.x >> 6);
}

TFontInstance& FindFontInstance(const TFont& Font) {
    TFontSystem& S = System();
    // Sizes beyond what a window can show are clamped; nothing is drawn at size 0.
    int Pixels = std::clamp(PointsToPixels(Font.Size < 0 ? -Font.Size : Font.Size), 1, 1000);
    // Instances are keyed by pixel size, so point sizes that round to the same pixels share one
    // instance.
    std::string Key = Font.Name + '#' + std::to_string(Pixels) + '#' + char('0' + Font.Bold) +
                      char('0' + Font.Italic);
    auto It = S.Instances.find(Key);
    if (It != S.Instances.end()) return *It->second;
    TFontFace* Face = FindFace(Font.Name, Font.Bold, Font.Italic);
    // An empty name asks for the default family.
    if (!Face) Face = FindFace(std::string(), Font.Bold, Font.Italic);
    if (!Face) {
        // No face at all (no fonts installed): an instance without a size measures every
        // character as 0 wide and draws nothing, rather than failing the player.
        static FT_Face Null = nullptr;
        // Every such instance is backed by one shared face holding no FreeType face; its
        // destructor skips the null.
        static TFontFace Empty(Null, false, false);
        auto Owned = std::make_unique<TFontInstance>(Empty, Pixels, false, false);
        return *S.Instances.emplace(Key, std::move(Owned)).first->second;
    }
    auto Owned = std::make_unique<TFontInstance>(*Face, Pixels, Font.Bold, Font.Italic);
    return *S.Instances.emplace(Key, std::move(Owned)).first->second;
}

// Matches regular style and answers with the matched face's first family name, which may belong to
// the fallback; the answer is "" when fontconfig is unavailable.
std::string DrawingFamily(std::string_view SjisName) {
    TMatch Match;
    if (!MatchFamily(InstalledFamily(SjisToUtf8(SjisName)), false, false, Match)) return {};
    return Match.Family;
}

bool FontExists(std::string_view SjisName) {
    TMatch Match;
    // A fallback does not count: the answer is true only when the matched face carries the
    // requested, alias-mapped family name.
    return MatchFamily(InstalledFamily(SjisToUtf8(SjisName)), false, false, Match) &&
           Match.FamilyMatched;
}

void ClearFontCache() {
    // Only instances and their glyph caches are dropped; faces and the request cache stay. Any
    // TFontInstance reference obtained earlier is invalid after this call.
    System().Instances.clear();
}

// [SECTION] Measuring and drawing ------------------------------------------------------

int MeasureText(TFontInstance& Font, std::string_view Sjis) {
    // The width adds each glyph's full advance, including the last one, plus the kerning between
    // neighbouring glyphs; it is not the width of the drawn ink.
    int Width = 0;
    uint32_t Previous = 0;
    for (size_t Pos = 0; Pos < Sjis.size();) {
        size_t Len = SjisCharLength(Sjis, Pos);
        const TGlyph& G = Font.Glyph(SjisCharToUnicode(Sjis, Pos, Len));
        if (Font.HasKerning()) Width += Font.Kerning(Previous, G.Index);
        Width += G.Advance;
        Previous = G.Index;
        Pos += Len;
    }
    return Width;
}

void DrawTextGlyphs(TFontInstance& Font, std::string_view Sjis, int X, int BaselineY,
                    TPlaneView<uint32_t>* Colour, uint32_t ColourWord, TPlaneView<uint8_t>* Mask,
                    uint8_t MaskByte) {
    int Pen = X;
    uint32_t Previous = 0;
    for (size_t Pos = 0; Pos < Sjis.size();) {
        size_t Len = SjisCharLength(Sjis, Pos);
        const TGlyph& G = Font.Glyph(SjisCharToUnicode(Sjis, Pos, Len));
        // Kerning moves the pen before the glyph is placed, as in MeasureText, so the drawn width
        // matches the measured one.
        if (Font.HasKerning()) Pen += Font.Kerning(Previous, G.Index);
        Previous = G.Index;
        Pos += Len;
        // bitmap_top counts upward from the baseline, so Top is the plane row of the bitmap's
        // first line.
        int Left = Pen + G.Left, Top = BaselineY - G.Top;
        Pen += G.Advance;
        const TGlyphSpan* Spans = Font.Spans(G);
        auto Plot = [&](auto* Plane, auto Value) {
            if (!Plane) return;
            // When the glyph box lies wholly inside the plane, every span is filled with no
            // per-pixel checks.
            bool Inside = Left >= 0 && Top >= 0 && Left + int(G.Width) <= Plane->Width &&
                          Top + int(G.Rows) <= Plane->Height;
            // Pitch counts elements, not bytes, since it is added to a typed pointer.
            auto* Origin = Plane->Pixels + Top * Plane->Pitch + Left;
            for (uint32_t I = 0; I < G.SpanCount; ++I) {
                const TGlyphSpan& S = Spans[I];
                if (Inside) {
                    std::fill_n(Origin + S.Y * Plane->Pitch + S.X, S.Length, Value);
                    continue;
                }
                // When the box is partly outside, rows beyond the plane are skipped and each span
                // is cut to the columns. Left -3 with span X 1 and Length 5 gives X0 0 and X1 3,
                // filling three pixels.
                int Y = Top + S.Y;
                if (Y < 0 || Y >= Plane->Height) continue;
                int X0 = std::max(Left + S.X, 0),
                    X1 = std::min(Left + S.X + S.Length, Plane->Width);
                if (X0 < X1) std::fill_n(Plane->Pixels + Y * Plane->Pitch + X0, X1 - X0, Value);
            }
        };
        // Either plane may be null and is then skipped; the mask gets the same spans, so colour
        // and mask stay aligned.
        Plot(Colour, ColourWord);
        Plot(Mask, MaskByte);
    }
}

} // namespace narvo
