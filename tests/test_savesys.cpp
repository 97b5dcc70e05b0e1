// The save system on works opened by the headless player: what a save file holds and in
// which order, the whole state coming back from one (position, layers, dynamic items,
// variables, music volumes, the very frame on screen), the checks before a load, value
// files, the settings file across runs, the folder a save goes to, and damaged saves,
// which must load nothing and change nothing.
#include "data/pkg.h"
#include "graphics/las_scale.h"
#include "graphics/scrnctrl_save.h"
#include "platform/bitmap.h"
#include "platform/files.h"
#include "save_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

using namespace narvo;
using narvo::test::SaveTestScenario;
using narvo::test::Sjis;
using narvo::test::TOpenWork;
using narvo::test::TTempDir;

namespace {

const std::string& TextLayer = TScreenControl::TextLayerName();
const std::string& Background = TScreenControl::BackgroundLayerName();

// Two work layers above the background: "chara" (layer 1) and "front" (layer 2).
const std::string LayerList = "<Head=\"LayerList\">\nLayerCount=3\nLayer.1.LayerName=chara\n"
                              "Layer.2.LayerName=front\n<Head End>\n";

void WritePicture(const std::string& Path, int W, int H, uint32_t (*Colour)(int, int)) {
    TPicture P(W, H);
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X) P.Row(Y)[X] = Colour(X, Y);
    ASSERT_TRUE(SaveBmpFile(Path, P));
}

uint32_t Gradient(int X, int Y) {
    return uint32_t((X * 3) & 0xFF) << 16 | uint32_t((Y * 5) & 0xFF) << 8 | 0x40;
}
uint32_t Stripes(int X, int Y) {
    return ((X / 7 + Y / 5) % 2) ? 0x20C040u : 0xC02060u;
}

// The names of a container's entries in file order.
std::vector<std::string> EntryNames(const std::string& Path) {
    PkgReader Reader;
    std::vector<std::string> Names;
    if (!pkg_open(Path, Reader)) return {"(does not open)"};
    for (int I = 0; I < Reader.Count; ++I) Names.emplace_back(pkg_entry(Reader, I)->Name);
    return Names;
}

// The last entry of that name as lines.
TStringList EntryLines(const std::string& Path, const std::string& Name) {
    PkgReader Reader;
    TStringList Lines;
    if (!pkg_open(Path, Reader) || !pkg_load_strings(Name, Lines, Reader)) return {"(missing)"};
    return Lines;
}

std::vector<std::string> KeysOf(const TStringList& Lines) {
    std::vector<std::string> Out;
    for (const std::string& Line : Lines) Out.push_back(Line.substr(0, Line.find('=')));
    return Out;
}

// A copy of the save with one more "savefile.info" after its entries: the later entry
// is the one read, so this is how a test changes what a save says about itself.
void AppendInfo(const std::string& Path, const TStringList& Info) {
    PkgWriter Writer;
    pkg_writer_init(Writer);
    ASSERT_TRUE(pkg_append(Writer, Path));
    ASSERT_TRUE(pkg_write_strings(Writer, Info, "savefile.info"));
    ASSERT_TRUE(pkg_finish(Writer));
}

// A save rebuilt from `From` with the entries `Drop` left out and `Replace` written in
// place of theirs.
void Rebuild(const std::string& From, const std::string& To, const std::string& Drop,
             const std::map<std::string, std::string>& Replace = {}) {
    PkgReader Reader;
    ASSERT_TRUE(pkg_open(From, Reader));
    PkgWriter Writer;
    pkg_writer_init(Writer);
    pkg_writer_magic(Writer, "NV5SAVE");
    ASSERT_TRUE(pkg_create(Writer, To));
    for (int I = 0; I < Reader.Count; ++I) {
        std::string Name = pkg_entry(Reader, I)->Name;
        if (Name == Drop) continue;
        std::string Bytes;
        ASSERT_TRUE(pkg_extract_index(Bytes, I, Reader));
        if (auto It = Replace.find(Name); It != Replace.end()) Bytes = It->second;
        ASSERT_TRUE(pkg_write_stream(Writer, Bytes, Name));
    }
    ASSERT_TRUE(pkg_finish(Writer));
}

TLasLayer* Layer(TOpenWork& W, const std::string& Name) {
    for (TLasLayer* L = W.Window0().BaseLayer; L; L = L->Next)
        if (L->LayerName == Name) return L;
    return nullptr;
}

// An item showing a picture file of the work; `Setup` fills in more before the picture
// is built.
std::unique_ptr<TDynamicLayerList> ImageItem(TOpenWork& W, const std::string& File, int32_t Attr,
                                             int Left, int Top,
                                             const std::function<void(TDLProperty&)>& Setup = {}) {
    auto Item = std::make_unique<TDynamicLayerList>();
    Item->Property.AttrID = Attr;
    Item->Property.Left = Left;
    Item->Property.Top = Top;
    Item->Property.Image.FileName = File;
    if (Setup) Setup(Item->Property);
    TLasGraphic Loaded;
    EXPECT_TRUE(W.Access().LoadImage(File, Loaded));
    EXPECT_TRUE(Item->BuildPicture(&Loaded));
    return Item;
}

// The items of window 0 from the top: "ATTR:FILE-or-TEXT".
std::vector<std::string> ItemList(TOpenWork& W) {
    std::vector<std::string> Out;
    for (const TDynamicLayerList* I = W.Window0().DynamicLayer.Items(); I; I = I->Older)
        Out.push_back(std::to_string(I->Property.AttrID) + ":" +
                      (I->Property.Image.FileName.empty() ? SjisToUtf8(I->Property.Text.Text)
                                                          : I->Property.Image.FileName));
    return Out;
}

TPicture FrameNow(TOpenWork& W) {
    W.Screen().Compose(0);
    return *W.Window0().FrameGraphic.ColourPlane;
}

// A numeric or string variable's value as text, "-" when it is not set.
std::string Value(TOpenWork& W, const std::string& Name) {
    TStringList Lines;
    W.Access().Variables.Copy_Values(Lines);
    W.Access().Variables.Copy_Texts(Lines);
    return ReadListString(Lines, Name, "-");
}

// The variables of the work, both kinds, as "name=value" lines.
TStringList Variables(TOpenWork& W) {
    TStringList Lines;
    W.Access().Variables.Copy_Values(Lines);
    W.Access().Variables.Copy_Texts(Lines);
    return Lines;
}

} // namespace

// --- What a save holds -----------------------------------------------------------------

