// The screen's part of a save file: window 0's layers ("layer.info"), its dynamic items
// ("dynamiclayer.info") and, in the older drawing of the background, the base layer's
// picture ("_background.bmp"). `ReadScreenSaveInfo` takes them out of a save and checks
// them; the screen control's `ApplyInfo` then puts them on screen, so that a damaged save
// is refused before anything there changes.
#pragma once

#include "platform/bitmap.h"
#include "system/icm_sub.h"
#include "system/result.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace narvo {

struct PkgReader;

// Save entries of the screen.
inline constexpr const char* LayerInfoEntry = "layer.info";
inline constexpr const char* DynamicLayerInfoEntry = "dynamiclayer.info";
inline constexpr const char* BackgroundEntry = "_background.bmp";
// The line that ends each record of the two text entries.
inline constexpr const char* LayerBorder = "@LayerBorder";
// More dynamic items than this in one save is damage, not a screen.
constexpr size_t MaxSavedDynamicItems = 4096;

struct TScreenSaveInfo {
    TStringList Layers;
    // Empty when the save has no such entry: a screen without dynamic items.
    TStringList DynamicLayers;
    // Read only with the with-background flag.
    std::optional<TBitmap> Background;
};

// The screen's entries of a save, checked: "layer.info" must be there; "dynamiclayer.info"
// may be missing (a save made with no dynamic items on screen); with `WithBackground`,
// "_background.bmp" must be there and decode. Every record's values must be such that
// the item can be rebuilt without making a picture larger than the screen allows.
TResult ReadScreenSaveInfo(PkgReader& Reader, bool WithBackground, TScreenSaveInfo& Info);

// The records of a save entry's lines: each run of lines up to a "@LayerBorder" line; a
// last run without one counts as a record when it has lines.
std::vector<TStringList> SplitSaveRecords(const TStringList& Lines);

} // namespace narvo
