// Reading the entries of a save file as data that may be damaged: an entry is taken only
// whole, no larger than a written-down limit, and with its stored bytes matching the
// checksum written with them (the container's reader checks the records' checksums but
// leaves the data's to its callers). Saves are read this way before anything of the
// running work changes, so a damaged save loads nothing.
#pragma once

#include "system/icm_sub.h"
#include "system/result.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace narvo {

struct PkgReader;

// The largest text entry ("savefile.info", "stack.info", the screen's and the
// variables' lists) a save may hold, and the largest picture (a 32-bit BMP of 4096 by
// 4096 pixels and its headers).
constexpr size_t MaxSaveTextEntry = size_t(16) << 20;
constexpr size_t MaxSavePictureEntry = (size_t(64) << 20) + 1024;

// The entry's bytes. NotFound when the save has no such entry; Damaged when it cannot
// be read whole or its checksum does not match; TooLarge beyond `Limit`.
TResult ReadSaveEntry(PkgReader& Reader, std::string_view Name, size_t Limit, std::string& Out);
// A text entry as name=value lines.
TResult ReadSaveStrings(PkgReader& Reader, std::string_view Name, TStringList& Out);

} // namespace narvo