TEST(SaveGame, WritesItsEntriesInOrderWithTheInformationLast) {
    const std::vector<std::string> Plain = {"_smallimage.bmp",   "stack.info",    "layer.info",
                                            "dynamiclayer.info", "valuevar.info", "stringvar.info",
                                            "savefile.info"};
    std::vector<std::string> Legacy = Plain;
    Legacy.insert(Legacy.begin() + 4, "_background.bmp");
    const struct {
        const char* Head;
        std::vector<std::string> Entries;
    } Cases[] = {{"", Plain}, {"LegacyMode=1\n", Legacy}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Head);
        TTempDir Dir;
        TOpenWork W(Dir.Path(), SaveTestScenario("@rem\n", std::string(Case.Head) +
                                                               "NarvoID=N1\nBuildID=B7\n"));
        std::string Path = W.DataPath("s.dat");
        ASSERT_TRUE(W.Save().SaveGame(Path));
        EXPECT_EQ(EntryNames(Path), Case.Entries);

        TStringList Info = EntryLines(Path, "savefile.info");
        EXPECT_EQ(KeysOf(Info), (std::vector<std::string>{
                                    "Music.FileName", "Music.Playing", "Music.Loop", "Music.Volume",
                                    "Sound.Volume", "SaveSystem.Version", "SaveSystem.NarvoID",
                                    "SaveSystem.BuildID", "Supplement.SaveDate"}));
        EXPECT_EQ(ReadListString(Info, "SaveSystem.Version", ""), "1");
        EXPECT_EQ(ReadListString(Info, "SaveSystem.NarvoID", ""), "N1");
        EXPECT_EQ(ReadListString(Info, "SaveSystem.BuildID", ""), "B7");
        EXPECT_EQ(ReadListString(Info, "Supplement.SaveDate", ""), "2006/04/01 12:00:00");

        PkgReader Reader;
        ASSERT_TRUE(pkg_open(Path, Reader));
        std::string Bmp;
        ASSERT_TRUE(pkg_extract(Bmp, "_smallimage.bmp", Reader));
        TBitmap Thumb;
        ASSERT_TRUE(Thumb.LoadFromStream(Bmp));
        EXPECT_EQ(Thumb.Width(), 80);
        EXPECT_EQ(Thumb.Height(), 60);
        // The folder the save needed was asked for once.
        ASSERT_EQ(W.Platform.DialogLog().size(), 1u);
        EXPECT_EQ(W.Platform.DialogLog()[0].Buttons, TDialogButtons::YesNo);
    }
}

TEST(SaveGame, SaveDateTextLeavesTheTimeOutOnlyAtMidnight) {
    const struct {
        TLocalTime Time;
        const char* Text;
    } Cases[] = {
        {{2006, 4, 1, 9, 5, 7, 0, 6}, "2006/04/01 9:05:07"},
        {{2023, 12, 31, 23, 59, 59, 999, 0}, "2023/12/31 23:59:59"},
        {{2007, 1, 2, 0, 0, 0, 0, 2}, "2007/01/02"},
        {{2007, 1, 2, 0, 0, 0, 500, 2}, "2007/01/02 0:00:00"},
        {{2007, 1, 2, 0, 0, 1, 0, 2}, "2007/01/02 0:00:01"},
    };
    for (const auto& Case : Cases) EXPECT_EQ(TSaveSystem::SaveDateText(Case.Time), Case.Text);
}

// The thumbnail is the screen without its top layer (the message) and without dynamic
// items, shrunk by averaging: one-pixel lines every 8 pixels grey the whole picture
// evenly, where sampling one pixel of each 8 would miss them all.
TEST(SaveGame, ThumbnailAveragesTheSceneWithoutTheMessageAndItems) {
    TTempDir Dir;
    WritePicture(Dir / "lines.bmp", 640, 480,
                 [](int X, int) { return X % 8 == 3 ? 0x000000u : 0xFFFFFFu; });
    WritePicture(Dir / "item.bmp", 200, 200, [](int, int) { return 0xFF0000u; });
    TOpenWork W(Dir.Path(), SaveTestScenario("@rem\n"));
    ASSERT_TRUE(W.Screen().LoadLayerImage(0, Background, "lines.bmp", false, false));
    W.Screen().SetLayerVisible(0, Background, true);
    W.Screen().SetMessageText(0, TextLayer, Sjis("<*40>ああああああ#ああああああ#ああああああ"));
    W.Screen().SetLayerVisible(0, TextLayer, true);
    W.Screen().AddDynamicLayer(0, ImageItem(W, "item.bmp", 3, 0, 0));
    std::string Path = W.DataPath("s.dat");
    ASSERT_TRUE(W.Save().SaveGame(Path));

    PkgReader Reader;
    ASSERT_TRUE(pkg_open(Path, Reader));
    std::string Bmp;
    ASSERT_TRUE(pkg_extract(Bmp, "_smallimage.bmp", Reader));
    TBitmap Thumb;
    ASSERT_TRUE(Thumb.LoadFromStream(Bmp));
    for (int Y = 0; Y < 60; ++Y)
        for (int X = 0; X < 80; ++X)
            ASSERT_EQ(Thumb.Picture.At(X, Y), 0xDFDFDFu) << X << "," << Y; // 255 * 7 / 8
}

// --- The state that comes back ---------------------------------------------------------

