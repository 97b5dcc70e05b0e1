/*
 * Shows a modal message over the current frame, with a caption, an icon chosen by kind, wrapped
 * text and a row of buttons, and returns the index in Buttons of the one pressed. The text is
 * wrapped to what the window can hold, the box sized to the wrapped text and the buttons, and the
 * loop redraws only when focus moves or a window event comes. Escape and closing the window press
 * the last button; Enter and Space press the focused one, which starts at the first.
 */
#include "platform/sdl/sdl_message_box.h"

#include "platform/encoding.h"
#include "platform/sdl/sdl_box_draw.h"

#include <algorithm>

namespace narvo {

namespace {

constexpr int Margin = 12;
constexpr int IconSize = 24;
constexpr int ButtonGap = 10;

// A value outside the enumeration falls through to "OK".
const char* ButtonLabel(TDialogResult Result) {
    switch (Result) {
    case TDialogResult::Ok: return "OK";
    case TDialogResult::Abort: return "中止";
    case TDialogResult::Ignore: return "無視";
    case TDialogResult::Yes: return "はい";
    case TDialogResult::No: return "いいえ";
    case TDialogResult::Cancel: return "キャンセル";
    }
    return "OK";
}

// The number of bytes of the UTF-8 character that starts at `Pos`.
size_t Utf8Length(const std::string& Text, size_t Pos) {
    // "あ" at 0 is a lead byte and two continuation bytes, so 3; a character cut short ends at the
    // string's end.
    size_t Len = 1;
    while (Pos + Len < Text.size() && (static_cast<unsigned char>(Text[Pos + Len]) & 0xC0) == 0x80)
        ++Len;
    return Len;
}

struct TLayout {
    TBoxRect Box, Caption, Icon, Text;
    std::vector<TBoxRect> Buttons;
};

TLayout Place(const TPicture& Back, int LineHeight, int TextWidth, int Lines, bool WithIcon,
              const std::vector<std::string>& Labels, TFontInstance& Font) {
    TLayout L;
    // Buttons share one width, at least 80 or the widest label plus 24: a 90-pixel label makes
    // every button 114 wide.
    int ButtonW = 80;
    for (const std::string& Label : Labels)
        ButtonW = std::max(ButtonW, BoxTextWidth(Font, Label) + 24);
    int ButtonsW = int(Labels.size()) * ButtonW + int(Labels.size() - 1) * ButtonGap;
    int IconW = WithIcon ? IconSize + Margin : 0;
    // The box fits the text and icon or the button row, whichever is wider, plus margins, capped
    // at the frame width less 8.
    int W = std::max(TextWidth + IconW, ButtonsW) + 2 * Margin;
    W = std::min(W, Back.Width - 8);
    int TextH = std::max(Lines * LineHeight, WithIcon ? IconSize : 0);
    // 12-pixel lines and two text lines give 12+20+24+12+20+12 = 100, the icon's 24 also being the
    // text's height.
    int H = Margin + LineHeight + 8 + TextH + Margin + LineHeight + 8 + Margin;
    H = std::min(H, Back.Height - 8);
    L.Box = {(Back.Width - W) / 2, (Back.Height - H) / 2, W, H};
    int Y = L.Box.Y + Margin / 2;
    L.Caption = {L.Box.X + Margin, Y, W - 2 * Margin, LineHeight + 4};
    Y += LineHeight + 12;
    L.Icon = {L.Box.X + Margin, Y, IconSize, IconSize};
    L.Text = {L.Box.X + Margin + IconW, Y, W - 2 * Margin - IconW, TextH};
    // The button row sits on the bottom margin, right-aligned, in the order of Buttons.
    int ButtonY = L.Box.Y + H - Margin - (LineHeight + 8);
    int X = L.Box.X + W - Margin - ButtonsW;
    for (size_t I = 0; I < Labels.size(); ++I) {
        L.Buttons.push_back({X, ButtonY, ButtonW, LineHeight + 8});
        X += ButtonW + ButtonGap;
    }
    return L;
}

// A round sign for errors (a cross), questions ("?") and plain boxes ("i"); a triangle
// for warnings ("!"): the shapes readers know from their desktop's dialogs.
void DrawIcon(TPicture& Back, TFontInstance& Bold, TDialogKind Kind, TBoxRect R) {
    uint32_t Colour = Kind == TDialogKind::Error     ? 0x00CC3333
                      : Kind == TDialogKind::Warning ? 0x00E0A020
                                                     : 0x003366CC;
    const char* Mark = Kind == TDialogKind::Error      ? "×"
                       : Kind == TDialogKind::Warning  ? "!"
                       : Kind == TDialogKind::Question ? "?"
                                                       : "i";
    // The round sign fills each pixel whose squared distance from (C,C) is at most C*C.
    int C = R.W / 2;
    for (int Y = 0; Y < R.H; ++Y) {
        for (int X = 0; X < R.W; ++X) {
            // Row Y of the triangle fills where |X-C|*2 <= Y+1: three pixels at row 1 of a
            // 24-pixel icon, the full width at row 23.
            bool Inside = Kind == TDialogKind::Warning
                              ? Y >= 1 && std::abs(X - C) * 2 <= Y + 1
                              : (X - C) * (X - C) + (Y - C) * (Y - C) <= C * C;
            if (Inside && R.X + X >= 0 && R.X + X < Back.Width && R.Y + Y >= 0 &&
                R.Y + Y < Back.Height)
                Back.Row(R.Y + Y)[R.X + X] = Colour;
        }
    }
    TBoxRect MarkRect = R;
    // The warning mark is lowered 3 pixels into the triangle's wider lower part.
    if (Kind == TDialogKind::Warning) MarkRect.Y += 3;
    BoxText(Back, Bold, Mark, MarkRect, (R.W - BoxTextWidth(Bold, Mark)) / 2, 0x00FFFFFF);
}

} // namespace

std::vector<std::string> WrapBoxText(TFontInstance& Font, const std::string& Utf8, int Width) {
    std::vector<std::string> Lines;
    std::string Line;
    auto Flush = [&] {
        Lines.push_back(Line);
        Line.clear();
    };
    for (size_t Pos = 0; Pos < Utf8.size();) {
        if (Utf8[Pos] == '\r' || Utf8[Pos] == '\n') {
            // CR LF, a lone CR and a lone LF each end one line.
            if (Utf8[Pos] == '\r' && Pos + 1 < Utf8.size() && Utf8[Pos + 1] == '\n') ++Pos;
            ++Pos;
            Flush();
            continue;
        }
        size_t Len = Utf8Length(Utf8, Pos);
        std::string Character = Utf8.substr(Pos, Len);
        // A character that would pass Width starts a new line unless the line is empty, so a
        // character wider than Width still gets a line of its own.
        if (!Line.empty() && BoxTextWidth(Font, Line + Character) > Width) Flush();
        Line += Character;
        Pos += Len;
    }
    // A trailing break adds no empty line, while an empty text still gives one: "a\n" gives ["a"],
    // "" gives [""].
    if (!Line.empty() || Lines.empty()) Flush();
    return Lines;
}

size_t RunSdlMessageBox(const TSdlInputBoxHost& Host, TDialogKind Kind,
                        const std::vector<TDialogResult>& Buttons, std::string_view SjisText,
                        std::string_view SjisCaption) {
    TPicture& Back = *Host.Back;
    const TPicture Saved = Back;
    TFontInstance& Font = FindFontInstance(TFont{"", 10, 0, false, false});
    TFontInstance& Bold = FindFontInstance(TFont{"", 10, 0, true, false});
    const int LineHeight = Font.Height();
    const bool WithIcon = true;
    // Wrap to what the window can hold beside the icon, then size the box to the text.
    const int MaxTextWidth = std::max(Back.Width - 8 - 3 * Margin - IconSize, 40);
    std::vector<std::string> Lines = WrapBoxText(Font, SjisToUtf8(SjisText), MaxTextWidth);
    int TextWidth = 0;
    for (const std::string& Line : Lines) TextWidth = std::max(TextWidth, BoxTextWidth(Font, Line));
    std::vector<std::string> Labels;
    for (TDialogResult Result : Buttons) Labels.emplace_back(ButtonLabel(Result));
    const TLayout L = Place(Back, LineHeight, TextWidth, int(Lines.size()), WithIcon, Labels, Font);
    const std::string Caption = SjisToUtf8(SjisCaption);
    // The last button answers Escape and closing: No of Yes/No, OK when it stands alone.
    const size_t Escape = Buttons.empty() ? 0 : Buttons.size() - 1;

    auto Draw = [&](size_t Focus) {
        Back = Saved;
        BoxFill(Back, L.Box, BoxFaceColour);
        BoxFrame(Back, L.Box, BoxBorderColour);
        BoxText(Back, Bold, Caption, L.Caption, 0, BoxCaptionColour);
        DrawIcon(Back, Bold, Kind, L.Icon);
        for (size_t I = 0; I < Lines.size(); ++I) {
            TBoxRect Row{L.Text.X, L.Text.Y + int(I) * LineHeight, L.Text.W, LineHeight};
            // Lines reaching within 4 pixels of the buttons are left out, which happens when the
            // box's height was capped to the frame.
            if (Row.Y + Row.H > L.Buttons.front().Y - 4) break;
            BoxText(Back, Font, Lines[I], Row, 0, BoxTextColour);
        }
        for (size_t I = 0; I < L.Buttons.size(); ++I)
            BoxButton(Back, Font, L.Buttons[I], Labels[I], I == Focus);
        Host.Present();
    };

    size_t Focus = 0;
    std::optional<size_t> Pressed;
    bool Dirty = true;
    while (!Pressed) {
        if (Dirty) {
            Draw(Focus);
            Dirty = false;
        }
        SDL_Event Event = WaitBoxEvent(Host);
        switch (Event.type) {
        case SDL_KEYDOWN:
            switch (Event.key.keysym.sym) {
            case SDLK_RETURN:
            case SDLK_KP_ENTER:
            case SDLK_SPACE: Pressed = Focus; break;
            case SDLK_ESCAPE: Pressed = Escape; break;
            case SDLK_TAB:
            case SDLK_RIGHT:
                // Focus wraps around: with two buttons, Left from 0 gives (0+2-1)%2 = 1.
                Focus = (Focus + 1) % Buttons.size();
                Dirty = true;
                break;
            case SDLK_LEFT:
                Focus = (Focus + Buttons.size() - 1) % Buttons.size();
                Dirty = true;
                break;
            default: break;
            }
            break;
        case SDL_MOUSEBUTTONUP: {
            if (Event.button.button != SDL_BUTTON_LEFT) break;
            TFramePoint P = BoxClickPoint(Host, Event.button);
            // Clicks outside the frame or between buttons press nothing.
            for (size_t I = 0; P.Inside && I < L.Buttons.size(); ++I)
                if (L.Buttons[I].Contains(P.X, P.Y)) Pressed = I;
            break;
        }
        case SDL_QUIT:
            // Closing the window answers as Escape would; the loop then sees the close.
            SDL_PushEvent(&Event);
            Pressed = Escape;
            break;
        case SDL_WINDOWEVENT: Dirty = true; break;
        default: break;
        }
    }
    // Presenting the saved frame takes the box off the window.
    Back = Saved;
    Host.Present();
    return *Pressed;
}

} // namespace narvo
