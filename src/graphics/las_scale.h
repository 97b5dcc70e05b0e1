// Shrinking a picture by area averaging: every destination pixel is the mean of the
// source area it covers, fractions of pixels at its edges weighted by how much of them
// it covers. Unlike point sampling, thin lines and text do not vanish or flicker
// between pixels; save-file thumbnails are made this way.
#pragma once

#include "platform/platform_types.h"

namespace narvo {

// `Dest` keeps its size and receives `Source` scaled to it (any two sizes; the same size
// copies). Nothing is drawn when either picture is empty.
void AreaAverageScale(const TPicture& Source, TPicture& Dest);

} // namespace narvo