// A scene with pictures, a message, three overlapping items (an image, a choice, a
// clickable animated button that is active), variables, a position below a call, and a
// music volume; saved, everything changed, loaded: every part is back, down to the
// pixels of the frame.
TEST(LoadGame, BringsBackPositionScreenItemsVariablesAndVolumes) {
    TTempDir Dir;
    WritePicture(Dir / "bg.bmp", 640, 480, Gradient);
    WritePicture(Dir / "chara.bmp", 100, 150, Stripes);
    WritePicture(Dir / "item.bmp", 120, 40, Stripes);
    const std::string Scenario = SaveTestScenario("@rem\n", "", LayerList);
    TPicture Saved;
    std::string Path;
    {
        TOpenWork W(Dir.Path(), Scenario);
        TScreenControl& S = W.Screen();
        ASSERT_TRUE(S.LoadLayerImage(0, Background, "bg.bmp", false, false));
        S.SetLayerVisible(0, Background, true);
        ASSERT_TRUE(S.LoadLayerImage(0, "chara", "chara.bmp", false, false));
        S.SetLayerVisible(0, "chara", true);
        S.SetLayerPos(0, "chara", 200, 100);
        S.SetLayerSize(0, "chara", 80, 120);
        S.SetLayerViewPos(0, "chara", 10, 20);
        S.SetMessageText(0, TextLayer, Sjis("こんにちは#<clMaroon>世界"));
        S.SetLayerVisible(0, TextLayer, true);
        S.AddDynamicLayer(0, ImageItem(W, "item.bmp", 5, 100, 100));
        auto Choice = std::make_unique<TDynamicLayerList>();
        Choice->Property.AttrID = DLAttrSelect;
        Choice->Property.Left = 120;
        Choice->Property.Top = 110;
        Choice->Property.Width = 200;
        Choice->Property.Text.Text = Sjis("選択肢");
        Choice->Property.Text.FontColor = 0x0000FF;
        ASSERT_TRUE(Choice->BuildPicture(nullptr));
        S.AddDynamicLayer(0, std::move(Choice));
        S.AddDynamicLayer(0, ImageItem(W, "item.bmp", 9, 140, 120, [](TDLProperty& B) {
                              B.Image.AnimeCount = 2;
                              B.Image.AnimeType = TDLAnimeType::Repeat;
                              B.ActiveArea = TDLActiveArea::All;
                              B.ActiveMode = TDLActiveMode::Always;
                              B.Clickable = {"b", "q", TDLPageChange::KeepCall, true, false};
                              B.Focus = {"fb", "fp"};
                              B.Status = TDLStatus::Active;
                              B.AnimeIndex = 1;
                          }));
        W.Access().Variables.Set_Value("%a%", 7);
        W.Access().Variables.Set_Text("$s$", Sjis("テキスト"));
        W.Main.MusicCtrl->SetMusicVolume(40);
        W.Main.MusicCtrl->SetSoundVolume(30);
        W.Access().MovePage("b", "q");
        W.Access().CommandIndex = 2;
        W.Access().CallPage("b", "p");
        Saved = FrameNow(W);
        Path = W.DataPath("s.dat");
        ASSERT_TRUE(W.Save().SaveGame(Path));
    }

    TOpenWork W(Dir.Path(), Scenario);
    // A different state to load over.
    W.Access().Variables.Set_Value("%a%", 1);
    W.Access().Variables.Set_Value("%other%", 1);
    W.Screen().AddDynamicLayer(0, ImageItem(W, "item.bmp", 77, 0, 0));
    W.Screen().SetLayerVisible(0, "front", true);
    W.Main.MusicCtrl->SetMusicVolume(90);
    ASSERT_TRUE(W.Save().LoadGame(Path));

    EXPECT_EQ(SjisToUtf8(W.Access().CommandCtrl.BookName()), "_system");
    EXPECT_EQ(SjisToUtf8(W.Access().CommandCtrl.PageName()), "_reload");
    ASSERT_TRUE(W.Access().ReturnPage());
    EXPECT_EQ(W.Access().CommandCtrl.BookName(), "b");
    EXPECT_EQ(W.Access().CommandCtrl.PageName(), "q");
    EXPECT_EQ(W.Access().CommandIndex, 2);

    EXPECT_EQ(Variables(W), (TStringList{"a=7", Sjis("s=テキスト")}));
    EXPECT_EQ(W.Main.MusicCtrl->GetMusicVolume(), 40);
    EXPECT_EQ(W.Main.MusicCtrl->GetSoundVolume(), 30);

    TLasLayer* Chara = Layer(W, "chara");
    ASSERT_TRUE(Chara);
    EXPECT_TRUE(Chara->Visible);
    EXPECT_EQ(Chara->FileName, "chara.bmp");
    EXPECT_EQ((std::vector<int>{Chara->PosLeft, Chara->PosTop, Chara->Width, Chara->Height,
                                Chara->ViewLeft, Chara->ViewTop}),
              (std::vector<int>{200, 100, 80, 120, 10, 20}));
    EXPECT_FALSE(Layer(W, "front")->Visible);
    EXPECT_EQ(Layer(W, TextLayer)->Graphic.OriginalText, Sjis("こんにちは#<clMaroon>世界"));

    EXPECT_EQ(ItemList(W), (std::vector<std::string>{"9:item.bmp", "2001:選択肢", "5:item.bmp"}));
    const TDLProperty& B = W.Window0().DynamicLayer.Items()->Property;
    EXPECT_EQ(B.Status, TDLStatus::Active);
    EXPECT_EQ(B.AnimeIndex, 1);
    EXPECT_EQ(B.Image.AnimeType, TDLAnimeType::Repeat);
    EXPECT_EQ(B.Clickable.PageChange, TDLPageChange::KeepCall);
    EXPECT_TRUE(B.Clickable.AutoClear);
    EXPECT_FALSE(B.Clickable.Cursor);
    EXPECT_EQ(B.Focus.PageName, "fp");

    TPicture Loaded = FrameNow(W);
    ASSERT_EQ(Loaded.Pixels.size(), Saved.Pixels.size());
    EXPECT_TRUE(Loaded.Pixels == Saved.Pixels);
    EXPECT_TRUE(W.Platform.DialogLog().empty());
}

// The older drawing keeps the background in the base layer: its picture travels in the
// save, whole.
TEST(LoadGame, LegacyModeBringsBackTheBaseLayersPicture) {
    TTempDir Dir;
    const std::string Scenario = SaveTestScenario("@rem\n", "LegacyMode=1\n");
    std::string Path;
    TPicture Base;
    {
        TOpenWork W(Dir.Path(), Scenario);
        TLasGraphic& G = W.Window0().BaseLayer->Graphic;
        for (int Y = 0; Y < G.Height(); ++Y)
            for (int X = 0; X < G.Width(); ++X) G.ColourPlane->Row(Y)[X] = Gradient(X, Y);
        Base = *G.ColourPlane;
        Path = W.DataPath("s.dat");
        ASSERT_TRUE(W.Save().SaveGame(Path));
    }
    TOpenWork W(Dir.Path(), Scenario);
    ASSERT_TRUE(W.Save().LoadGame(Path));
    EXPECT_TRUE(W.Window0().BaseLayer->Graphic.ColourPlane->Pixels == Base.Pixels);
}

