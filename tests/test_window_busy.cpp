// A work that never waits, played in the real window: the step loop delivers the
// window's messages between steps, so the reader can still close it.
#include "app/rtm_main.h"
#include "platform/sdl/sdl_platform.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace narvo;

TEST(SdlWindow, AWorkThatNeverWaitsStillCloses) {
    std::string Dir = (std::filesystem::temp_directory_path() / "narvo-busy-XXXXXX").string();
    ASSERT_NE(mkdtemp(Dir.data()), nullptr);
    const std::string Work = Dir + "/work.nvf";
    std::ofstream(Work)
        << "///\r\n<Head=\"Narvo\">\r\nFileType=NV5\r\nStartBook=b\r\nStartPage=p\r\n"
           "<Head End>\r\n<Book=\"b\">\r\n<Page=\"p\">\r\nMove.BookName=b\r\n"
           "Move.PageName=p\r\n@Move\r\n<Page End>\r\n<Book End>\r\n";

    TResultOr<std::unique_ptr<TPlatform>> Created = CreateSdlPlatform();
    ASSERT_TRUE(Created) << Created.Error().Message();
    TPlayerStart Start;
    Start.PlayerPath = Dir + "/narvo";
    Start.PackagePath = Work;
    Start.LibraryPath = std::string(NARVO_BUILD_DIR) + "/narvort5.nvl";

    // The reader closes the window half a second into play, from outside the loop.
    std::thread Reader([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        SDL_Event Quit{};
        Quit.type = SDL_QUIT;
        SDL_PushEvent(&Quit);
    });
    long Steps = 0;
    auto Began = std::chrono::steady_clock::now();
    RunPlayer(**Created, Start, [&](TfrmMain& Main) {
        Main.OnCommand = [&](int32_t, const std::string&) { ++Steps; };
    });
    auto Took = std::chrono::steady_clock::now() - Began;
    Reader.join();
    EXPECT_TRUE((*Created)->App().Terminated());
    EXPECT_GT(Steps, 10000) << "the work was not busy";
    EXPECT_LT(Took, std::chrono::seconds(10));
    std::filesystem::remove_all(Dir);
}
