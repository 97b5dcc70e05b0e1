// Every bound the player puts on what a file declares and on what a work may do, in one
// place. Works and packages come from strangers: a size, count or length read from a
// file is checked against these before it becomes an allocation, and a work that
// recurses or grows a string without end is stopped with a message instead of taking
// the machine's memory. Each limit is far above anything a real work needs;
// docs/limits.md lists them with the reasons and what a reader sees when one is hit.
#pragma once

#include "system/result.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace narvo {

// --- Pictures and surfaces ---------------------------------------------------------------

// A surface or decoded picture: each side, and the whole (64 Mpixels, 256 MiB of colour
// words plus 64 MiB of mask). The pixel count bounds the memory; the side keeps every
// coordinate sum far inside 32 bits, while a strip of a picture may still be wider than
// any screen.
constexpr int MaxSurfaceSide = 1 << 17;
constexpr int64_t MaxSurfacePixels = int64_t(1) << 26;
// A window, and anything made at the window's size many times over (the layers of a
// screen, the frames of a transition, the back buffers): 8 Mpixels, enough for 3840 by
// 2160.
constexpr int MaxWindowSide = 8192;
constexpr int64_t MaxWindowPixels = int64_t(1) << 23;

// Whether a surface of W by H may be made. Sides of 0 are allowed (an empty surface
// holds no pixels); negative sides are not.
inline TResult CheckSurfaceSize(int64_t W, int64_t H) {
    if (W >= 0 && H >= 0 && W <= MaxSurfaceSide && H <= MaxSurfaceSide && W * H <= MaxSurfacePixels)
        return TResult::Success();
    return TResult::Failure(TErrorCode::TooLarge,
                            "a picture of " + std::to_string(W) + " by " + std::to_string(H) +
                                " pixels is beyond the limits (at most " +
                                std::to_string(MaxSurfaceSide) + " pixels a side and " +
                                std::to_string(MaxSurfacePixels) + " in all)");
}

// Whether a window of W by H may be made: both sides at least 1.
inline TResult CheckWindowSize(int64_t W, int64_t H) {
    if (W >= 1 && H >= 1 && W <= MaxWindowSide && H <= MaxWindowSide && W * H <= MaxWindowPixels)
        return TResult::Success();
    return TResult::Failure(TErrorCode::TooLarge,
                            "a window of " + std::to_string(W) + " by " + std::to_string(H) +
                                " pixels is beyond the limits (1 to " +
                                std::to_string(MaxWindowSide) + " pixels a side, at most " +
                                std::to_string(MaxWindowPixels) + " in all)");
}

// --- Files and entries held in memory ------------------------------------------------------

// A scenario, whether a file or a package entry.
constexpr size_t MaxScenarioBytes = size_t(32) << 20;
// A picture file or entry decoded from memory (BMP, MAG, plug-in formats): the largest
// surface as 32-bit pixels, plus room for headers and colour tables.
constexpr size_t MaxPictureFileBytes = (size_t(MaxSurfacePixels) << 2) + (size_t(1) << 20);
// Name=value entries and files (save entries, value files, the settings file), input
// scripts and the texts the tools lay out.
constexpr size_t MaxTextFileBytes = size_t(16) << 20;
// Whole-file reads that name no smaller limit of their own.
constexpr size_t MaxWholeFileBytes = MaxPictureFileBytes;

// --- Containers ----------------------------------------------------------------------------

// Entries of one container. A value file that a work appends to at every save gains an
// entry each time; a million is still far beyond that.
constexpr size_t MaxContainerEntries = size_t(1) << 20;
// The executable a container is placed after: the original player is a few megabytes.
constexpr uint64_t MaxStubBytes = uint64_t(64) << 20;

// --- What a work does ------------------------------------------------------------------------

// Nested "@Call"s (and the other calls that push a frame) not yet returned from.
constexpr size_t MaxCallDepth = 10000;
// The bytes of one string variable, and of any text after its variables are replaced.
constexpr size_t MaxStringVariableBytes = size_t(1) << 20;

} // namespace narvo