// Wait markers come back as what they were (a page marker stays a page marker), other
// items of attributes 1000 to 1999 do not, and an item record keeps only the words it
// knows: "Repert" is the repeating animation, "Repeat" is no animation at all.
TEST(LoadGame, ItemRecordsFollowTheirAttributesAndWords) {
    TTempDir Dir;
    WritePicture(Dir / "item.bmp", 40, 20, Stripes);
    TOpenWork W(Dir.Path(), SaveTestScenario("@rem\n"));
    W.Access().CallPage("b", "q");
    std::string Path = W.DataPath("s.dat");
    ASSERT_TRUE(W.Save().SaveGame(Path));

    auto Record = [](const std::string& Attr, const std::string& File, const std::string& Anime) {
        return "DynamicLayer.AttrID=" + Attr + "\r\nDynamicLayer.Image.FileName=" + File +
               "\r\nDynamicLayer.Image.AnimeCount=2\r\nDynamicLayer.Image.AnimeType=" + Anime +
               "\r\n@LayerBorder\r\n";
    };
    std::string Items = Record("2002", "_pagewait_char.png", "Repert") +
                        Record("1500", "item.bmp", "Repert") + Record("1999", "item.bmp", "None") +
                        Record("999", "item.bmp", "Repeat") + Record("2000", "item.bmp", "Timer");
    Rebuild(Path, Dir / "items.dat", "", {{"dynamiclayer.info", Items}});
    ASSERT_TRUE(W.Save().LoadGame(Dir / "items.dat"));
    EXPECT_EQ(ItemList(W), (std::vector<std::string>{"2002:_pagewait_char.png", "999:item.bmp",
                                                     "2000:item.bmp"}));
    const TDynamicLayerList* Top = W.Window0().DynamicLayer.Items();
    EXPECT_EQ(Top->Property.Image.AnimeType, TDLAnimeType::Repeat);
    EXPECT_EQ(Top->Older->Property.Image.AnimeType, TDLAnimeType::None);
    EXPECT_EQ(Top->Older->Older->Property.Image.AnimeType, TDLAnimeType::Timer);

    // Written back, the words are the save files' own, and a value outside its list
    // leaves its line out.
    W.Window0().DynamicLayer.Items()->Property.Status = TDLStatus(7);
    ASSERT_TRUE(W.Save().SaveGame(Path));
    TStringList Lines = EntryLines(Path, "dynamiclayer.info");
    EXPECT_EQ(ReadListString(Lines, "DynamicLayer.Image.AnimeType", ""), "Repert");
    std::vector<TStringList> Records = SplitSaveRecords(Lines);
    ASSERT_EQ(Records.size(), 3u);
    EXPECT_EQ(FindListName(Records[0], "DynamicLayer.Status"), -1);
    EXPECT_EQ(ReadListString(Records[1], "DynamicLayer.Status", ""), "Idle");
}

// Fewer layer records than layers: the records go to the lowest layers and the rest
// stay as they are.
TEST(LoadGame, LayersBeyondTheRecordsStayAsTheyAre) {
    TTempDir Dir;
    WritePicture(Dir / "chara.bmp", 30, 30, Stripes);
    TOpenWork W(Dir.Path(), SaveTestScenario("@rem\n", "", LayerList));
    W.Access().CallPage("b", "q");
    std::string Path = W.DataPath("s.dat");
    ASSERT_TRUE(W.Save().SaveGame(Path));
    std::string Two = "Layer.LayerName=\r\nLayer.Visible=1\r\n@LayerBorder\r\n"
                      "Layer.LayerName=" +
                      Background + "\r\nLayer.Visible=1\r\nLayer.FileName=chara.bmp\r\n";
    Rebuild(Path, Dir / "two.dat", "", {{"layer.info", Two}});
    W.Screen().SetLayerPos(0, "chara", 33, 44);
    W.Screen().SetLayerVisible(0, "chara", true);
    ASSERT_TRUE(W.Save().LoadGame(Dir / "two.dat"));
    EXPECT_EQ(Layer(W, Background)->FileName, "chara.bmp");
    // The record's missing size is 10 by 10.
    EXPECT_EQ(Layer(W, Background)->Width, 10);
    EXPECT_TRUE(Layer(W, "chara")->Visible);
    EXPECT_EQ(Layer(W, "chara")->PosLeft, 33);
}

// --- Checks before a load --------------------------------------------------------------

TEST(LoadGame, RefusesNewerVersionsAndAsksAboutOtherBuilds) {
    const struct {
        const char* Name;
        const char* WorkBuild;                // the loading work's "BuildID"
        std::optional<std::string> SaveBuild; // the save's, or no line
        std::optional<int> Version;           // a "SaveSystem.Version" other than 1
        TDialogResult Answer;
        bool Loads;
        bool Asked;
    } Cases[] = {
        {"version 2", "", "", 2, TDialogResult::Ignore, false, false},
        {"no build line, work without", "", std::nullopt, {}, TDialogResult::Ignore, true, false},
        {"no build line, work with one, abort",
         "B7",
         std::nullopt,
         {},
         TDialogResult::Abort,
         false,
         true},
        {"no build line, work with one, ignore",
         "B7",
         std::nullopt,
         {},
         TDialogResult::Ignore,
         true,
         true},
        {"other build, abort", "B8", "B7", {}, TDialogResult::Abort, false, true},
        {"same build", "B7", "B7", {}, TDialogResult::Abort, true, false},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TTempDir Dir;
        std::string Path;
        {
            TOpenWork W(Dir.Path(), SaveTestScenario("@rem\n"));
            W.Access().CallPage("b", "q");
            W.Access().Variables.Set_Value("%saved%", 1);
            Path = W.DataPath("s.dat");
            ASSERT_TRUE(W.Save().SaveGame(Path));
        }
        TStringList Info = EntryLines(Path, "savefile.info");
        Info.erase(Info.begin() + FindListName(Info, "SaveSystem.BuildID"));
        if (Case.SaveBuild) WriteListString(Info, "SaveSystem.BuildID", *Case.SaveBuild);
        if (Case.Version) WriteListInteger(Info, "SaveSystem.Version", *Case.Version);
        AppendInfo(Path, Info);

        THeadlessOptions Options = TOpenWork::DefaultOptions();
        Options.DefaultAnswer = Case.Answer;
        TOpenWork W(Dir.Path(),
                    SaveTestScenario("@rem\n", std::string("BuildID=") + Case.WorkBuild + "\n"),
                    Options);
        W.Access().Variables.Set_Value("%unsaved%", 1);
        EXPECT_EQ(W.Save().LoadGame(Path), Case.Loads);
        EXPECT_EQ(Value(W, "saved"), Case.Loads ? "1" : "-");
        EXPECT_EQ(Value(W, "unsaved"), Case.Loads ? "-" : "1");
        EXPECT_EQ(W.Platform.DialogLog().size(), Case.Asked ? 1u : 0u);
        if (Case.Asked) {
            EXPECT_EQ(W.Platform.DialogLog()[0].Buttons, TDialogButtons::AbortIgnore);
        }
    }
}

