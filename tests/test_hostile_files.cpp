// Files made by an attacker, one table per way they used to hurt: sizes taken on trust,
// entries held whole in memory, scenario memory per line, writes through a link, and an
// append that reported success on a file it ruined. Each case runs in a child process
// held to a memory budget (tests/bounded_run.h), so a lost bound fails the case instead
// of taking the machine's memory.
#include "bounded_run.h"
#include "data/ca_ctrl.h"
#include "data/cf2_ctrl.h"
#include "data/pkg.h"
#include "data/tsplug.h"
#include "data_fakes.h"
#include "graphics/las_grf.h"
#include "hostile_fixtures.h"
#include "platform/bitmap.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "platform/headless/headless_platform.h"
#include "plugin_files.h"
#include "system/random.h"
#include "test_pkg_fixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>

namespace narvo {
namespace {

using namespace test;
namespace fs = std::filesystem;

// --- Sizes taken on trust ------------------------------------------------------------------

// A BMP whose header declares W by H at 24 bits, with a few bytes of pixels.
std::string BmpHeader(int32_t W, int32_t H) {
    // The 14-byte file header comes first: the BM signature, a file size of the 54 header bytes
    // plus the 64 pixel bytes appended below, a reserved zero, and pixel data starting at offset
    // 54.
    TBytes B;
    B.Raw("BM").LE32(54 + 64).LE32(0).LE32(54);
    // The 40-byte info header then carries the declared width and height as unsigned 32-bit
    // fields, so whatever int32 the caller passes reaches the decoder as its bit pattern.
    B.LE32(40).LE32(uint32_t(W)).LE32(uint32_t(H)).Raw(std::string("\x01\x00\x18\x00", 4));
    // Six zero fields complete the 40-byte info header, then only 64 zero bytes of pixels follow.
    // At 3 bytes a pixel, 20000 by 20000 declares 1.2 billion bytes against those 64.
    B.LE32(0).LE32(0).LE32(0).LE32(0).LE32(0).LE32(0).Zeros(64);
    return B.Data;
}

// Each size goes through three consumers: a graphic's Resize, CheckedWindowSize and a headless
// window's client size. The PNG and BMP decoders are then fed headers declaring the two largest
// sizes. All of it runs in one child held to 64 MiB, so an allocation made before a refusal fails
// the test.
TEST(HostileFiles, DeclaredSizesAreRefusedBeforeAnythingIsAllocated) {
    struct TCase {
        const char* Name;
        // The sizes are held as 64-bit so CheckedWindowSize receives them as written; Resize and
        // SetClientSize get them clamped to int.
        int64_t W, H;
        // Window means CheckedWindowSize keeps the size and raises no box, and the client area
        // reads it back. Otherwise the 640 by 480 fallback with exactly one box is expected.
        bool Surface, Window; // allowed as a surface, as a window
    };
    // The limit row puts 131073, that is 2^17 + 1, on one side with a height of 1. It is refused
    // as a surface while 100000 by 1 is allowed, so the bound that trips is on the side, not the
    // pixel count.
    const TCase Cases[] = {
        {"the default window", 640, 480, true, true},
        {"a strip wider than any screen", 100000, 1, true, false},
        {"nothing at all", 0, 0, true, false},
        {"a negative width (taken as 0)", -1, 480, true, false},
        {"20000 by 20000", 20000, 20000, false, false},
        {"100000 by 100000", 100000, 100000, false, false},
        {"a side past the limit", (int64_t(1) << 17) + 1, 1, false, false},
        {"the largest integers", INT_MAX, INT_MAX, false, false},
    };
    // The lambda gathers every mismatch into one string instead of stopping at the first, so one
    // failure message names all the wrong cases; an empty string means all matched.
    TBounded Run = RunBounded(
        [&]() -> std::string {
            std::string Wrong;
            for (const TCase& C : Cases) {
                TLasGraphic G;
                // Each case starts from a fresh 3 by 2 graphic, so a refused Resize can be told
                // apart by the size it leaves behind.
                G.SetSize(3, 2);
                // Every value in the table already fits an int, so these clamps change nothing for
                // the current rows; they keep the narrowing defined if a wider value is added.
                bool Made = G.Resize(int(std::clamp<int64_t>(C.W, INT_MIN, INT_MAX)),
                                     int(std::clamp<int64_t>(C.H, INT_MIN, INT_MAX)))
                                .Ok();
                if (Made != C.Surface) Wrong += std::string(C.Name) + ": surface; ";
                // A refusal must leave 3 by 2 in place; checking only the Ok result would pass a
                // Resize that failed after already changing the surface.
                if (!Made && (G.Width() != 3 || G.Height() != 2))
                    Wrong += std::string(C.Name) + ": a refused size changed the surface; ";

                TRecordingDialogs Dialogs;
                // CheckedWindowSize takes the unclamped 64-bit values and the recording dialogs,
                // whose Boxes list is what the check below counts.
                TSurfaceSize Size = CheckedWindowSize(Dialogs, C.W, C.H);
                // A refused window size shows as the 640 by 480 fallback together with exactly one
                // box. An accepted size must raise no box at all, which is how the 640 by 480 row
                // passes.
                bool Defaulted =
                    Size.Width == 640 && Size.Height == 480 && Dialogs.Boxes.size() == 1;
                if (C.Window ? !Dialogs.Boxes.empty() : !Defaulted)
                    Wrong += std::string(C.Name) + ": window size; ";

                THeadlessPlatform Platform;
                // The client area gets the same clamped values. Only the allowed window keeps its
                // width; every other row, including 0 and -1, must read back 640.
                Platform.Window().SetClientSize(int(std::clamp<int64_t>(C.W, INT_MIN, INT_MAX)),
                                                int(std::clamp<int64_t>(C.H, INT_MIN, INT_MAX)));
                int Width = Platform.Window().ClientWidth();
                // The only window row is 640 wide, so every row expects 640 here; the two arms
                // keep the check right if a larger allowed window is added.
                if (Width != (C.Window ? C.W : 640))
                    Wrong += std::string(C.Name) + ": client area; ";
            }
            // Decoders refuse the declared size before they make the picture.
            for (auto [W, H] : {std::pair{100000u, 100000u}, std::pair{20000u, 20000u}}) {
                TLasGraphic G;
                std::string Png = PngDeclaring(W, H);
                // Loading must fail before any pixel buffer exists: even at one byte a pixel,
                // 20000 by 20000 is 400 million bytes, far past this run's 64 MiB.
                if (G.LoadPngBytes(Png.data(), Png.size()))
                    Wrong += "a PNG of " + std::to_string(W);
                TBitmap Bitmap;
                // The BMP declares the same size over 64 pixel bytes, so a decoder that sized its
                // buffer from the header would exceed the budget before finding the data short.
                if (Bitmap.LoadFromStream(BmpHeader(int32_t(W), int32_t(H))))
                    Wrong += "a BMP of " + std::to_string(W);
            }
            return Wrong;
        },
        64 * MiB);
    EXPECT_TRUE(Run.Ok()) << Run.Ending << ": " << Run.Output;
    // The recorded peak is compared with the budget even when the child ended cleanly, so a run
    // that only just stayed alive still fails.
    EXPECT_LT(Run.PeakBytes, Run.Budget);
}

// --- Entries held whole in memory --------------------------------------------------------

struct TPackage {
    // Dir is declared before Path, so the language constructs it first and Path can be built from
    // it in the initializer list; swapping the two members would break that.
    TTempDir Dir;
    std::string Path;
    // The container bytes go to work.nvp in a fresh temporary folder, which leaves room for a work
    // folder beside the package.
    explicit TPackage(const std::string& Bytes) : Path(Dir / "work.nvp") { WriteFile(Path, Bytes); }
};

// The bytes of a compressed entry streamed into a file, or nothing when the stream
// failed.
std::optional<uint64_t> StreamedSize(PkgReader& Reader, int Index) {
    // The entry is inflated into /dev/null, so none of it is kept, and only the reader's Delivered
    // count tells how much came out.
    FILE* Sink = std::fopen("/dev/null", "wb");
    bool Ok = pkg_extract_index(Sink, Index, Reader);
    // The sink is closed before the result is looked at, so the handle is released on both paths.
    std::fclose(Sink);
    // A stream that fails part-way gives nullopt even if bytes were already delivered, so a
    // partial size can never be mistaken for success.
    if (!Ok) return std::nullopt;
    return Reader.Delivered; // what the reader counted as it inflated
}

// An entry-stream container of `Count` entries without name or data.
std::string EmptyEntries(size_t Count, const std::string& Scenario) {
    // One empty record is cut from a one-entry container: the first PkgHeaderSize bytes are
    // skipped and the 2-byte end mark, EP as the return line shows, is dropped.
    std::string One = StreamContainer({{"", 0, "", 0}});
    std::string Record = One.substr(PkgHeaderSize, One.size() - PkgHeaderSize - 2);
    // The real container holds the scenario entry first. The record copies follow it, and the
    // final EP is added only after the last copy.
    std::string Out = StreamContainer({{"narvo.nvf", 0, Scenario, 0}}, "");
    // Reserving the final size up front lets the loop append Count records without regrowing the
    // string.
    Out.reserve(Out.size() + Count * Record.size() + 2);
    for (size_t I = 0; I < Count; ++I) Out += Record;
    return Out + "EP";
}

// Each entry is read twice in a 32 MiB child. pkg_extract holds an entry whole and must accept
// only the honest one. Streaming by index must deliver what the data really inflates to, whatever
// the stored full size claims, or fail when the data runs past that size.
TEST(HostileFiles, EntriesStreamInFixedBuffersAndTheFullSizeOnlyBoundsThem) {
    const uint64_t Bomb = 300 * MiB;
    // 300 MiB of zeros compresses small but inflates to more than nine times the 32 MiB budget, so
    // only a reader that never holds it whole can stream it.
    const std::string BombZlib = ZerosZlib(Bomb);
    const std::string Random = Noise(1 << 20);
    const std::string RandomZlib = ZlibOf(Random);
    using namespace PkgAttr;
    struct TCase {
        const char* Name;
        TRawEntry Entry;
        bool InMemory;                  // pkg_extract within the default limit
        std::optional<uint64_t> Stream; // what streaming delivers, or a failure
    };
    // The 4 GiB claim sits on data that inflates to 4 bytes. The in-memory path refuses the claim
    // itself, while streaming delivers the 4 real bytes; the stored size only caps a stream and is
    // never trusted to size a buffer.
    const TCase Cases[] = {
        {"a bomb that says what it is", {"z", Compressed, BombZlib, uint32_t(Bomb)}, false, Bomb},
        {"a lying full size", {"z", Compressed, RandomZlib, 0xC0000000u}, false, Random.size()},
        {"a full size below the data", {"z", Compressed, RandomZlib, 1000}, false, std::nullopt},
        {"a 4 GiB claim", {"z", Compressed, ZlibOf("tiny"), 0xFFFFFFFFu}, false, 4},
        {"an honest entry",
         {"z", Compressed, RandomZlib, uint32_t(Random.size())},
         true,
         Random.size()},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        // The package is written before RunBounded, so the child only opens and reads it by path.
        TPackage Package(StreamContainer({C.Entry}));
        TBounded Run = RunBounded(
            [&]() -> std::string {
                PkgReader Reader;
                if (!pkg_open(Package.Path, Reader)) return "no open";
                std::string Held;
                // pkg_extract must return false for every entry but the honest one; Held is never
                // looked at, only whether the entry was taken whole.
                if (pkg_extract(Held, "z", Reader) != C.InMemory) return "held in memory";
                // The same reader streams after the in-memory attempt, so a refused extract must
                // leave it usable.
                std::optional<uint64_t> Streamed = StreamedSize(Reader, 0);
                if (Streamed != C.Stream)
                    return "streamed " + (Streamed ? std::to_string(*Streamed) : "nothing");
                // A limit of the caller's own stops an entry of unknown size too.
                return "";
            },
            32 * MiB);
        EXPECT_TRUE(Run.Ok()) << Run.Ending << ": " << Run.Output;
        EXPECT_LT(Run.PeakBytes, Run.Budget);
    }
}

// The player opens each container through TNarvoAccessControl, in a child held to the case's
// budget with 120 as its time limit. The case checks whether the package opened and what the first
// box says. For the auto-extracted bomb it also checks the unpacked file's size.
TEST(HostileFiles, ThePlayersUnpackingAndLoadingStayWithinTheirLimits) {
    using namespace PkgAttr;
    // AutoExtract=1 in the scenario's head is what makes entries flagged Extract unpack into the
    // work folder as the package opens.
    const std::string Scenario = Work({"AutoExtract=1"}, {"@rem"});
    // The unpacked file must reach 200 MiB on disk while the child never holds more than 32 MiB.
    const uint64_t Bomb = 200 * MiB;
    struct TCase {
        const char* Name;
        std::string Container;
        bool Opens;
        const char* Box; // UTF-8 start of the one box shown, "" for none
        // When set, Unpacked is the size zeros.bin must have in the work folder after the run.
        std::optional<uint64_t> Unpacked;
        uint64_t Budget;
    };
    // The scenario bomb inflates to 64 MiB, twice its budget, and must be refused with a box.
    // EmptyEntries adds MaxContainerEntries records after the scenario entry, so that container
    // holds exactly one entry more than allowed.
    const TCase Cases[] = {
        {"an extract entry that is a bomb",
         StreamContainer({{"narvo.nvf", 0, Scenario, 0},
                          {"zeros.bin", Compressed | Extract, ZerosZlib(Bomb), uint32_t(Bomb)}}),
         true, "", Bomb, 32 * MiB},
        {"a scenario entry that is a bomb",
         StreamContainer({{"narvo.nvf", Compressed, ZerosZlib(64 * MiB), uint32_t(64 * MiB)}}),
         false, "シナリオが大きすぎる", std::nullopt, 32 * MiB},
        {"a scenario entry that lies about its size",
         StreamContainer({{"narvo.nvf", Compressed, ZlibOf(Scenario + std::string(40 * MiB, '\n')),
                           uint32_t(Scenario.size())}}),
         true, "ファイルタイプが違います", std::nullopt, 32 * MiB},
        // The table of a million entries itself is allowed its tens of megabytes.
        {"more entries than a container may hold", EmptyEntries(MaxContainerEntries, Scenario),
         false, "パッケージのファイル数が多すぎる", std::nullopt, 128 * MiB},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TPackage Package(C.Container);
        // Created before the run because the Extract entry unpacks into it and zeros.bin is
        // measured there afterwards.
        fs::create_directory(Package.Dir / "work");
        TBounded Run = RunBounded(
            [&]() -> std::string {
                THeadlessOptions Options;
                // Every box is answered Ignore without input, so opening goes on past any box to
                // its final result.
                Options.DefaultAnswer = TDialogResult::Ignore;
                THeadlessPlatform Platform(Options);
                TRandom Random(1);
                TNarvoAccessControl Access(Platform, Random);
                bool Opened = Access.OpenPackage(Package.Path);
                if (Opened != C.Opens) return "opened " + std::to_string(Opened);
                const auto& Log = Platform.DialogLog();
                // An empty Box means no dialog may appear at all. Otherwise the first logged text,
                // converted to UTF-8, must begin with Box; rfind at position 0 is a prefix test.
                if (*C.Box == '\0' ? !Log.empty()
                                   : Log.empty() || SjisToUtf8(Log[0].Text).rfind(C.Box, 0) != 0)
                    return "boxes: " + (Log.empty() ? "none" : SjisToUtf8(Log[0].Text));
                return "";
            },
            C.Budget, 120);
        EXPECT_TRUE(Run.Ok()) << Run.Ending << ": " << Run.Output;
        EXPECT_LT(Run.PeakBytes, Run.Budget);
        if (C.Unpacked) {
            // The size is read in the parent after the child has ended, confirming all 200 MiB
            // reached disk without reading them.
            EXPECT_EQ(fs::file_size(Package.Dir / "work/zeros.bin"), *C.Unpacked);
        }
    }
}

// --- Scenario memory per line ------------------------------------------------------------

TEST(HostileFiles, AScenarioLineCostsItsTextAndAFewBytes) {
    // Each text is about 16 MiB and is built outside the child, so the budget covers only loading.
    const size_t Size = 16 * MiB;
    // Repeat appends pieces until Size is reached, so it can overshoot by up to one piece. The 64
    // spare bytes cover the longest piece used here without regrowth, and every piece ends in a
    // line feed.
    auto Repeat = [&](auto Piece) {
        std::string S;
        S.reserve(Size + 64);
        for (size_t I = 0; S.size() < Size; ++I) S += Piece(I);
        return S;
    };
    struct TCase {
        const char* Name;
        std::string Text;
        bool Loads;
    };
    // 16 MiB of line feeds makes 16 Mi lines, and of CR LF pairs 8 Mi lines. A per-line cost much
    // above 16 bytes pushes either case past its budget.
    const TCase Cases[] = {
        {"line feeds", std::string(Size, '\n'), true},
        {"CR LF pairs", Repeat([](size_t) { return std::string("\r\n"); }), true},
        {"page blocks, each its own",
         Repeat([](size_t I) { return "<Page=" + std::to_string(I) + ">\n<Page End>\n"; }), true},
        {"settings, each its own key", "<Head=\"Narvo\">\n" + Repeat([](size_t I) {
                                           return "k" + std::to_string(I) + "=v\n";
                                       }) + "<Head End>\n",
         true},
        {"a scenario over the limit", std::string(MaxScenarioBytes + 1, '\n'), false},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Counting line feeds gives the line count for every row, CR LF included, since each text
        // ends on a whole line.
        size_t Lines = size_t(std::count(C.Text.begin(), C.Text.end(), '\n'));
        // What the text costs twice (the bytes read and the store's copy) and 16 bytes a
        // line, of which the store keeps well under half.
        uint64_t Budget = 2 * C.Text.size() + 16 * uint64_t(Lines);
        // A refused scenario gets a flat 16 MiB whatever its length, so it must be turned away
        // without lines being built for it.
        if (!C.Loads) Budget = 16 * MiB;
        TBounded Run = RunBounded(
            [&]() -> std::string {
                TRecordingDialogs Dialogs;
                TNarvoFile File(Dialogs);
                if (File.LoadFromStream(C.Text) != C.Loads) return "loaded";
                // A refused load must leave no lines; a loaded one keeps one line per line feed.
                if (File.LineCount() != (C.Loads ? Lines : 0))
                    return "lines " + std::to_string(File.LineCount());
                (void)File.ReadString("Narvo", "k123", "");
                (void)File.PageExists("", "123");
                return "";
            },
            Budget);
        EXPECT_TRUE(Run.Ok()) << Run.Ending << ": " << Run.Output;
        EXPECT_LT(Run.PeakBytes, Run.Budget);
    }
}

// --- Writes outside the folder ------------------------------------------------------------

TEST(HostileFiles, WritesNeverFollowALinkBelowTheirFolder) {
    TTempDir Dir;
    const std::string Outside = Dir / "outside";
    fs::create_directories(Outside);
    fs::create_directories(Dir / "data/real");
    // Two directory links lead out of data, sub directly beneath it and deeper one level down in a
    // real folder, so both a first and a later path component are tried.
    fs::create_directory_symlink(Outside, Dir / "data/sub");
    fs::create_directory_symlink(Outside, Dir / "data/real/deeper");
    WriteFile(Outside + "/victim", "untouched");
    // file links to the victim outside, which a write through the link would overwrite.
    fs::create_symlink(Outside + "/victim", Dir / "data/file");

    // The folder is opened once, and every case's relative path is resolved against it.
    TResultOr<TFolder> Folder = TFolder::Open(Dir / "data");
    ASSERT_TRUE(Folder);
    struct TCase {
        const char* Relative;
        TFolder::TMakeFolders Make;
        bool Written; // else refused
    };
    // ../outside/x reaches the same folder by name rather than by a link and is refused as well.
    // real/new/x must create new inside real, which is no link.
    const TCase Cases[] = {
        {"sub/x", TFolder::TMakeFolders::No, false},
        {"sub/new/x", TFolder::TMakeFolders::Yes, false},
        {"real/deeper/x", TFolder::TMakeFolders::Yes, false},
        {"../outside/x", TFolder::TMakeFolders::No, false},
        // A link in the last place is replaced by the file, never written through.
        {"file", TFolder::TMakeFolders::No, true},
        {"real/new/x", TFolder::TMakeFolders::Yes, true},
        {"real/x", TFolder::TMakeFolders::No, true},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Relative);
        TAtomicFile Out;
        // The && chain skips Write and Commit after a refused OpenAt, so a refusal at any step
        // reads as not written.
        bool Written = Out.OpenAt(*Folder, C.Relative, C.Make) && Out.Write("data") && Out.Commit();
        EXPECT_EQ(Written, C.Written);
        if (Written) {
            // For file, this reads the regular file that replaced the link, not the victim.
            EXPECT_EQ(ReadFile(Dir / "data/" + C.Relative), "data");
        }
    }
    // After all cases, the link named file is gone, the victim keeps its text, and outside holds
    // only the victim, so no x was created there.
    EXPECT_FALSE(fs::is_symlink(Dir / "data/file"));
    EXPECT_EQ(ReadFile(Outside + "/victim"), "untouched");
    EXPECT_EQ(std::distance(fs::directory_iterator(Outside), fs::directory_iterator()), 1);
}

// Each package's scenario auto-extracts the case's entries into a work folder that holds a link
// named sub to a sibling folder outside. Afterwards the boxes, in order, and the regular files in
// work with their bytes must match the case. outside must stay empty.
TEST(HostileFiles, UnpackingKeepsToTheDataFolderAndReportsWhatItRefuses) {
    using namespace PkgAttr;
    const std::string Scenario = Work({"AutoExtract=1"}, {"@rem"});
    // 250 bytes sits just under the usual 255-byte limit for one file name, so the entry must
    // unpack under its own name.
    const std::string Long(250, 'a');
    struct TCase {
        const char* Name;
        std::vector<TRawEntry> Entries;
        std::vector<std::string> Files; // in the data folder afterwards, with their bytes
        std::vector<std::string> Boxes; // UTF-8 starts of the boxes, in order
    };
    // The two damaged names differ only in their last byte but convert to the same text, so the
    // second is refused with a box and the first is kept under its converted name. The same name
    // given twice keeps the first entry's bytes and shows no box.
    const TCase Cases[] = {
        {"a symlinked sub-folder",
         {{"sub/x", Extract, "through the link", 0}},
         {},
         {"ファイルを展開できませんでした"}},
        {"names of 250 bytes", {{Long, Extract, "long", 0}}, {Long + "=long"}, {}},
        {"damaged names that convert alike",
         {{"x\x81", Extract, "one", 0}, {"x\x82", Extract, "two", 0}},
         {SjisToUtf8("x\x81") + "=one"},
         {"別のファイルと同じ名前になる"}},
        {"the same name twice",
         {{"a", Extract, "one", 0}, {"a", Extract, "two", 0}},
         {"a=one"},
         {}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        std::vector<TRawEntry> Entries{{"narvo.nvf", 0, Scenario, 0}};
        // The scenario entry goes first and the case's entries follow in table order, which
        // decides which of two clashing names is kept.
        Entries.insert(Entries.end(), C.Entries.begin(), C.Entries.end());
        TPackage Package(StreamContainer(Entries));
        fs::create_directories(Package.Dir / "outside");
        fs::create_directories(Package.Dir / "work");
        // The link is planted after the container is written and before opening, so the sub/x
        // entry meets it while unpacking.
        fs::create_directory_symlink(Package.Dir / "outside", Package.Dir / "work/sub");
        THeadlessPlatform Platform;
        TRandom Random(1);
        {
            TNarvoAccessControl Access(Platform, Random);
            ASSERT_TRUE(Access.OpenPackage(Package.Path));
        }
        std::vector<std::string> Boxes;
        for (const TDialogRecord& Box : Platform.DialogLog()) Boxes.push_back(SjisToUtf8(Box.Text));
        ASSERT_EQ(Boxes.size(), C.Boxes.size());
        // The number of boxes must match exactly, but each box need only begin with its expected
        // text.
        for (size_t I = 0; I < Boxes.size(); ++I) EXPECT_EQ(Boxes[I].rfind(C.Boxes[I], 0), 0u);
        std::vector<std::string> Files;
        // Links are skipped when listing, leaving only real entries. Directory iteration order is
        // unspecified, which is harmless here because each case expects at most one file.
        for (const auto& E : fs::directory_iterator(Package.Dir / "work"))
            if (!E.is_symlink())
                Files.push_back(E.path().filename().string() + "=" + ReadFile(E.path().string()));
        EXPECT_EQ(Files, C.Files);
        EXPECT_TRUE(fs::is_empty(Package.Dir / "outside"));
    }
}

// --- No false success -----------------------------------------------------------------------

TEST(HostileFiles, AppendTakesOnlyASoundEntryStreamAndLeavesAnythingElseAsItWas) {
    // Sound is a one-entry stream container. Every other row either changes it as little as
    // possible or is a file that merely ends in EP.
    const std::string Sound = StreamContainer({{"a", 0, "abc", 0}});
    struct TCase {
        const char* Name;
        std::string Bytes;
        bool Appends;
    };
    const TCase Cases[] = {
        {"a text file ending in EP", "Dear reader, this is my letter. EP", false},
        {"a directory layout whose data ends in EP", DirectoryContainer({{"a", 0, "xEP", 0}}),
         false},
        {"data after the end mark", Sound + "EP", false},
        {"a container cut short", Sound.substr(0, Sound.size() - 3) + "EP", false},
        {"a record with a wrong checksum",
         [&] {
             std::string S = Sound;
             // One bit is flipped inside the first record, three bytes past the header, leaving
             // the size and the final EP intact.
             S[PkgHeaderSize + 3] ^= 1;
             return S;
         }(),
         false},
        {"a sound container", Sound, true},
    };
    for (const TCase& C : Cases) {
        // Each row runs with Atomic on and off, so appending through a copy and appending in place
        // must both refuse without touching the file.
        for (bool Atomic : {true, false}) {
            SCOPED_TRACE(std::string(C.Name) + (Atomic ? ", through a copy" : ", in place"));
            TTempDir Dir;
            const std::string Path = Dir / "file";
            WriteFile(Path, C.Bytes);
            PkgWriter Writer;
            pkg_writer_init(Writer);
            Writer.Atomic = Atomic;
            // pkg_append must turn a bad file away by itself; the write and finish run only once
            // it has accepted the container.
            bool Appended = pkg_append(Writer, Path) && pkg_write_stream(Writer, "new", "b") &&
                            pkg_finish(Writer);
            EXPECT_EQ(Appended, C.Appends);
            if (!C.Appends) {
                // A refusal leaves the bytes as written and the folder holding only file, so
                // neither mode left a copy or temporary file behind.
                EXPECT_EQ(ReadFile(Path), C.Bytes);
                EXPECT_EQ(
                    std::distance(fs::directory_iterator(Dir.Path()), fs::directory_iterator()), 1);
                continue;
            }
            PkgReader Reader;
            // The result must open as a container and yield both the old entry a and the new entry
            // b.
            ASSERT_TRUE(pkg_open(Path, Reader));
            std::string A, B;
            EXPECT_TRUE(pkg_extract(A, "a", Reader) && pkg_extract(B, "b", Reader));
            EXPECT_EQ(A + B, "abcnew");
        }
    }
}

// --- Smaller ones -----------------------------------------------------------------------------

TEST(HostileFiles, AWorkNamedLikeAFileBesideItGetsADataFolderOfItsOwn) {
    TTempDir Dir;
    const std::string Scenario = Work({"AutoExtract=1"}, {"@rem"});
    // The program file narvo has the package's name without its extension, so a data folder named
    // after the bare name would collide with it.
    WriteFile(Dir / "narvo", "the program");
    WriteFile(Dir / "narvo.nvp", StreamContainer({{"narvo.nvf", 0, Scenario, 0},
                                                  {"a.txt", PkgAttr::Extract, "a", 0}}));
    THeadlessOptions Options;
    // Yes answers any question the opening raises, so unpacking goes ahead.
    Options.DefaultAnswer = TDialogResult::Yes;
    THeadlessPlatform Platform(Options);
    TRandom Random(1);
    TNarvoAccessControl Access(Platform, Random);
    ASSERT_TRUE(Access.OpenPackage(Dir / "narvo.nvp"));
    // The data folder must become narvo.data/, the unpacked file must land there, and the program
    // file must keep its bytes.
    EXPECT_EQ(Access.DataDirectory, Dir / "narvo.data/");
    EXPECT_EQ(ReadFile(Dir / "narvo.data/a.txt"), "a");
    EXPECT_EQ(ReadFile(Dir / "narvo"), "the program");
}

// A JPEG cut inside its data used to decode as a grey picture and count as loaded; one
// that lacks only its end marker is whole and still loads.
TEST(HostileFiles, AJpegCutShortIsAPictureThatDidNotLoad) {
    TTempDir Dir;
    CopyPlugIn(JpegPlugIn(), Dir / "jpeg.spi");
    TSusiePlugIn PlugIns;
    // The copied plug-in is found through the *.SPI pattern, and OpenPlugIn must report exactly
    // one.
    ASSERT_EQ(PlugIns.OpenPlugIn(Dir.Path() + "/*.SPI"), 1);
    const std::string Jpeg = SuiteJpeg();
    struct TCase {
        const char* Name;
        size_t Length;
        bool Loads;
    };
    // Dropping 2 bytes removes only the JPEG end marker, while dropping 20 or half the file cuts
    // into the compressed data.
    const TCase Cases[] = {
        {"whole", Jpeg.size(), true},
        {"without its end marker", Jpeg.size() - 2, true},
        {"cut in its last lines", Jpeg.size() - 20, false},
        {"cut half-way", Jpeg.size() / 2, false},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TBitmap Bitmap;
        // The decoder is given only Length bytes; any nonzero return counts as loaded.
        EXPECT_EQ(PlugIns.LoadFromMemory(Jpeg.data(), C.Length, &Bitmap) != 0, C.Loads);
    }
}

} // namespace
} // namespace narvo
