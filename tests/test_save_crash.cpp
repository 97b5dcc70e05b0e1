// A save is never lost to an interrupted write. A write that fails at any point of a save
// (every write in turn, and the commit) leaves the previous save whole and loading with
// its own values, and no temporary file behind; a player killed at random moments while
// it saves in a loop always leaves a save that opens and loads.
#include "data/pkg.h"
#include "platform/files.h"
#include "save_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

using namespace narvo;
using narvo::test::SaveTestScenario;
using narvo::test::TOpenWork;
using narvo::test::TTempDir;

namespace {

// The write gate: counts the writes and fails the one numbered `FailAt`.
int Writes = 0;
int FailAt = -1;
bool CountingGate() {
    return ++Writes != FailAt;
}

// Clears the gate when a test ends, however it ends.
struct TGate {
    TGate() {
        Writes = 0;
        FailAt = -1;
        pkg_set_write_gate(CountingGate);
    }
    ~TGate() { pkg_set_write_gate(nullptr); }
};

std::string Value(TOpenWork& W, const std::string& Name) {
    TStringList Lines;
    W.Access().Variables.Copy_Values(Lines);
    return ReadListString(Lines, Name, "-");
}

// A scene worth saving: a picture, a message, items, variables, a position in a call.
void SetScene(TOpenWork& W, int Version) {
    W.Screen().SetMessageText(0, TScreenControl::TextLayerName(),
                              "version " + std::to_string(Version));
    W.Access().Variables.Set_Value("%v%", Version);
    for (int I = 0; I < 3; ++I) {
        auto Item = std::make_unique<TDynamicLayerList>();
        Item->Property.AttrID = I;
        Item->Property.Width = 100;
        Item->Property.Text.Text = "item " + std::to_string(I);
        Item->BuildPicture(nullptr);
        W.Screen().AddDynamicLayer(0, std::move(Item));
    }
}

} // namespace

TEST(SaveCrash, AWriteFailingAnywhereKeepsTheOldSaveWhole) {
    TTempDir Dir;
    ASSERT_TRUE(ForceDirectories(Dir / "story"));
    THeadlessOptions Options = TOpenWork::DefaultOptions();
    Options.DefaultAnswer = TDialogResult::Ok;
    TOpenWork W(Dir.Path(), SaveTestScenario("@rem\n"), Options);
    W.Access().CallPage("b", "q");
    SetScene(W, 1);
    std::string Path = W.DataPath("s.dat");
    ASSERT_TRUE(W.Save().SaveGame(Path));
    const std::string Old = test::ReadFile(Path);
    SetScene(W, 2);

    TGate Gate;
    ASSERT_TRUE(W.Save().SaveGame(W.DataPath("count.dat")));
    const int Total = Writes; // every write of a whole save, and its commit
    ASSERT_GT(Total, 10);
    std::remove(W.DataPath("count.dat").c_str());

    TOpenWork Reader(Dir.Path(), "");
    for (int N = 1; N <= Total; ++N) {
        SCOPED_TRACE("write " + std::to_string(N) + " of " + std::to_string(Total) + " fails");
        Writes = 0;
        FailAt = N;
        EXPECT_FALSE(W.Save().SaveGame(Path));
        EXPECT_EQ(test::ReadFile(Path), Old);
        EXPECT_EQ(FindFiles(Dir / "story", "*"), std::vector<std::string>{"s.dat"});
        ASSERT_TRUE(Reader.Save().LoadGame(Path));
        EXPECT_EQ(Value(Reader, "v"), "1");
    }
    FailAt = -1;
    ASSERT_TRUE(W.Save().SaveGame(Path));
    ASSERT_TRUE(Reader.Save().LoadGame(Path));
    EXPECT_EQ(Value(Reader, "v"), "2");
}

// The same for a value file: "Append" then "Close" failing at any write leaves the file
// as it was.
TEST(SaveCrash, AValueFileFailingAnywhereKeepsTheOldFileWhole) {
    TTempDir Dir;
    ASSERT_TRUE(ForceDirectories(Dir / "story"));
    TOpenWork W(Dir.Path(), SaveTestScenario("@rem\n"));
    std::string Path = W.DataPath("v.dat");
    ASSERT_TRUE(W.Save().OpenValueFile(Path, vfCreate));
    W.Save().WriteSaveValue("k", "1");
    W.Save().CloseValueFile();
    const std::string Old = test::ReadFile(Path);

    TGate Gate;
    ASSERT_TRUE(W.Save().OpenValueFile(Path, vfAppend));
    W.Save().WriteSaveValue("k", "2");
    W.Save().CloseValueFile();
    const int Total = Writes;
    ASSERT_GT(Total, 3);
    test::WriteFile(Path, Old);
    for (int N = 1; N <= Total; ++N) {
        SCOPED_TRACE("write " + std::to_string(N) + " of " + std::to_string(Total) + " fails");
        Writes = 0;
        FailAt = N;
        if (W.Save().OpenValueFile(Path, vfAppend)) {
            W.Save().WriteSaveValue("k", "2");
            W.Save().CloseValueFile();
        }
        EXPECT_EQ(test::ReadFile(Path), Old);
        EXPECT_EQ(FindFiles(Dir / "story", "*"), std::vector<std::string>{"v.dat"});
    }
}

// A child player saves in a loop, each save with a new value, and is killed with SIGKILL
// at a random moment; the save file must then open and load, with one of the values
// saved. Temporary files a kill leaves behind are not the save and do not matter.
TEST(SaveCrash, KillingAPlayerWhileItSavesNeverBreaksTheSave) {
    TTempDir Dir;
    ASSERT_TRUE(ForceDirectories(Dir / "story"));
    const std::string Scenario = SaveTestScenario("@rem\n");
    std::string Path;
    {
        TOpenWork W(Dir.Path(), Scenario);
        W.Access().CallPage("b", "q");
        SetScene(W, 0);
        Path = W.DataPath("s.dat");
        ASSERT_TRUE(W.Save().SaveGame(Path));
    }
    std::mt19937 Rng(uint32_t(std::chrono::steady_clock::now().time_since_epoch().count()));
    int Loaded = 0;
    for (int Round = 0; Round < 24; ++Round) {
        std::fflush(nullptr);
        pid_t Child = fork();
        ASSERT_GE(Child, 0);
        if (Child == 0) {
            TOpenWork W(Dir.Path(), "");
            W.Access().CallPage("b", "q");
            for (int I = 1;; ++I) {
                SetScene(W, I);
                W.Save().SaveGame(Path);
            }
        }
        usleep(useconds_t(2000 + Rng() % 60000));
        kill(Child, SIGKILL);
        int Status = 0;
        waitpid(Child, &Status, 0);
        ASSERT_TRUE(WIFSIGNALED(Status));

        SCOPED_TRACE("round " + std::to_string(Round));
        TOpenWork Reader(Dir.Path(), "");
        ASSERT_TRUE(Reader.Save().LoadGame(Path));
        EXPECT_NE(Value(Reader, "v"), "-");
        Loaded += Value(Reader, "v") != "0";
    }
    // The kills did land both between saves and in the middle of them: a save cut off
    // leaves its temporary file (which never replaces anything).
    EXPECT_GT(Loaded, 0);
    EXPECT_GT(FindFiles(Dir / "story", "*").size(), 1u);
}