// Damaged saves, every way: cut short anywhere, a byte changed anywhere, an entry missing,
// a stack without a position. None may crash or show anything; each either loads
// nothing and leaves the work as it was, or (a change the save does not depend on)
// loads exactly what was saved.
TEST(LoadGame, DamagedSavesLoadNothingAndChangeNothing) {
    TTempDir Dir;
    WritePicture(Dir / "item.bmp", 40, 20, Stripes);
    const std::string Scenario = SaveTestScenario("@rem\n", "", LayerList);
    std::string Good = Dir / "good.dat";
    {
        TOpenWork W(Dir.Path(), Scenario);
        W.Screen().AddDynamicLayer(0, ImageItem(W, "item.bmp", 5, 10, 10));
        W.Screen().SetMessageText(0, TextLayer, "abc");
        W.Access().Variables.Set_Value("%saved%", 1);
        W.Access().CallPage("b", "q");
        ASSERT_TRUE(W.Save().SaveGame(Good));
    }
    std::string Bytes = test::ReadFile(Good);

    std::vector<std::pair<std::string, std::string>> Damaged; // what, file
    auto Add = [&](const std::string& What, const std::string& Contents) {
        std::string Path = Dir / ("d" + std::to_string(Damaged.size()) + ".dat");
        test::WriteFile(Path, Contents);
        Damaged.emplace_back(What, Path);
    };
    for (size_t Cut = 0; Cut < Bytes.size(); Cut += 97)
        Add("cut at " + std::to_string(Cut), Bytes.substr(0, Cut));
    Add("last byte cut", Bytes.substr(0, Bytes.size() - 1));
    std::mt19937 Rng(5);
    for (int I = 0; I < 60; ++I) {
        std::string Flipped = Bytes;
        size_t At = Rng() % Bytes.size();
        Flipped[At] = char(Flipped[At] ^ (1 << (Rng() % 8)));
        Add("bit changed at " + std::to_string(At), Flipped);
    }
    for (const char* Entry : {"stack.info", "layer.info", "valuevar.info", "stringvar.info"}) {
        std::string Path = Dir / (std::string("without-") + Entry);
        Rebuild(Good, Path, Entry);
        Damaged.emplace_back(std::string("without ") + Entry, Path);
    }
    std::string NoStack = Dir / "nostack.dat";
    Rebuild(Good, NoStack, "", {{"stack.info", ""}});
    Damaged.emplace_back("an empty stack", NoStack);
    std::string Wide = Dir / "wide.dat";
    Rebuild(Good, Wide, "",
            {{"dynamiclayer.info", "DynamicLayer.Text.Text=x\r\nDynamicLayer.Area.Width="
                                   "2000000000\r\n@LayerBorder\r\n"}});
    Damaged.emplace_back("a text item two billion pixels wide", Wide);

    TOpenWork W(Dir.Path(), Scenario);
    W.Access().Variables.Set_Value("%unsaved%", 1);
    W.Screen().AddDynamicLayer(0, ImageItem(W, "item.bmp", 77, 0, 0));
    for (const auto& [What, Path] : Damaged) {
        SCOPED_TRACE(What);
        if (W.Save().LoadGame(Path)) {
            EXPECT_EQ(Value(W, "saved"), "1");
            EXPECT_EQ(Value(W, "unsaved"), "-");
            EXPECT_EQ(ItemList(W), std::vector<std::string>{"5:item.bmp"});
            // Back to the state the damaged saves are loaded over.
            W.Access().Variables.LoadValueInfoText("unsaved=1\r\n");
            W.Window0().DynamicLayer.ClearItems();
            W.Screen().AddDynamicLayer(0, ImageItem(W, "item.bmp", 77, 0, 0));
            W.Access().MovePage("_system", "_init");
            continue;
        }
        EXPECT_EQ(Value(W, "saved"), "-");
        EXPECT_EQ(Value(W, "unsaved"), "1");
        EXPECT_EQ(ItemList(W), std::vector<std::string>{"77:item.bmp"});
        EXPECT_EQ(W.Access().CommandCtrl.PageName(), "_init");
    }
    for (const char* What : {"without stack.info", "without layer.info", "an empty stack",
                             "a text item two billion pixels wide", "last byte cut"}) {
        for (const auto& [Name, Path] : Damaged) {
            if (Name == What) {
                EXPECT_FALSE(W.Save().LoadGame(Path)) << What;
            }
        }
    }
    EXPECT_TRUE(W.Platform.DialogLog().empty());
    EXPECT_FALSE(W.Platform.App().Terminated());
}

// Saves the original player made on a screen without dynamic items lack their entry;
// they load, and leave no items.
TEST(LoadGame, ASaveWithoutDynamicItemsLoadsAndClearsThem) {
    TTempDir Dir;
    WritePicture(Dir / "item.bmp", 40, 20, Stripes);
    TOpenWork W(Dir.Path(), SaveTestScenario("@rem\n"));
    W.Access().CallPage("b", "q");
    std::string Path = W.DataPath("s.dat");
    ASSERT_TRUE(W.Save().SaveGame(Path));
    EXPECT_EQ(EntryLines(Path, "dynamiclayer.info"), TStringList{});
    Rebuild(Path, Dir / "old.dat", "dynamiclayer.info");
    W.Screen().AddDynamicLayer(0, ImageItem(W, "item.bmp", 5, 0, 0));
    size_t Asked = W.Platform.DialogLog().size(); // the data folder, for the save
    ASSERT_TRUE(W.Save().LoadGame(Dir / "old.dat"));
    EXPECT_TRUE(ItemList(W).empty());
    EXPECT_EQ(W.Platform.DialogLog().size(), Asked);
}

// --- Value files -----------------------------------------------------------------------

// "Open" gives a save's values and lets its thumbnail be drawn; once closed, the same
// picture name is looked for in the work again.
TEST(ValueFiles, OpenReadsASavesValuesAndShowsItsThumbnail) {
    TTempDir Dir;
    TOpenWork W(Dir.Path(), SaveTestScenario("@rem\n"));
    std::string Path = W.DataPath("s.dat");
    ASSERT_TRUE(W.Save().SaveGame(Path));
    W.Save().CloseValueFile();
    EXPECT_EQ(W.Save().ReadSaveValue("Supplement.SaveDate"), "");

    ASSERT_TRUE(W.Save().OpenValueFile(Path, vfOpen));
    EXPECT_EQ(W.Save().ValueFileMode, vmReading);
    EXPECT_EQ(W.Save().ReadSaveValue("Supplement.SaveDate"), "2006/04/01 12:00:00");
    TLasGraphic Thumb;
    ASSERT_TRUE(W.Access().LoadImage("_smallimage.bmp", Thumb));
    EXPECT_EQ(Thumb.Width(), 80);
    // Values written while reading stay in memory and are dropped at "Close".
    W.Save().WriteSaveValue("k", "v");
    W.Save().CloseValueFile();
    EXPECT_EQ(W.Save().ValueFileMode, vmNone);
    EXPECT_EQ(FindListName(EntryLines(Path, "savefile.info"), "k"), -1);
    EXPECT_FALSE(W.Access().LoadImage("_smallimage.bmp", Thumb));
    EXPECT_FALSE(W.Save().OpenValueFile(Path, 3));
}

