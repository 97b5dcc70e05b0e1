// narvo-tool image and text, run as the user runs them.
#include "graphics/las_grf.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/wait.h>

namespace narvo {
namespace {

// Status holds the tool's exit code, or -1 when it could not be started or did not exit normally;
// Out holds its standard output.
struct TRun {
    int Status = -1;
    std::string Out;
};

// Runs narvo-tool from the build directory through the shell, so callers quote each path
// themselves. Standard error is dropped and standard output is read to the end before pclose.
TRun RunTool(const std::string& Arguments) {
    std::string Command =
        std::string(NARVO_BUILD_DIR) + "/narvo-tool " + Arguments + " 2>/dev/null";
    TRun R;
    FILE* P = popen(Command.c_str(), "r");
    if (!P) return R;
    char Buffer[4096];
    size_t N;
    while ((N = fread(Buffer, 1, sizeof Buffer, P)) > 0) R.Out.append(Buffer, N);
    int Raw = pclose(P);
    // pclose gives a wait status, and only a normal exit is turned into its code.
    R.Status = WIFEXITED(Raw) ? WEXITSTATUS(Raw) : -1;
    return R;
}

TEST(ToolImage, WritesMaskAsAlphaAndRefusesDamage) {
    test::TTempDir Dir;
    std::string In = test::DataPath("pngsuite/tbrn2c08.png");
    // Exit code 0 means the PNG was written; it is then checked against the source for width and
    // mask bytes.
    ASSERT_EQ(RunTool("image '" + In + "' '" + (Dir / "out.png") + "'").Status, 0);
    TLasGraphic Source, Written;
    ASSERT_TRUE(Source.LoadPngFile(In));
    ASSERT_TRUE(Written.LoadPngFile(Dir / "out.png"));
    ASSERT_EQ(Written.Width(), Source.Width());
    EXPECT_EQ(Written.MaskPlane->Bytes, Source.MaskPlane->Bytes);

    // A broken input file must end with code 1, while a wrong number of arguments (below) gives 2.
    EXPECT_EQ(RunTool("image '" + test::DataPath("pngsuite/xcsn0g01.png") + "' '" +
                      (Dir / "bad.png") + "'")
                  .Status,
              1);
    EXPECT_EQ(RunTool("image onlyone").Status, 2);
}

TEST(ToolText, PagesAndEvents) {
    test::TTempDir Dir;
    // A 100 x 30 page fits only part of the text, so --events must report a second page.
    auto R = RunTool("text --events --width 100 --height 30 'あいうえおかきくけこ<W5>' '" +
                     (Dir / "p.png") + "'");
    ASSERT_EQ(R.Status, 0);
    // rfind at position 0 tests that the output starts with these lines.
    EXPECT_EQ(R.Out.rfind("page 1\nspeednormal 0\ncellx 0\n", 0), 0u);
    EXPECT_NE(R.Out.find("nextpage 30\nend 0\npage 2\n"), std::string::npos);
    EXPECT_NE(R.Out.find("wait 500\n"), std::string::npos);
    TLasGraphic Page;
    EXPECT_TRUE(Page.LoadPngFile(Dir / "p.png"));
    EXPECT_EQ(Page.Width(), 100);
    EXPECT_EQ(Page.AlphaMode, amAlpha);
    // The second page goes beside the first, named with a "-2" suffix.
    EXPECT_TRUE(Page.LoadPngFile(Dir / "p-2.png"));

    test::WriteFile(Dir / "t.txt", test::Sjis("ファイルから"));
    // A leading "@" makes the tool read its text from that file.
    EXPECT_EQ(RunTool("text '@" + (Dir / "t.txt") + "' '" + (Dir / "f.png") + "'").Status, 0);
    // A width that is not a number is a usage error, code 2.
    EXPECT_EQ(RunTool("text --width x a b").Status, 2);
}

} // namespace
} // namespace narvo
