/*
 * Runs a modal text entry over the current frame: it keeps a copy of the frame, lays the box out
 * from the font height, then loops, redrawing on demand and handling text, editing, key and mouse
 * events until the text is accepted or cancelled. Text is edited as UTF-8 and converted from and
 * to Shift-JIS at the edges, the length limit counted in Shift-JIS bytes. On leaving, text input
 * stops and the saved frame is shown again.
 */
#include "platform/sdl/sdl_input_box.h"

#include "platform/encoding.h"
#include "platform/fonts.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_box_draw.h"
#include "system/icm_sub.h"

#include <algorithm>

namespace narvo {

namespace {

constexpr uint32_t CompositionColour = 0x00335599;
constexpr uint32_t SelectionColour = 0x00B8D4F0;

struct TLayout {
    TBoxRect Box, Caption, Prompt, Field, Ok, Cancel;
};

// A 640x480 frame with 12-pixel lines gives a 420x100 box at (110,190), an inner width of 396 and
// buttons 110 wide, Cancel at the right and OK 10 pixels to its left.
TLayout Place(const TPicture& Back, int LineHeight) {
    TLayout L;
    int W = std::min(Back.Width - 16, 420);
    int H = LineHeight * 5 + 40;
    L.Box = {(Back.Width - W) / 2, (Back.Height - H) / 2, W, H};
    int Inner = W - 24;
    int Y = L.Box.Y + 6;
    L.Caption = {L.Box.X + 12, Y, Inner, LineHeight + 4};
    Y += LineHeight + 10;
    L.Prompt = {L.Box.X + 12, Y, Inner, LineHeight + 4};
    Y += LineHeight + 6;
    L.Field = {L.Box.X + 12, Y, Inner, LineHeight + 8};
    Y += LineHeight + 16;
    int ButtonW = std::min(110, Inner / 2 - 8);
    L.Cancel = {L.Box.X + W - 12 - ButtonW, Y, ButtonW, LineHeight + 8};
    L.Ok = {L.Cancel.X - 10 - ButtonW, Y, ButtonW, LineHeight + 8};
    return L;
}

void Draw(const TPicture& Saved, TPicture& Back, TFontInstance& Font, TFontInstance& Bold,
          const TLayout& L, const std::string& Caption, const std::string& Prompt,
          const std::string& Entered, const std::string& Composing, bool Selected) {
    // Each redraw starts from the saved frame, so nothing of the box's previous state stays.
    Back = Saved;
    BoxFill(Back, L.Box, BoxFaceColour);
    BoxFrame(Back, L.Box, BoxBorderColour);
    BoxText(Back, Bold, Caption, L.Caption, 0, BoxCaptionColour);
    BoxText(Back, Font, Prompt, L.Prompt, 0, BoxTextColour);
    BoxFill(Back, L.Field, BoxFieldColour);
    BoxFrame(Back, L.Field, BoxBorderColour);
    // Keep the caret in view: a long text scrolls to the left.
    TBoxRect Inside{L.Field.X + 4, L.Field.Y + 1, L.Field.W - 8, L.Field.H - 2};
    int EnteredWidth = BoxTextWidth(Font, Entered);
    int CaretX = EnteredWidth + BoxTextWidth(Font, Composing);
    // Shift stays zero until the caret would pass the field's right edge less two pixels: a field
    // 388 wide and a caret at 400 give Shift -14, moving all text 14 pixels left.
    int Shift = std::min(0, Inside.W - 2 - CaretX);
    if (Selected)
        BoxFill(Back, {Inside.X, Inside.Y + 2, std::min(EnteredWidth, Inside.W), Inside.H - 4},
                SelectionColour);
    BoxText(Back, Font, Entered, Inside, Shift, BoxTextColour);
    if (!Composing.empty()) {
        BoxText(Back, Font, Composing, Inside, Shift + EnteredWidth, CompositionColour);
        // The composition is underlined one pixel high, three pixels above the field's bottom.
        BoxFill(Back,
                {Inside.X + Shift + EnteredWidth, Inside.Y + Inside.H - 3,
                 BoxTextWidth(Font, Composing), 1},
                CompositionColour);
    }
    // The caret is a one-pixel bar after the committed text and the composition.
    BoxFill(Back, {Inside.X + Shift + CaretX, Inside.Y + 2, 1, Inside.H - 4}, BoxTextColour);
    BoxButton(Back, Font, L.Ok, "OK");
    BoxButton(Back, Font, L.Cancel, "キャンセル");
}

void DropLastCharacter(std::string& Utf8) {
    if (Utf8.empty()) return;
    size_t Cut = Utf8.size() - 1;
    while (Cut > 0 && (static_cast<unsigned char>(Utf8[Cut]) & 0xC0) == 0x80) --Cut;
    Utf8.erase(Cut);
}

// Appends the typed characters (UTF-8) one by one while the text stays within what the box
// holds, counted in Shift-JIS as the player stores it; the rest is refused whole.
void AppendWithinLimit(std::string& Entered, std::string_view Typed) {
    // Measured once, then kept up to date with each accepted character's Shift-JIS bytes.
    size_t Used = Utf8ToSjis(Entered).size();
    size_t Pos = 0;
    while (Pos < Typed.size()) {
        size_t Len = 1;
        while (Pos + Len < Typed.size() &&
               (static_cast<unsigned char>(Typed[Pos + Len]) & 0xC0) == 0x80)
            ++Len;
        std::string_view Character = Typed.substr(Pos, Len);
        size_t Bytes = Utf8ToSjis(Character).size();
        // Stops at the first character that does not fit: with one byte left, a two-byte kana is
        // refused, and so is everything typed after it, even a one-byte letter.
        if (Used + Bytes > IDialogs::InputMaxBytes) return;
        Entered += Character;
        Used += Bytes;
        Pos += Len;
    }
}

} // namespace

SDL_Event WaitBoxEvent(const TSdlInputBoxHost& Host) {
    SDL_Event Event;
    // Waits in 20 ms slices so WhileWaiting keeps timers ticking while the box holds the loop.
    while (!SDL_WaitEventTimeout(&Event, 20))
        if (Host.WhileWaiting) Host.WhileWaiting();
    return Event;
}

TFramePoint BoxClickPoint(const TSdlInputBoxHost& Host, const SDL_MouseButtonEvent& Button) {
    // Without a mapping, window coordinates count as frame pixels and as inside.
    return Host.MapPoint ? Host.MapPoint(Button.x, Button.y)
                         : TFramePoint{Button.x, Button.y, true};
}

std::optional<std::string> RunSdlInputBox(const TSdlInputBoxHost& Host,
                                          std::string_view SjisCaption, std::string_view SjisPrompt,
                                          std::string_view SjisProposed) {
    TPicture& Back = *Host.Back;
    // The frame under the box, drawn over on each redraw and shown again when the box closes.
    const TPicture Saved = Back;
    TFontInstance& Font = FindFontInstance(TFont{"", 10, 0, false, false});
    TFontInstance& Bold = FindFontInstance(TFont{"", 10, 0, true, false});
    const TLayout L = Place(Back, Font.Height());
    const std::string Caption = SjisToUtf8(SjisCaption);
    const std::string Prompt = SjisToUtf8(SjisPrompt);
    // The proposal is cut to the limit in Shift-JIS before conversion, so editing starts within
    // what AppendWithinLimit allows.
    std::string Entered = SjisToUtf8(SjisTruncate(SjisProposed, IDialogs::InputMaxBytes));
    std::string Composing;
    // The proposed text starts selected, as in the desktop's input boxes: typing replaces
    // it, while an arrow key, Home, End or a click in the field keeps it for editing.
    bool Selected = !Entered.empty();
    // Clears a selected proposal on the first edit; afterwards it only keeps the flag down.
    auto TypeOver = [&] {
        if (Selected) Entered.clear();
        Selected = false;
    };

    SDL_Rect Field{L.Field.X, L.Field.Y, L.Field.W, L.Field.H};
    // Tells the IME where the field is, so its candidate list can appear near it.
    SDL_SetTextInputRect(&Field);
    // Compositions and committed texts longer than SDL's 32-byte event buffers arrive
    // whole instead of cut (a sentence of kana is longer than that).
    SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
    SDL_StartTextInput();
    std::optional<std::string> Result;
    bool Done = false, Dirty = true;
    while (!Done) {
        if (Dirty) {
            Draw(Saved, Back, Font, Bold, L, Caption, Prompt, Entered, Composing, Selected);
            Host.Present();
            Dirty = false;
        }
        SDL_Event Event = WaitBoxEvent(Host);
        switch (Event.type) {
        case SDL_TEXTINPUT:
            // Committed text replaces a selection, is appended within the limit, and ends the
            // composition.
            TypeOver();
            AppendWithinLimit(Entered, Event.text.text);
            Composing.clear();
            Dirty = true;
            break;
        case SDL_TEXTEDITING:
            // An empty composition leaves the selection as it was; only real typing replaces it.
            if (Event.edit.text[0] != '\0') TypeOver();
            Composing = Event.edit.text;
            Dirty = true;
            break;
        case SDL_TEXTEDITING_EXT:
            if (Event.editExt.text && Event.editExt.text[0] != '\0') TypeOver();
            Composing = Event.editExt.text;
            // SDL allocates the extended text; it is copied into Composing before being freed.
            SDL_free(Event.editExt.text);
            Dirty = true;
            break;
        case SDL_KEYDOWN:
            switch (Event.key.keysym.sym) {
            case SDLK_RETURN:
            case SDLK_KP_ENTER:
                // While a composition is open, Enter, Escape, Backspace and Delete are ignored
                // here.
                if (Composing.empty()) {
                    Result = Utf8ToSjis(Entered);
                    Done = true;
                }
                break;
            case SDLK_ESCAPE:
                if (Composing.empty()) Done = true;
                break;
            case SDLK_BACKSPACE:
            case SDLK_DELETE:
                if (Composing.empty()) {
                    // With the proposal selected both keys clear it; otherwise Backspace removes
                    // one character and Delete removes nothing.
                    if (Selected)
                        TypeOver();
                    else if (Event.key.keysym.sym == SDLK_BACKSPACE)
                        DropLastCharacter(Entered);
                    Dirty = true;
                }
                break;
            case SDLK_LEFT:
            case SDLK_RIGHT:
            case SDLK_HOME:
            case SDLK_END:
                // There is no caret movement in the text; these keys only end the selection,
                // redrawing if there was one.
                Dirty = Selected;
                Selected = false;
                break;
            default: break;
            }
            break;
        case SDL_MOUSEBUTTONUP: {
            if (Event.button.button != SDL_BUTTON_LEFT) break;
            TFramePoint P = BoxClickPoint(Host, Event.button);
            // A click in the field ends the selection; clicks elsewhere or outside the frame do
            // nothing.
            if (P.Inside && L.Field.Contains(P.X, P.Y)) {
                Dirty = Selected;
                Selected = false;
            } else if (P.Inside && L.Ok.Contains(P.X, P.Y)) {
                Result = Utf8ToSjis(Entered);
                Done = true;
            } else if (P.Inside && L.Cancel.Contains(P.X, P.Y)) {
                Done = true;
            }
            break;
        }
        case SDL_QUIT:
            // Closing the window cancels the box; the loop then sees the close.
            SDL_PushEvent(&Event);
            Done = true;
            break;
        case SDL_WINDOWEVENT: Dirty = true; break;
        default: break;
        }
    }
    SDL_StopTextInput();
    SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "0");
    // Presenting the saved frame takes the box off the window.
    Back = Saved;
    Host.Present();
    return Result;
}

} // namespace narvo