TEST(ValueFiles, CreateAndAppendWriteInformationEntriesOnClose) {
    TTempDir Dir;
    ASSERT_TRUE(ForceDirectories(Dir / "story"));
    TOpenWork W(Dir.Path(), SaveTestScenario("@rem\n"));
    std::string Path = W.DataPath("v.dat");

    ASSERT_TRUE(W.Save().OpenValueFile(Path, vfCreate));
    EXPECT_EQ(W.Save().ValueFileMode, vmWriting);
    W.Save().WriteSaveValue("k", "v");
    EXPECT_EQ(W.Save().ReadSaveValue("k"), "v");
    // Nothing replaces the file before "Close".
    EXPECT_FALSE(FileExists(Path));
    W.Save().CloseValueFile();
    EXPECT_EQ(EntryNames(Path), std::vector<std::string>{"savefile.info"});
    EXPECT_EQ(EntryLines(Path, "savefile.info"), TStringList{"k=v"});

    ASSERT_TRUE(W.Save().OpenValueFile(Path, vfAppend));
    EXPECT_EQ(W.Save().ReadSaveValue("k"), "v");
    W.Save().WriteSaveValue("k2", "v2");
    W.Save().CloseValueFile();
    EXPECT_EQ(EntryNames(Path), (std::vector<std::string>{"savefile.info", "savefile.info"}));
    EXPECT_EQ(EntryLines(Path, "savefile.info"), (TStringList{"k=v", "k2=v2"}));

    // "Append" to a missing file makes it, as "Create" does.
    std::string Fresh = W.DataPath("fresh.dat");
    ASSERT_TRUE(W.Save().OpenValueFile(Fresh, vfAppend));
    W.Save().WriteSaveValue("n", "1");
    W.Save().CloseValueFile();
    EXPECT_EQ(EntryNames(Fresh), std::vector<std::string>{"savefile.info"});

    // A value file still being written when the next one starts is finished, not lost.
    ASSERT_TRUE(W.Save().OpenValueFile(W.DataPath("a.dat"), vfCreate));
    W.Save().WriteSaveValue("a", "1");
    ASSERT_TRUE(W.Save().OpenValueFile(W.DataPath("b.dat"), vfCreate));
    W.Save().WriteSaveValue("b", "2");
    W.Save().CloseValueFile();
    EXPECT_EQ(EntryLines(W.DataPath("a.dat"), "savefile.info"), TStringList{"a=1"});
    EXPECT_EQ(EntryLines(W.DataPath("b.dat"), "savefile.info"), TStringList{"b=2"});
}

// A value file being written keeps its keys through a game loaded meanwhile.
TEST(ValueFiles, LoadingAGameKeepsTheValueFilesKeys) {
    TTempDir Dir;
    TOpenWork W(Dir.Path(), SaveTestScenario("@rem\n"));
    W.Access().CallPage("b", "q");
    std::string Save = W.DataPath("s.dat");
    ASSERT_TRUE(W.Save().SaveGame(Save));
    ASSERT_TRUE(W.Save().OpenValueFile(W.DataPath("v.dat"), vfCreate));
    W.Save().WriteSaveValue("k", "v");
    ASSERT_TRUE(W.Save().LoadGame(Save));
    W.Save().CloseValueFile();
    EXPECT_EQ(EntryLines(W.DataPath("v.dat"), "savefile.info"), TStringList{"k=v"});
}

// --- The settings file -----------------------------------------------------------------

TEST(SystemFile, CarriesSettingsAndStoredValuesToTheNextRun) {
    TTempDir Dir;
    ASSERT_TRUE(ForceDirectories(Dir / "story"));
    {
        TOpenWork W(Dir.Path(), SaveTestScenario("@rem\n"));
        // The first run, without a settings file, leaves the volume variables unset.
        EXPECT_TRUE(Variables(W).empty());
        W.Save().WriteSaveValue("k", Sjis("値"));
        W.Main.MusicCtrl->SetMusicVolume(35);
        W.Main.MusicCtrl->SetMusicEnabled(false);
        W.Main.MusicCtrl->SoundEnabled = 0;
        W.Platform.Window().SetPosition(120, 45);
    }
    TStringList File = TextToStringList(test::ReadFile(Dir / "story/c_save00.svi"));
    EXPECT_EQ(File,
              (TStringList{Sjis("k=値"), "System.UseMusic=0", "System.UseSound=0",
                           "System.MusicVolume=35", "System.SoundVolume=100", "System.Left=120",
                           "System.Top=45", Sjis("System.Font=ＭＳ ゴシック")}));

    TOpenWork W(Dir.Path(), SaveTestScenario("@rem\n"));
    EXPECT_EQ(W.Save().ReadSaveValue("k"), Sjis("値"));
    EXPECT_EQ(W.Main.MusicCtrl->GetMusicVolume(), 35);
    EXPECT_EQ(W.Main.MusicCtrl->MusicEnabled, 0);
    EXPECT_EQ(W.Access().WindowLeft, 120);
    EXPECT_EQ(W.Platform.Window().Left(), 120);
    EXPECT_EQ(Variables(W), (TStringList{"_musicvolume=35", "_soundvolume=100"}));
}

TEST(SystemFile, NotWrittenWithoutADataDirectory) {
    TTempDir Dir;
    {
        TOpenWork W(Dir.Path(), SaveTestScenario("@rem\n"));
        W.Save().WriteSaveValue("k", "v");
    }
    EXPECT_FALSE(DirectoryExists(Dir / "story"));
}

// --- Folders ---------------------------------------------------------------------------

TEST(SaveGame, AMissingFolderIsAskedForOnceAndNoWritesNothing) {
    TTempDir Dir;
    THeadlessOptions No = TOpenWork::DefaultOptions();
    No.DefaultAnswer = TDialogResult::No;
    {
        TOpenWork W(Dir.Path(), SaveTestScenario("@rem\n"), No);
        EXPECT_FALSE(W.Save().SaveGame(W.DataPath("sub/s.dat")));
        ASSERT_EQ(W.Platform.DialogLog().size(), 1u);
        EXPECT_EQ(W.Platform.DialogLog()[0].Kind, TDialogKind::Warning);
        EXPECT_EQ(SjisToUtf8(W.Platform.DialogLog()[0].Text),
                  "セーブファイルの保存のため\r\n\"" + Dir / "story/sub/" +
                      "\" フォルダを作成します。\r\nよろしいですか？");
    }
    EXPECT_FALSE(DirectoryExists(Dir / "story"));

    TOpenWork W(Dir.Path(), SaveTestScenario("@rem\n"));
    EXPECT_TRUE(W.Save().SaveGame(W.DataPath("sub/s.dat")));
    EXPECT_TRUE(W.Save().SaveGame(W.DataPath("sub/t.dat")));
    EXPECT_EQ(W.Platform.DialogLog().size(), 1u);
    EXPECT_TRUE(FileExists(Dir / "story/sub/t.dat"));
}

