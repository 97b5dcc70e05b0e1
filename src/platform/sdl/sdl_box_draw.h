// Drawing for the modal boxes the real window shows over its frame (the message box and
// the input box): filled and framed rectangles, text in the player's own fonts, and
// buttons. The boxes draw themselves so that Japanese texts show in the fonts the player
// renders works with, whatever fonts the desktop's own dialogs have.
#pragma once

#include "platform/fonts.h"
#include "platform/platform_types.h"

#include <string>

namespace narvo {

constexpr uint32_t BoxFaceColour = 0x00F0F0F0;
constexpr uint32_t BoxBorderColour = 0x00404040;
constexpr uint32_t BoxCaptionColour = 0x00335599;
constexpr uint32_t BoxFieldColour = 0x00FFFFFF;
constexpr uint32_t BoxTextColour = 0x00000000;
constexpr uint32_t BoxButtonColour = 0x00E0E0E0;
constexpr uint32_t BoxFocusColour = 0x00335599;

struct TBoxRect {
    int X = 0, Y = 0, W = 0, H = 0;
    bool Contains(int PX, int PY) const { return PX >= X && PX < X + W && PY >= Y && PY < Y + H; }
};

void BoxFill(TPicture& Back, TBoxRect R, uint32_t Colour);
void BoxFrame(TPicture& Back, TBoxRect R, uint32_t Colour);
// Draws UTF-8 text clipped to `Clip`, its pen at `X` (relative to the clip's left edge),
// centred vertically in the clip.
void BoxText(TPicture& Back, TFontInstance& Font, const std::string& Utf8, TBoxRect Clip, int X,
             uint32_t Colour);
int BoxTextWidth(TFontInstance& Font, const std::string& Utf8);
// A button with its label centred; `Focused` draws the frame of the button Enter presses.
void BoxButton(TPicture& Back, TFontInstance& Font, TBoxRect R, const std::string& Label,
               bool Focused = false);

} // namespace narvo
