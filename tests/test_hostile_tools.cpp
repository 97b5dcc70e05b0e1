// narvo-tool given what an attacker (or an unlucky user) would give it: devices for
// files, containers that lie, a folder with a planted link, a text file to append to,
// areas and texts far larger than their pictures. Each run is held to a memory budget
// and a time limit (tests/bounded_run.h) and must end with a message and an exit
// status that says whether the operation happened.
#include "bounded_run.h"
#include "graphics/png_io.h"
#include "hostile_fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace narvo {
namespace {

using namespace test;
namespace fs = std::filesystem;

// Counts every entry directly in Dir, files, folders and links alike, without recursing.
size_t FilesIn(const std::string& Dir) {
    return size_t(std::distance(fs::directory_iterator(Dir), fs::directory_iterator()));
}

// Fourteen tool runs share one temporary folder, each in its own bounded process with its own
// budget. Each run is checked for its exit status and a piece of its printed output, and the
// folder is inspected once at the end for what the runs left.
TEST(HostileTools, EveryRefusalIsAnErrorWithAMessageAndNothingIsLeftBehind) {
    TTempDir Dir;
    using namespace PkgAttr;
    // 256 MiB of zeros, eight times the 32 MiB budget, must still reach disk whole.
    const uint64_t Bomb = 256 * MiB;
    WriteFile(Dir / "bomb.nvp",
              StreamContainer({{"zeros", Compressed, ZerosZlib(Bomb), uint32_t(Bomb)}}));
    // 0xC0000000 claims 3 GiB over a megabyte of data; extraction must deliver just the megabyte.
    WriteFile(Dir / "lie.nvp",
              StreamContainer({{"lie", Compressed, ZlibOf(Noise(1 << 20)), 0xC0000000u}}));
    // A full size of 100 over a megabyte of data: the stream passes that size, so extraction
    // fails.
    WriteFile(Dir / "short.nvp",
              StreamContainer({{"short", Compressed, ZlibOf(Noise(1 << 20)), 100}}));
    WriteFile(Dir / "sym.nvp",
              StreamContainer({{"sub/x", 0, "through the link", 0}, {"ok.txt", 0, "fine", 0}}));
    // The name holds escape and bell bytes, which list must print in the escaped \x1B form the
    // case expects rather than raw.
    WriteFile(Dir / "names.nvp", StreamContainer({{"evil\x1b[2J\x07", 0, "x", 0}}));
    WriteFile(Dir / "letter.txt", "Dear reader, my letter. EP");
    WriteFile(Dir / "directory.nvp", DirectoryContainer({{"a", 0, "data EP", 0}}));
    WriteFile(Dir / "add.txt", "added");
    fs::create_directories(Dir / "target");
    fs::create_directories(Dir / "outside");
    fs::create_directory_symlink(Dir / "outside", Dir / "target/sub");
    fs::create_directories(Dir / "stubbed");
    fs::create_directories(Dir / "pages");
    // small.png is 64 by 48. huge.png only declares 8192 by 8192, which is 64 Mi pixels, and the
    // decoder must refuse it.
    TPicture Small(64, 48, 0x00204060);
    ASSERT_TRUE(SavePngFile(Dir / "small.png", Small, nullptr));
    WriteFile(Dir / "huge.png", PngDeclaring(8192, 8192));

    struct TCase {
        const char* Name;
        std::vector<std::string> Arguments;
        int Exit;
        const char* Says; // a piece of what the tool prints
        uint64_t Budget;
    };
    // The large area is cut down to the pictures and paints 13 frames. The area starting at
    // 100,100 lies wholly outside a 64 by 48 picture. 5000 '#' characters stop at 100 pages.
    const TCase Cases[] = {
        {"a picture that is a device",
         {"image", "/dev/zero", Dir / "o.png"},
         1,
         "is not a regular file",
         32 * MiB},
        {"a text that is a device",
         {"text", "@/dev/zero", Dir / "o.png"},
         1,
         "is not a regular file",
         32 * MiB},
        {"a stub that is a device",
         {"pack", "create", "--stub", "/dev/zero", Dir / "stubbed/o.nvp", Dir / "add.txt"},
         1,
         "regular file",
         32 * MiB},
        {"a bomb streamed out",
         {"pack", "extract", Dir / "bomb.nvp", "zeros", Dir / "zeros"},
         0,
         "",
         32 * MiB},
        {"a lying full size",
         {"pack", "extract", Dir / "lie.nvp", "lie", Dir / "lie"},
         0,
         "",
         32 * MiB},
        {"a full size below the data",
         {"pack", "extract", Dir / "short.nvp", "short", Dir / "short"},
         1,
         "is damaged",
         32 * MiB},
        {"a symlinked sub-folder",
         {"pack", "extract-all", Dir / "sym.nvp", Dir / "target"},
         1,
         "is a symbolic link",
         32 * MiB},
        {"control characters in a name",
         {"pack", "list", Dir / "names.nvp"},
         0,
         "evil\\x1B[2J\\x07",
         32 * MiB},
        {"an append to a text file",
         {"pack", "append", Dir / "letter.txt", Dir / "add.txt"},
         1,
         "cannot open",
         32 * MiB},
        {"an append to a directory layout",
         {"pack", "append", Dir / "directory.nvp", Dir / "add.txt"},
         1,
         "directory layout",
         32 * MiB},
        {"an area far larger than the pictures",
         {"effect", "LeftTo", Dir / "small.png", Dir / "small.png", Dir / "frames", "--area",
          "0,0,2000000000,2000000000"},
         0,
         "13 frames painted",
         64 * MiB},
        {"an area outside the pictures",
         {"effect", "LeftTo", Dir / "small.png", Dir / "small.png", Dir / "none", "--area",
          "100,100,10,10"},
         1,
         "lies outside",
         64 * MiB},
        {"two small pictures declaring 64 Mpixels",
         {"effect", "Fadein", Dir / "huge.png", Dir / "huge.png", Dir / "huge-frames"},
         1,
         "cannot decode",
         512 * MiB},
        {"a text of endless pages",
         {"text", std::string(5000, '#'), Dir / "pages/p.png"},
         1,
         "more than 100 pages",
         64 * MiB},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Ending reads as exit followed by the status the tool returned; Output holds what it
        // printed.
        TBounded Run = RunToolBounded(C.Arguments, C.Budget);
        EXPECT_EQ(Run.Ending, "exit " + std::to_string(C.Exit)) << Run.Output;
        EXPECT_NE(Run.Output.find(C.Says), std::string::npos) << Run.Output;
        EXPECT_LT(Run.PeakBytes, Run.Budget);
    }
    // What the cases left: the streamed entries whole, files refused never begun, no
    // temporary file anywhere, nothing through the link, the appended files untouched.
    EXPECT_EQ(fs::file_size(Dir / "zeros"), Bomb);
    // 1u << 20 is the megabyte the lying entry really holds.
    EXPECT_EQ(fs::file_size(Dir / "lie"), 1u << 20);
    // The failed stream leaves no partial file behind.
    EXPECT_FALSE(fs::exists(Dir / "short"));
    EXPECT_EQ(FilesIn(Dir / "stubbed"), 0u);
    EXPECT_EQ(FilesIn(Dir / "outside"), 0u);
    EXPECT_EQ(ReadFile(Dir / "target/ok.txt"), "fine");
    EXPECT_EQ(ReadFile(Dir / "letter.txt"), "Dear reader, my letter. EP");
    EXPECT_EQ(ReadFile(Dir / "directory.nvp"), DirectoryContainer({{"a", 0, "data EP", 0}}));
    // The 13 frames counted here match the count the tool printed.
    EXPECT_EQ(FilesIn(Dir / "frames"), 13u);
    EXPECT_FALSE(fs::exists(Dir / "none"));
    EXPECT_FALSE(fs::exists(Dir / "huge-frames"));
    EXPECT_EQ(FilesIn(Dir / "pages"), 100u);
    // Seventeen entries: the 10 files and 4 folders made at setup, plus zeros, lie and frames. A
    // leftover temporary file would raise the count.
    EXPECT_EQ(FilesIn(Dir.Path()), 17u) << "a temporary file was left";
}

} // namespace
} // namespace narvo