// Where the data directory cannot be made, saves, value files and the settings go to the
// reader's own folder, without a question, and are read back from there.
TEST(SaveFolder, ADataDirectoryThatCannotBeMadeSendsFilesToTheReadersFolder) {
    TTempDir Dir;
    test::WriteFile(Dir / "blocker", "a file where the data folder's parent should be");
    const char* Old = std::getenv("XDG_DATA_HOME");
    std::string Saved = Old ? Old : "";
    setenv("XDG_DATA_HOME", (Dir / "xdg").c_str(), 1);
    const std::string Scenario = SaveTestScenario("@rem\n", "DataDirectory=blocker/data\n");
    const std::string Own = Dir / "xdg/narvo/story/";
    {
        TOpenWork W(Dir.Path(), Scenario);
        W.Access().CallPage("b", "q");
        W.Access().Variables.Set_Value("%a%", 3);
        EXPECT_TRUE(W.Save().SaveGame(W.DataPath("s.dat")));
        EXPECT_TRUE(FileExists(Own + "s.dat"));
        ASSERT_TRUE(W.Save().OpenValueFile(W.DataPath("v.dat"), vfCreate));
        W.Save().WriteSaveValue("k", "v");
        W.Save().CloseValueFile();
        EXPECT_TRUE(FileExists(Own + "v.dat"));
        W.Save().WriteSaveValue("stored", "1");
        EXPECT_TRUE(W.Platform.DialogLog().empty());
    }
    EXPECT_TRUE(FileExists(Own + "c_save00.svi"));
    {
        TOpenWork W(Dir.Path(), Scenario);
        EXPECT_EQ(W.Save().ReadSaveValue("stored"), "1");
        ASSERT_TRUE(W.Save().LoadGame(W.DataPath("S.DAT")));
        EXPECT_EQ(Value(W, "a"), "3");
        ASSERT_TRUE(W.Save().OpenValueFile(W.DataPath("v.dat"), vfOpen));
        EXPECT_EQ(W.Save().ReadSaveValue("k"), "v");
    }
    if (Old)
        setenv("XDG_DATA_HOME", Saved.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

// A data directory that exists but may not be written (a work installed read-only).
// Permission bits do not stop the superuser, so the case is tried only for others.
TEST(SaveFolder, AReadOnlyDataDirectoryIsReadAfterTheReadersFolder) {
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
    TTempDir Dir;
    ASSERT_TRUE(ForceDirectories(Dir / "story"));
    test::WriteFile(Dir / "story/c_save00.svi", "shipped=1\r\n");
    chmod((Dir / "story").c_str(), 0555);
    setenv("XDG_DATA_HOME", (Dir / "xdg").c_str(), 1);
    {
        TOpenWork W(Dir.Path(), SaveTestScenario("@rem\n"));
        EXPECT_EQ(W.Save().ReadSaveValue("shipped"), "1");
        W.Save().WriteSaveValue("mine", "2");
    }
    {
        TOpenWork W(Dir.Path(), SaveTestScenario("@rem\n"));
        EXPECT_EQ(W.Save().ReadSaveValue("mine"), "2");
        EXPECT_EQ(W.Save().ReadSaveValue("shipped"), "1");
    }
    chmod((Dir / "story").c_str(), 0755);
    unsetenv("XDG_DATA_HOME");
}

// --- Area averaging --------------------------------------------------------------------

// Against the mean computed in floating point from the overlap of each destination
// pixel with the source pixels, over sizes that divide evenly and sizes that do not.
TEST(AreaAverageScale, EqualsTheMeanOfTheAreaEachPixelCovers) {
    const int Sizes[][4] = {{640, 480, 80, 60}, {1920, 1080, 80, 60}, {37, 23, 80, 60},
                            {101, 77, 13, 9},   {80, 60, 80, 60},     {1, 1, 3, 2}};
    std::mt19937 Rng(11);
    for (const auto& S : Sizes) {
        SCOPED_TRACE(std::to_string(S[0]) + "x" + std::to_string(S[1]));
        TPicture Source(S[0], S[1]);
        for (uint32_t& P : Source.Pixels) P = Rng() & 0xFFFFFF;
        TPicture Dest(S[2], S[3]);
        AreaAverageScale(Source, Dest);
        double Fx = double(S[0]) / S[2], Fy = double(S[1]) / S[3];
        for (int Y = 0; Y < S[3]; ++Y)
            for (int X = 0; X < S[2]; ++X) {
                double Sum[3] = {};
                int Y0 = int(Y * Fy), Y1 = std::min(S[1], int(std::ceil((Y + 1) * Fy)) + 1);
                int X0 = int(X * Fx), X1 = std::min(S[0], int(std::ceil((X + 1) * Fx)) + 1);
                for (int Sy = Y0; Sy < Y1; ++Sy) {
                    double Wy = std::max(0.0, std::min((Y + 1) * Fy, Sy + 1.0) -
                                                  std::max(Y * Fy, double(Sy)));
                    if (Wy <= 0) continue;
                    for (int Sx = X0; Sx < X1; ++Sx) {
                        double Wx = std::max(0.0, std::min((X + 1) * Fx, Sx + 1.0) -
                                                      std::max(X * Fx, double(Sx)));
                        uint32_t P = Source.At(Sx, Sy);
                        for (int C = 0; C < 3; ++C) Sum[C] += Wx * Wy * ((P >> (8 * C)) & 0xFF);
                    }
                }
                uint32_t Got = Dest.At(X, Y);
                for (int C = 0; C < 3; ++C)
                    ASSERT_NEAR(double((Got >> (8 * C)) & 0xFF), Sum[C] / (Fx * Fy), 0.5 + 1e-6)
                        << X << "," << Y << " channel " << C;
            }
    }
}

// --- The command -----------------------------------------------------------------------

namespace {

// The virtual times and markers of the commands a run executes.
struct TTimedTrace {
    std::vector<std::pair<uint64_t, std::string>> Lines;
    void Attach(TOpenWork& W) {
        W.Main.OnCommand = [this, &W](int32_t, const std::string& Marker) {
            const TCommandCtrl& C = W.Access().CommandCtrl;
            Lines.emplace_back(W.Platform.Elapsed(), SjisToUtf8(C.BookName() + "/" + C.PageName()) +
                                                         " " + SjisToUtf8(Marker));
        };
    }
    uint64_t TimeOf(const std::string& What) const {
        for (const auto& [Time, Line] : Lines)
            if (Line == What) return Time;
        ADD_FAILURE() << "no " << What;
        return 0;
    }
};

std::string SaveCtrl(const std::string& Command, const std::string& More = "") {
    return "SaveCtrl.Command=" + Command + "\n" + More + "@SaveCtrl\n";
}

} // namespace

// Values stored and read back into either kind of variable; a variable name of neither
// kind warns and ends the tick, as an unknown word does silently; a file name that would
// leave the data directory is refused and play goes on.
TEST(SaveCtrl, WordsStoreAndReadValuesAndAnswerTheirFlags) {
    TTempDir Dir;
    TOpenWork W(
        Dir.Path(),
        SaveTestScenario("ValueCtrl.ValueVar=%x%\nValueCtrl.LeftValue=5\n@ValueCtrl\n" +
                         SaveCtrl("SaveValue", "SaveCtrl.Key=k\nSaveCtrl.Value=%x%\n") +
                         SaveCtrl("LoadValue", "SaveCtrl.Key=k\nSaveCtrl.Variable=$got$\n") +
                         SaveCtrl("LoadValue", "SaveCtrl.Key=k\nSaveCtrl.Variable=%num%\n") +
                         SaveCtrl("LoadValue", "SaveCtrl.Key=k\nSaveCtrl.Variable=bad\n") +
                         "@rem\n" + SaveCtrl("Nonsense") + "@rem\n" +
                         SaveCtrl("AutoSave", "SaveCtrl.FileName=..\\evil.dat\n") + "@rem\n"));
    TTimedTrace Trace;
    Trace.Attach(W);
    W.Run();
    EXPECT_EQ(Value(W, "got"), "5");
    EXPECT_EQ(Value(W, "num"), "5");
    ASSERT_EQ(W.Platform.DialogLog().size(), 1u);
    EXPECT_EQ(W.Platform.DialogLog()[0].Kind, TDialogKind::Warning);
    EXPECT_EQ(SjisToUtf8(W.Platform.DialogLog()[0].Text),
              "セーブコントロール：\n代入先の変数名が不正です");
    ASSERT_EQ(Trace.Lines.size(), 11u);
    // A flag of 0 ends the tick: the next command comes one tick later.
    EXPECT_EQ(Trace.Lines[6].first, Trace.Lines[5].first + TfrmMain::MainTimerInterval);
    EXPECT_EQ(Trace.Lines[8].first, Trace.Lines[7].first + TfrmMain::MainTimerInterval);
    EXPECT_EQ(Trace.Lines[10].first, Trace.Lines[9].first);
    EXPECT_FALSE(FileExists(Dir / "evil.dat"));
}

// A save made while a message is being revealed (a button that calls a page keeping the
// interpreter's state): loading it shows the scene without the message, then reveals
// the message again from its first character, taking as long as the first time.
TEST(SaveCtrl, ASaveMadeMidMessageRevealsItAgainFromTheStart) {
    TTempDir Dir;
    const std::string Scenario =
        SaveTestScenario("MessageDraw.Text=abcdefgh\n@MessageDraw\n@rem\n");
    uint64_t Whole;
    std::string Path;
    {
        TOpenWork W(Dir.Path(), Scenario);
        TTimedTrace Trace;
        Trace.Attach(W);
        W.Run();
        Whole = Trace.TimeOf("b/p @rem") - Trace.TimeOf("b/p @MessageDraw");
        EXPECT_GE(Whole, 8u * 60u);
    }
    {
        THeadlessOptions Options = TOpenWork::DefaultOptions();
        Options.Until = 200 + 3 * 60 + 30; // the fourth character is on screen
        TOpenWork W(Dir.Path(), Scenario, Options);
        W.Run();
        ASSERT_EQ(W.Access().Process.PlayerMode, pmMessagePause);
        W.Access().CallPageKeepState("b", "q");
        Path = W.DataPath("s.dat");
        ASSERT_TRUE(W.Save().SaveGame(Path));
    }
    TOpenWork W(Dir.Path(), Scenario);
    ASSERT_TRUE(W.Save().LoadGame(Path));
    TPicture Shown = W.Platform.Window().ReadFrame();
    for (uint32_t P : Shown.Pixels) ASSERT_EQ(P & 0xFFFFFF, 0xFFFFFFu);
    TTimedTrace Trace;
    Trace.Attach(W);
    W.Run();
    uint64_t Again = Trace.TimeOf("b/p @rem") - Trace.TimeOf("_system/_reload @Return");
    EXPECT_NEAR(double(Again), double(Whole), 61.0);
    bool Text = false;
    for (uint32_t P : W.Platform.Window().ReadFrame().Pixels) Text |= (P & 0xFFFFFF) != 0xFFFFFF;
    EXPECT_TRUE(Text);
}

// "%_fullscreen%" says whether the window is full screen now: a save made in full screen
// and loaded in a window does not bring back the old answer. The second pass after the
// load knows it is the second from a value kept in the settings, which loads leave alone.
TEST(SaveCtrl, LoadingKeepsTheFullScreenVariableTrue) {
    TTempDir Dir;
    std::string SavePage = "<Book=\"c\">\n<Page=\"s\">\n" +
                           SaveCtrl("AutoSave", "SaveCtrl.FileName=fs.sav\n") +
                           "@Return\n<Page End>\n<Book End>\n";
    TOpenWork W(Dir.Path(),
                SaveTestScenario(
                    "System.Command=FullScreen\n@System\n"
                    "Call.BookName=c\nCall.PageName=s\n@Call\n" +
                        SaveCtrl("LoadValue", "SaveCtrl.Key=done\nSaveCtrl.Variable=%done%\n") +
                        "if.Variable1=%done%\nif.Variable2=1\n@if\n"
                        "ValueCtrl.ValueVar=%after%\nValueCtrl.LeftValue=%_fullscreen%\n"
                        "@ValueCtrl\n@else\n" +
                        SaveCtrl("SaveValue", "SaveCtrl.Key=done\nSaveCtrl.Value=1\n") +
                        "System.Command=WindowMode\n@System\n" +
                        SaveCtrl("AutoLoad", "SaveCtrl.FileName=fs.sav\n") + "@endif\n@rem\n",
                    "", SavePage));
    W.Run();
    EXPECT_EQ(Value(W, "after"), "0");
}
