// The modal message box of the real window, drawn over the current frame with the
// player's fonts: a caption, an icon for errors, warnings and questions, the text
// wrapped to the box, and the buttons of the set. Enter presses the focused button (the
// first at the start), Escape or closing the window the last; Tab and the arrow keys move
// the focus; a click presses the button under it.
#pragma once

#include "platform/fonts.h"
#include "platform/sdl/sdl_input_box.h"

#include <string_view>
#include <vector>

namespace narvo {

// The index in `Buttons` of the button pressed.
size_t RunSdlMessageBox(const TSdlInputBoxHost& Host, TDialogKind Kind,
                        const std::vector<TDialogResult>& Buttons, std::string_view SjisText,
                        std::string_view SjisCaption);

// Lines of `Utf8` (broken at its line breaks) wrapped to `Width` pixels of `Font`, at
// character boundaries. Exposed for tests.
std::vector<std::string> WrapBoxText(TFontInstance& Font, const std::string& Utf8, int Width);

} // namespace narvo
