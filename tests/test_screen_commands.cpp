// Whole works through the player's loop on the headless clock: messages revealed at their
// pace with their markers, waits and pages; pictures and layers addressed by name; the
// windows made from the work's settings and the opening picture. Frames are checked
// against independent layouts and pictures made here, not against the player's own
// buffers.
#include "app/rtm_lists.h"
#include "app/rtm_main.h"
#include "platform/bitmap.h"
#include "platform/encoding.h"
#include "platform/headless/headless_platform.h"
#include "probe_script.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <map>

using namespace narvo;
using narvo::test::Sjis;
using narvo::test::TProbe;
using narvo::test::TTempDir;

namespace {

const std::string RuntimeLibrary = std::string(NARVO_BUILD_DIR) + "/narvort5.nvl";
const std::string KeyMarkerPng = std::string(NARVO_TEST_DATA) + "/../../runtime/_keywait_char.png";
const std::string PageMarkerPng =
    std::string(NARVO_TEST_DATA) + "/../../runtime/_pagewait_char.png";

constexpr uint32_t White = 0xFFFFFF;

struct TPlayOptions {
    std::string Head; // header lines besides "FileType"
    std::vector<TProbe> Probes;
    std::optional<TDialogResult> Answer;
    uint64_t Until = 20000;
    // Every frame the window presents, with the player as it stands then.
    std::function<void(const TPicture&, TfrmMain&)> OnPresent;
};

struct TPlay {
    bool Finished = false;
    uint64_t EndTime = 0;
    std::vector<TDialogRecord> Dialogs;
    std::vector<std::string> Trace;                         // "TIME MARKER" in UTF-8
    std::vector<std::pair<uint64_t, std::string>> Messages; // time, "LAYER: TEXT" in UTF-8
    std::vector<uint64_t> Presents;                         // times of presented frames
    TPicture Frame;                                         // the last frame shown

    std::string DialogText(size_t I) const { return SjisToUtf8(Dialogs.at(I).Text); }
    // Presents from `From` on.
    std::vector<uint64_t> PresentsFrom(uint64_t From) const {
        std::vector<uint64_t> Out;
        for (uint64_t T : Presents)
            if (T >= From) Out.push_back(T);
        return Out;
    }
    // The time at which the command with that marker first ran, or -1.
    int64_t TimeOf(const std::string& Marker) const {
        for (const std::string& Line : Trace) {
            size_t Space = Line.find(' ');
            if (Line.substr(Space + 1) == Marker) return std::stoll(Line.substr(0, Space));
        }
        return -1;
    }
};

// A folder with a work and its pictures, played from a plain scenario file.
class TWork {
public:
    // An opaque picture (a 24-bit BMP) beside the scenario, every pixel from a function of
    // its position.
    void Picture(const std::string& Name, int W, int H, uint32_t (*Colour)(int X, int Y)) {
        TPicture P(W, H);
        for (int Y = 0; Y < H; ++Y)
            for (int X = 0; X < W; ++X) P.Row(Y)[X] = Colour(X, Y);
        ASSERT_TRUE(SaveBmpFile(Dir_ / Name, P));
    }

    TPlay Play(const std::string& Body, const TPlayOptions& Options = {}) {
        std::string Text = "///\n<Head=\"Narvo\">\nFileType=NV5\nStartBook=b\nStartPage=p\n" +
                           Options.Head + "<Head End>\n<Book=\"b\">\n<Page=\"p\">\n" + Body +
                           "<Page End>\n<Book End>\n";
        std::string Bytes;
        for (const std::string& Line : TextToStringList(Text)) Bytes += Sjis(Line) + "\r\n";
        test::WriteFile(Dir_ / "work.nvf", Bytes);

        THeadlessOptions Headless;
        Headless.Until = Options.Until;
        Headless.DefaultAnswer = Options.Answer;
        THeadlessPlatform Platform(Headless);
        std::vector<TScriptEvent> Script;
        test::AddProbeShots(Script, Options.Probes);
        Platform.SetScript(std::move(Script));

        TPlay Run;
        TfrmMain* Main = nullptr;
        Platform.SetShotHandler([&](const std::string& Index) {
            if (Main) test::RunProbe(Options.Probes, Index, *Main);
        });
        Platform.SetPresentListener([&](const TPicture& Frame) {
            Run.Presents.push_back(Platform.Elapsed());
            if (Options.OnPresent && Main) Options.OnPresent(Frame, *Main);
        });
        TPlayerStart Start;
        Start.PlayerPath = "/nonexistent/narvo";
        Start.PackagePath = Dir_ / "work.nvf";
        Start.LibraryPath = RuntimeLibrary;
        RunPlayer(
            Platform, Start,
            [&](TfrmMain& M) {
                Main = &M;
                M.OnCommand = [&](int32_t, const std::string& Marker) {
                    Run.Trace.push_back(std::to_string(Platform.Elapsed()) + " " +
                                        SjisToUtf8(Marker));
                };
                M.OnMessage = [&](const std::string& Layer, const std::string& Text) {
                    Run.Messages.emplace_back(Platform.Elapsed(),
                                              SjisToUtf8(Layer) + ": " + SjisToUtf8(Text));
                };
            },
            [&](TfrmMain&) { Main = nullptr; });
        Run.Finished = Platform.StopReason() == THeadlessPlatform::TStopReason::Terminated;
        Run.EndTime = Platform.Elapsed();
        Run.Dialogs = Platform.DialogLog();
        Run.Frame = Platform.Window().ReadFrame();
        return Run;
    }

    std::string Path(const std::string& Name) const { return Dir_ / Name; }

private:
    TTempDir Dir_;
};

// Options for a work whose main window is W by H, with more header lines if given.
TPlayOptions Sized(int W, int H, const std::string& More = "") {
    TPlayOptions Options;
    Options.Head =
        "ImageWidth=" + std::to_string(W) + "\nImageHeight=" + std::to_string(H) + "\n" + More;
    return Options;
}

std::string Message(const std::string& Text, const std::string& More = "") {
    return "MessageDraw.Text=" + Text + "\n" + More + "@MessageDraw\n";
}

TLasScreen& MainScreen(TfrmMain& Main) {
    return *Main.ScreenControl->GetWindow(0)->Screen;
}

TLasLayer& LayerNamed(TfrmMain& Main, const std::string& Utf8Name) {
    TLasLayer* Layer = Main.ScreenControl->FindLayer(0, Sjis(Utf8Name));
    EXPECT_NE(Layer, nullptr) << Utf8Name;
    return *Layer;
}

TLasLayer& TextLayer(TfrmMain& Main) {
    return LayerNamed(Main, "テキストレイヤー");
}

// A message laid out the way the text layer lays it, by the surface alone: 16 points, black,
// the default face, on a W by H picture; then drawn onto white as a frame would show it.
TPicture ExpectedPage(const std::string& Utf8Text, int W, int H) {
    TLasGraphic Text;
    Text.SetSize(W, H);
    Text.Font = TFont{Sjis("ＭＳ ゴシック"), 16, 0, false, false};
    Text.Text = Sjis(Utf8Text);
    Text.LayoutText();
    TLasGraphic Frame;
    Frame.SetSize(W, H);
    Text.DrawTo(Frame, 0, 0, W, H, 0, 0);
    TPicture Out(W, H);
    Frame.PaintTo(Out, 0, 0);
    return Out;
}

// Frame 0 of a wait marker as it shows over white.
TPicture MarkerOverWhite(const std::string& Png) {
    TLasGraphic Marker;
    EXPECT_TRUE(Marker.LoadPngFile(Png));
    int W = Marker.Width() / 2, H = Marker.Height();
    TLasGraphic Back;
    Back.SetSize(W, H);
    Marker.DrawTo(Back, 0, 0, W, H, 0, 0);
    TPicture Out(W, H);
    Back.PaintTo(Out, 0, 0);
    return Out;
}

// Whether the frame at (X, Y) holds exactly the picture.
::testing::AssertionResult ShowsAt(const TPicture& Frame, const TPicture& Part, int X, int Y) {
    for (int J = 0; J < Part.Height; ++J)
        for (int I = 0; I < Part.Width; ++I)
            if (Frame.At(X + I, Y + J) != Part.At(I, J))
                return ::testing::AssertionFailure()
                       << "differs at " << X + I << "," << Y + J << ": " << std::hex
                       << Frame.At(X + I, Y + J) << " instead of " << Part.At(I, J);
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult SamePicture(const TPicture& A, const TPicture& B) {
    if (A.Width != B.Width || A.Height != B.Height)
        return ::testing::AssertionFailure() << "sizes differ";
    return ShowsAt(A, B, 0, 0);
}

// The right edge of a text's first line in the text layer's layout (the marker's left).
int RightEdgeOf(const std::string& Utf8Text) {
    TLasGraphic Text;
    Text.SetSize(400, 100);
    Text.Font = TFont{Sjis("ＭＳ ゴシック"), 16, 0, false, false};
    Text.Text = Sjis(Utf8Text);
    Text.LayoutText();
    int Right = 0;
    for (TTextEventRecord E = Text.NextTextEvent(); E.Code == evChar && E.CellY == 0;
         E = Text.NextTextEvent())
        Right = E.CellX + E.CellWidth;
    return Right;
}

int LineHeight() {
    TFont Font{Sjis("ＭＳ ゴシック"), 16, 0, false, false};
    return FindFontInstance(Font).Height();
}

} // namespace

// --- Messages ------------------------------------------------------------------------------

// Each character of a message appears `CharWait` ms after the one before (60, or 20 and
// 120 after the speed tags), line ends take no time, each character is one small update
// of the window, and the next command runs when the last pause has run out.
TEST(Messages, CharactersAppearOneAfterAnotherAtTheirPace) {
    TWork Work;
    TPlay Run = Work.Play(Message("ab<FAST>cd<SLOW>e#f") + "@rem\n", Sized(320, 120));
    ASSERT_EQ(Run.Messages.size(), 1u);
    EXPECT_EQ(Run.Messages[0], std::make_pair(uint64_t(200), std::string("テキストレイヤー: "
                                                                         "ab<FAST>cd<SLOW>e#f")));
    // The hidden layer painted at 200; a, b at 60 ms; c, d at 20 ms; e; f after e's 120 ms;
    // the whole frame when f's 120 ms have passed (from the message's end, then from the
    // step that ends the effect).
    EXPECT_EQ(Run.PresentsFrom(200),
              (std::vector<uint64_t>{200, 201, 261, 321, 341, 361, 481, 601, 601}));
    EXPECT_EQ(Run.TimeOf("@rem"), 601);
    EXPECT_TRUE(SamePicture(Run.Frame, ExpectedPage("ab<FAST>cd<SLOW>e#f", 320, 120)));
}

// With all defaults a message goes into the text layer, which takes the whole window.
TEST(Messages, TheTextLayerTakesTheWindowsSize) {
    TWork Work;
    TPlayOptions Options = Sized(200, 90);
    bool Checked = false;
    Options.Probes.push_back({1000, [&](TfrmMain& Main) {
                                  TLasLayer& L = TextLayer(Main);
                                  EXPECT_EQ(L.PosLeft, 0);
                                  EXPECT_EQ(L.PosTop, 0);
                                  EXPECT_EQ(L.Width, 200);
                                  EXPECT_EQ(L.Height, 90);
                                  EXPECT_EQ(L.Graphic.Width(), 200);
                                  EXPECT_EQ(L.Graphic.Height(), 90);
                                  EXPECT_TRUE(L.Visible);
                                  EXPECT_TRUE(L.FileName.empty());
                                  Checked = true;
                              }});
    TPlay Run = Work.Play(
        Message("一行目#二行目") + "@Effect\n@Effect\n@Effect\n@Effect\n@Effect\n", Options);
    EXPECT_TRUE(Checked);
    EXPECT_TRUE(SamePicture(Run.Frame, ExpectedPage("一行目#二行目", 200, 90)));
}

// "None" shows the whole text at once and lets the next command run in the same tick.
TEST(Messages, WithoutEffectTheTextShowsAtOnce) {
    TWork Work;
    TPlay Run =
        Work.Play(Message("すぐに", "MessageDraw.Effect=None\n") + "@rem\n", Sized(160, 40));
    EXPECT_EQ(Run.TimeOf("@rem"), 200);
    EXPECT_EQ(Run.PresentsFrom(200), (std::vector<uint64_t>{200}));
    EXPECT_TRUE(SamePicture(Run.Frame, ExpectedPage("すぐに", 160, 40)));
}

// A key wait in mid-line shows the key marker just right of the last revealed character,
// standing on the line's bottom; it alternates its two frames every half second; after
// the key it goes and the line goes on where it stopped.
TEST(Messages, AKeyWaitInMidLineShowsItsMarkerAfterTheLastCharacter) {
    TWork Work;
    const int X = RightEdgeOf("ab"), Y = LineHeight() - 16; // the marker is 16 high
    TPicture Marker = MarkerOverWhite(KeyMarkerPng);
    TPlayOptions Options = Sized(160, 60);
    // a at 201, b at 261; the pass at 321 shows the marker and waits for a key.
    Options.Probes.push_back({330, [&](TfrmMain& Main) {
                                  const TNarvoProcess& P = Main.AccessControl->Process;
                                  EXPECT_EQ(P.PlayerMode, pmMessagePause);
                                  EXPECT_EQ(P.WaitCancelAnykeyClick, 1);
                                  EXPECT_EQ(P.WaitCancelTimer, 0);
                                  const TDynamicLayerList* Item =
                                      MainScreen(Main).DynamicLayer.Items();
                                  ASSERT_NE(Item, nullptr);
                                  EXPECT_EQ(Item->Property.AttrID, DLAttrWaitMarker);
                                  EXPECT_EQ(Item->Property.Left, X);
                                  EXPECT_EQ(Item->Property.Top, Y);
                                  TPicture Frame = Main.Platform.Window().ReadFrame();
                                  EXPECT_TRUE(ShowsAt(Frame, Marker, X, Y));
                              }});
    // The half-second work of the tick at 800 has moved it to its second frame.
    Options.Probes.push_back({850, [&](TfrmMain& Main) {
                                  TPicture Frame = Main.Platform.Window().ReadFrame();
                                  EXPECT_FALSE(ShowsAt(Frame, Marker, X, Y));
                                  Main.AccessControl->Process.ReleaseWait(); // the reader's key
                              }});
    TPlay Run = Work.Play(Message("ab<KEY>cd") + "@rem\n", Options);
    // The tick at 1000 goes on: c, then d 60 ms later, then the end.
    EXPECT_EQ(Run.TimeOf("@rem"), 1120);
    EXPECT_TRUE(SamePicture(Run.Frame, ExpectedPage("abcd", 160, 60)));
}

// A message longer than the window shows its page marker at the end of the first page,
// waits for a key, and then clears the first page and reveals the second from its top in
// the style the first page ended in.
TEST(Messages, ASecondPageFollowsAKeyInTheStyleTheFirstEndedIn) {
    TWork Work;
    const int Line = LineHeight();
    const int W = 120, H = 2 * Line + 3; // two lines fit, the third does not
    TPicture Marker = MarkerOverWhite(PageMarkerPng);
    const int X = RightEdgeOf("<B><clRed>二"), Y = 2 * Line - 16;
    TPlayOptions Options = Sized(W, H);
    // One, two (each a character and a line end), then the page wait at 321.
    Options.Probes.push_back({330, [&](TfrmMain& Main) {
                                  EXPECT_EQ(Main.AccessControl->Process.WaitCancelAnykeyClick, 1);
                                  TPicture Frame = Main.Platform.Window().ReadFrame();
                                  EXPECT_TRUE(ShowsAt(Frame, Marker, X, Y));
                                  Main.AccessControl->Process.ReleaseWait();
                              }});
    // The tick at 400 takes the marker away and clears the page; three shows at 401.
    Options.Probes.push_back({420, [&](TfrmMain& Main) {
                                  EXPECT_EQ(MainScreen(Main).DynamicLayer.ItemCount(), 0);
                                  TPicture Frame = Main.Platform.Window().ReadFrame();
                                  TPicture Page = ExpectedPage("<B><clRed>三", W, H);
                                  EXPECT_TRUE(SamePicture(Frame, Page));
                              }});
    TPlay Run = Work.Play(Message("<B><clRed>一#二#三") + "@rem\n", Options);
    EXPECT_EQ(Run.TimeOf("@rem"), 461);
    EXPECT_TRUE(SamePicture(Run.Frame, ExpectedPage("<B><clRed>三", W, H)));
}

// "W" waits its tenths of a second; "W" 0 ends the pass without arming any wait, so the
// reveal goes straight on at the next step.
TEST(Messages, TimedWaitsInsideTheText) {
    struct {
        const char* Text;
        uint64_t Probe;   // a moment after the wait's pass
        int32_t Mode;     // the process then
        uint8_t Timer;    // whether a wait timer is armed then
        uint64_t NextRem; // when the next command runs
    } Cases[] = {
        // a at 201; the wait's pass at 261; b at 262 (W0) or 761 (W5); its 60 ms.
        {"a<W0>b", 262, pmMessageEffect, 0, 322},
        {"a<W5>b", 300, pmMessagePause, 1, 821},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Text);
        TWork Work;
        TPlayOptions Options = Sized(100, 40);
        Options.Probes.push_back({C.Probe, [&](TfrmMain& Main) {
                                      const TNarvoProcess& P = Main.AccessControl->Process;
                                      EXPECT_EQ(P.PlayerMode, C.Mode);
                                      EXPECT_EQ(P.WaitCancelTimer, C.Timer);
                                      EXPECT_EQ(P.WaitCancelAnykeyClick, 0);
                                  }});
        TPlay Run = Work.Play(Message(C.Text) + "@rem\n", Options);
        EXPECT_EQ(Run.TimeOf("@rem"), int64_t(C.NextRem));
    }
}

// In the direct display revealed characters reach the window only with the next whole
// frame (a marker, the end), and nothing is paced that nobody would see; skipping runs
// through the pauses between characters and through key waits.
TEST(Messages, DirectDisplayAndSkipping) {
    struct {
        const char* Word;
        std::vector<uint64_t> Presents;
        int64_t NextRem;
    } Cases[] = {
        // At 201 a, b, c drawn unseen, then the marker's frame; the key at 300; the tick at
        // 400 runs to the end. The marker leaves with that last frame.
        {"MessageDirect", {200, 201, 400, 400}, 400},
        // Every character is painted, with no pause between them; the key wait passes at
        // the next step.
        {"MessageSkip", {200, 201, 201, 201, 201, 202, 202, 202, 202, 202, 202}, 202},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Word);
        TWork Work;
        TPlayOptions Options = Sized(100, 40);
        Options.Probes.push_back(
            {300, [](TfrmMain& Main) { Main.AccessControl->Process.ReleaseWait(); }});
        TPlay Run = Work.Play("System.Command=" + std::string(C.Word) + "\n@System\n" +
                                  Message("abc<KEY>def") + "@rem\n",
                              Options);
        EXPECT_EQ(Run.PresentsFrom(200), C.Presents);
        EXPECT_EQ(Run.TimeOf("@rem"), C.NextRem);
        EXPECT_TRUE(SamePicture(Run.Frame, ExpectedPage("abcdef", 100, 40)));
    }
}

// Each character reaches the window as a small update that leaves exactly the pixels a
// whole refresh and paint would: the composed layers with the dynamic items over them,
// here an item lying across the text, and a key marker that comes and goes.
TEST(Messages, EachRevealedCharacterShowsWhatAWholeRefreshWould) {
    TWork Work;
    TPlayOptions Options = Sized(120, 50);
    Options.Probes.push_back({100, [](TfrmMain& Main) {
                                  auto Item = std::make_unique<TDynamicLayerList>();
                                  TLasGraphic Pic;
                                  Pic.SetAlphaMode(amAlpha);
                                  Pic.SetSize(30, 30);
                                  Pic.FillRect(0, 0, 30, 30, 0xFF0000);
                                  Pic.MakeHalfTranslucent();
                                  Item->Property.Image.FileName = "band.png";
                                  ASSERT_TRUE(Item->BuildPicture(&Pic));
                                  Item->Property.Left = 20;
                                  Item->Property.Top = 5;
                                  Main.ScreenControl->AddDynamicLayer(0, std::move(Item));
                              }});
    int Checked = 0;
    Options.OnPresent = [&](const TPicture& Shown, TfrmMain& Main) {
        TLasScreen& Screen = MainScreen(Main);
        if (Screen.DynamicLayer.ItemCount() == 0) return;
        TLasGraphic Whole;
        Whole.Assign(Screen.LayersGraphic);
        Screen.DynamicLayer.DrawItems(Whole);
        TPicture Want(Whole.Width(), Whole.Height());
        Whole.PaintTo(Want, 0, 0);
        EXPECT_TRUE(SamePicture(Shown, Want));
        ++Checked;
    };
    Options.Probes.push_back(
        {500, [](TfrmMain& Main) { Main.AccessControl->Process.ReleaseWait(); }});
    Work.Play(Message("重な<KEY>る文字#の上") + "@rem\n", Options);
    // The start, seven characters, the marker coming and going, the end twice.
    EXPECT_EQ(Checked, 12);
}

// A message into another layer keeps that layer's place and size; with Layer.Move it
// takes the given area.
TEST(Messages, AnotherLayerKeepsItsRectangleUnlessMoved) {
    TWork Work;
    TPixelRect Kept, Moved;
    TPlayOptions Options = Sized(200, 100,
                                 "<Head End>\n<Head=\"LayerList\">\nLayerCount=2\n"
                                 "Layer.1.LayerName=窓\n");
    Options.Probes.push_back({1000, [&](TfrmMain& Main) {
                                  TLasLayer& L = LayerNamed(Main, "窓");
                                  Kept = {L.PosLeft, L.PosTop, L.Width, L.Height};
                                  EXPECT_EQ(L.Graphic.Width(), 100);
                              }});
    Options.Probes.push_back({3000, [&](TfrmMain& Main) {
                                  TLasLayer& L = LayerNamed(Main, "窓");
                                  Moved = {L.PosLeft, L.PosTop, L.Width, L.Height};
                                  EXPECT_EQ(L.Graphic.Height(), 100); // 0 took the window's
                              }});
    std::string Body = "Layer.Name=窓\nLayer.Pos.Change=1\nLayer.Pos.Left=10\nLayer.Pos.Top=20\n"
                       "Layer.Size.Change=1\nLayer.Size.Width=100\nLayer.Size.Height=40\n"
                       "@LayerCtrl\n" +
                       Message("窓へ", "MessageDraw.Layer=窓\nMessageDraw.Effect=None\n") +
                       "@Effect\n@Effect\n@Effect\n@Effect\n@Effect\n@Effect\n@Effect\n" +
                       Message("移動", "MessageDraw.Layer=窓\nMessageDraw.Effect=None\n"
                                       "MessageDraw.Layer.Move=1\nMessageDraw.Area.Left=5\n"
                                       "MessageDraw.Area.Top=6\nMessageDraw.Area.Width=50\n") +
                       "@Effect\n@Effect\n@Effect\n@Effect\n@Effect\n@Effect\n@Effect\n@Effect\n";
    TPlay Run = Work.Play(Body, Options);
    EXPECT_TRUE(Run.Dialogs.empty());
    EXPECT_EQ(Kept.X, 10);
    EXPECT_EQ(Kept.Y, 20);
    EXPECT_EQ(Kept.W, 100);
    EXPECT_EQ(Kept.H, 40);
    EXPECT_EQ(Moved.X, 5);
    EXPECT_EQ(Moved.Y, 6);
    EXPECT_EQ(Moved.W, 50);
    EXPECT_EQ(Moved.H, 100);
}

// --- Pictures and layers ---------------------------------------------------------------------

namespace {

uint32_t Gradient(int X, int Y) {
    return uint32_t((X * 4) << 16 | (Y * 4) << 8 | 0x40);
}
uint32_t Green(int, int) {
    return 0x00C000;
}

// Whether the frame shows the picture that `Colour` makes, W by H, at (X, Y), cut to the
// frame.
bool FrameShowsPicture(const TPicture& Frame, int X, int Y, int W, int H,
                       uint32_t (*Colour)(int, int)) {
    for (int J = 0; J < H && Y + J < Frame.Height; ++J)
        for (int I = 0; I < W && X + I < Frame.Width; ++I)
            if (Frame.At(X + I, Y + J) != Colour(I, J)) return false;
    return true;
}

} // namespace

// A picture goes into the background layer by default, shows at its own size, and the
// text layer is hidden by the refresh that follows.
TEST(Pictures, GraphicDrawShowsThePictureAtItsOwnSizeAndHidesTheText) {
    TWork Work;
    Work.Picture("bg.bmp", 50, 30, Gradient);
    TPlayOptions Options = Sized(80, 40);
    Options.Probes.push_back({1000, [](TfrmMain& Main) {
                                  TLasLayer& Back = LayerNamed(Main, "背景レイヤー");
                                  EXPECT_TRUE(Back.Visible);
                                  EXPECT_EQ(Back.FileName, "bg.bmp");
                                  EXPECT_EQ(Back.Width, 0);
                                  EXPECT_FALSE(TextLayer(Main).Visible);
                              }});
    TPlay Run = Work.Play(Message("文字", "MessageDraw.Effect=None\n") +
                              "GraphicDraw.FileName=bg.bmp\n@GraphicDraw\n@Effect\n@Effect\n"
                              "@Effect\n@Effect\n@Effect\n@Effect\n",
                          Options);
    EXPECT_TRUE(Run.Dialogs.empty());
    EXPECT_TRUE(FrameShowsPicture(Run.Frame, 0, 0, 50, 30, Gradient));
    EXPECT_EQ(Run.Frame.At(60, 35), White); // beyond the picture: the base
}

// A picture that cannot be loaded asks whether to go on: Abort ends the player, Ignore
// goes on after "@GraphicDraw"'s own box.
TEST(Pictures, APictureThatFailsWithAbortAndWithIgnore) {
    for (TDialogResult Answer : {TDialogResult::Abort, TDialogResult::Ignore}) {
        SCOPED_TRACE(DialogResultName(Answer));
        TWork Work;
        TPlayOptions Options;
        Options.Answer = Answer;
        TPlay Run = Work.Play("GraphicDraw.FileName=nowhere.png\n@GraphicDraw\n@rem\n", Options);
        ASSERT_GE(Run.Dialogs.size(), 1u);
        EXPECT_EQ(Run.Dialogs[0].Kind, TDialogKind::Error);
        EXPECT_EQ(Run.Dialogs[0].Buttons, TDialogButtons::AbortIgnore);
        EXPECT_EQ(Run.DialogText(0),
                  "画像ファイル「nowhere.png」の読み込みに失敗しました\nこのファイルが存在しないか"
                  "、このファイルを読み込むためのSusieプラグインが必要です。");
        EXPECT_TRUE(Run.Finished);
        if (Answer == TDialogResult::Abort) {
            EXPECT_EQ(Run.Dialogs.size(), 1u);
            EXPECT_EQ(Run.TimeOf("@rem"), -1);
        } else {
            ASSERT_EQ(Run.Dialogs.size(), 2u);
            EXPECT_EQ(Run.DialogText(1), "画像「nowhere.png」の読み込みができません");
            EXPECT_EQ(Run.TimeOf("@rem"), 200);
        }
    }
}

// With Layer.Move, AutoSize and EffectAreaLimit the layer stands at (left, top) at the
// picture's own size, and the transition runs over (left, top) with width and height 0:
// from there to the frame's edges. Nothing left of or above that corner ever changes.
TEST(Pictures, MovedAutoSizedWithItsTransitionLimitedToTheArea) {
    TWork Work;
    Work.Picture("face.bmp", 30, 20, Green);
    TPlayOptions Options = Sized(64, 48);
    int EffectFrames = 0;
    Options.OnPresent = [&](const TPicture& Shown, TfrmMain& Main) {
        if (!MainScreen(Main).InEffect) return;
        ++EffectFrames;
        for (int Y = 0; Y < 48; ++Y)
            for (int X = 0; X < 64; ++X)
                if (X < 10 || Y < 8) {
                    ASSERT_EQ(Shown.At(X, Y), White) << X << "," << Y;
                }
    };
    TPixelRect Rect{-1, -1, -1, -1};
    Options.Probes.push_back({900, [&](TfrmMain& Main) {
                                  Main.ScreenControl->GetLayerRect(0, Sjis("背景レイヤー"), Rect);
                              }});
    TPlay Run = Work.Play("GraphicDraw.FileName=face.bmp\nGraphicDraw.EffectType=LeftTo\n"
                          "GraphicDraw.Layer.Move=1\nGraphicDraw.Area.Left=10\n"
                          "GraphicDraw.Area.Top=8\nGraphicDraw.Area.Width=5\n"
                          "GraphicDraw.Area.Height=5\nGraphicDraw.EffectAreaLimit=1\n"
                          "@GraphicDraw\n@rem\n@Effect\n@Effect\n@Effect\n@Effect\n",
                          Options);
    EXPECT_GT(EffectFrames, 2);
    EXPECT_GT(Run.TimeOf("@rem"), 200); // the transition took its time
    EXPECT_EQ(Rect.X, 10);
    EXPECT_EQ(Rect.Y, 8);
    EXPECT_EQ(Rect.W, 0);
    EXPECT_EQ(Rect.H, 0);
    EXPECT_TRUE(FrameShowsPicture(Run.Frame, 10, 8, 30, 20, Green));
    EXPECT_EQ(Run.Frame.At(9, 8), White);
    EXPECT_EQ(Run.Frame.At(40, 28), White);
}

// Effect names compare byte for byte: "fadein" runs no transition, "Fadein" does.
TEST(Pictures, EffectNamesInAnotherLetterCaseRunNoTransition) {
    for (const char* Name : {"fadein", "Fadein"}) {
        SCOPED_TRACE(Name);
        TWork Work;
        Work.Picture("bg.bmp", 16, 16, Gradient);
        TPlay Run =
            Work.Play("GraphicDraw.FileName=bg.bmp\nGraphicDraw.EffectType=" + std::string(Name) +
                          "\n@GraphicDraw\n@rem\n",
                      Sized(32, 32));
        bool Runs = std::string(Name) == "Fadein";
        EXPECT_EQ(Run.TimeOf("@rem"), Runs ? 1400 : 200);
        EXPECT_TRUE(FrameShowsPicture(Run.Frame, 0, 0, 16, 16, Gradient));
    }
}

// "@LayerCtrl" by groups: a picture change shows the picture at its own size; "Clear" (also
// the default file name) empties it; positions, sizes and view positions take operands,
// and a negative view position counts as 0.
TEST(Pictures, LayerCtrlGroups) {
    TWork Work;
    Work.Picture("face.bmp", 30, 20, Green);
    struct TSeen {
        int32_t Left, Top, W, H, ViewLeft, ViewTop;
        bool Visible;
        std::string File;
        int PicW;
    };
    std::vector<TSeen> Seen;
    auto Look = [&](TfrmMain& Main) {
        TLasLayer& L = LayerNamed(Main, "背景レイヤー");
        Seen.push_back({L.PosLeft, L.PosTop, L.Width, L.Height, L.ViewLeft, L.ViewTop, L.Visible,
                        L.FileName, L.Graphic.Width()});
    };
    TPlayOptions Options = Sized(64, 48);
    Options.Probes = {{300, Look}, {500, Look}, {700, Look}};
    std::string Layer = "Layer.Name=背景レイヤー\n";
    TPlay Run = Work.Play(
        "ValueCtrl.ValueVar=%x%\nValueCtrl.LeftValue=7\n@ValueCtrl\n" + Layer +
            "Layer.Visible.Change=1\nLayer.Image.Change=1\nLayer.Image.FileName=face.bmp\n"
            "Layer.Pos.Change=1\nLayer.Pos.Left=%x%\nLayer.Pos.Top=3\n@LayerCtrl\n@Effect\n" +
            Layer +
            "Layer.Size.Change=1\nLayer.Size.Width=%x%\nLayer.ViewPos.Change=1\n"
            "Layer.ViewPos.Left=-4\nLayer.ViewPos.Top=2\n@LayerCtrl\n@Effect\n" +
            Layer +
            "Layer.Image.Change=1\nLayer.Visible.Change=1\nLayer.Visible.Show=0\n@LayerCtrl\n"
            "@Effect\n@Effect\n",
        Options);
    EXPECT_TRUE(Run.Dialogs.empty());
    ASSERT_EQ(Seen.size(), 3u);
    EXPECT_EQ(Seen[0].Left, 7);
    EXPECT_EQ(Seen[0].Top, 3);
    EXPECT_EQ(Seen[0].W, 0);
    EXPECT_TRUE(Seen[0].Visible);
    EXPECT_EQ(Seen[0].File, "face.bmp");
    EXPECT_EQ(Seen[0].PicW, 30);
    EXPECT_EQ(Seen[1].W, 7);
    EXPECT_EQ(Seen[1].H, 0); // an empty operand
    EXPECT_EQ(Seen[1].ViewLeft, 0);
    EXPECT_EQ(Seen[1].ViewTop, 2);
    EXPECT_FALSE(Seen[2].Visible);
    EXPECT_EQ(Seen[2].File, "");
    EXPECT_EQ(Seen[2].PicW, 10);
}

// A layer name that window 0 does not have is told once per command, and play goes on.
TEST(Pictures, AMissingLayerIsToldOncePerCommand) {
    const char* Bodies[] = {
        "MessageDraw.Layer=ない\nMessageDraw.Text=x\n@MessageDraw\n",
        "GraphicDraw.Layer=ない\nGraphicDraw.FileName=x.png\n@GraphicDraw\n",
        "Layer.Name=ない\nLayer.Visible.Change=1\nLayer.Pos.Change=1\nLayer.Size.Change=1\n"
        "Layer.Image.Change=1\n@LayerCtrl\n",
    };
    for (const char* Body : Bodies) {
        SCOPED_TRACE(Body);
        TWork Work;
        TPlay Run = Work.Play(std::string(Body) + "@rem\n");
        ASSERT_EQ(Run.Dialogs.size(), 1u);
        EXPECT_EQ(Run.Dialogs[0].Kind, TDialogKind::Plain);
        EXPECT_EQ(Run.DialogText(0), "debug - error:\n layername not found:ない");
        EXPECT_EQ(Run.TimeOf("@rem"), 200);
    }
}

// In the older drawing a picture into the background layer goes into the window's base
// layer, which keeps the background layer's visibility; so does a message into it.
TEST(Pictures, LegacyModeFlattensTheBackground) {
    TWork Work;
    Work.Picture("bg.bmp", 40, 30, Gradient);
    TPlayOptions Options = Sized(40, 30, "LegacyMode=1\n");
    bool Checked = false;
    Options.Probes.push_back(
        {300, [&](TfrmMain& Main) { EXPECT_FALSE(LayerNamed(Main, "背景レイヤー").Visible); }});
    Options.Probes.push_back({1000, [&](TfrmMain& Main) {
                                  TPicture Base(40, 30);
                                  MainScreen(Main).BaseLayer->Graphic.PaintTo(Base, 0, 0);
                                  // Below the message's line the base holds the picture.
                                  for (int Y = 24; Y < 30; ++Y)
                                      for (int X = 0; X < 40; ++X)
                                          ASSERT_EQ(Base.At(X, Y), Gradient(X, Y));
                                  Checked = true;
                              }});
    TPlay Run = Work.Play("GraphicDraw.FileName=bg.bmp\n@GraphicDraw\n@Effect\n" +
                              Message("上", "MessageDraw.Layer=背景レイヤー\n"
                                            "MessageDraw.Effect=None\n") +
                              "@Effect\n@Effect\n@Effect\n@Effect\n@Effect\n@Effect\n",
                          Options);
    EXPECT_TRUE(Checked);
    EXPECT_TRUE(Run.Dialogs.empty());
    // The message went into the base over the picture: its glyphs show, black.
    bool Glyph = false;
    for (int Y = 0; Y < 20; ++Y)
        for (int X = 0; X < 20; ++X) Glyph |= Run.Frame.At(X, Y) == 0;
    EXPECT_TRUE(Glyph);
}

// --- Windows and start-up --------------------------------------------------------------------

// Window 0 has, bottom to top, the base, the background, the work's layers in number
// order and the text layer; the client area takes window 0's size; the opening picture
// shows before the first command.
TEST(Windows, LayersSizeAndOpeningPicture) {
    TWork Work;
    Work.Picture("open.bmp", 24, 24, Green);
    TPlayOptions Options =
        Sized(100, 60,
              "Opening=open.bmp\n<Head End>\n<Head=\"LayerList\">\nLayerCount=3\n"
              "Layer.1.LayerName=一\nLayer.2.LayerName=二\n");
    TDebugLists Lists;
    TPicture Before;
    Options.Probes.push_back({100, [&](TfrmMain& Main) {
                                  CollectDebugLists(*Main.AccessControl, *Main.ScreenControl,
                                                    Lists);
                                  Before = Main.Platform.Window().ReadFrame();
                              }});
    Work.Play("@rem\n", Options);
    std::vector<std::string> Layers;
    for (const std::string& Line : Lists.LayerLines) Layers.push_back(SjisToUtf8(Line));
    EXPECT_EQ(Layers, (std::vector<std::string>{"テキストレイヤー=非表示", "二=非表示", "一=非表示",
                                                "背景レイヤー=open.bmp", "="}));
    EXPECT_EQ(Before.Width, 100);
    EXPECT_EQ(Before.Height, 60);
    EXPECT_TRUE(FrameShowsPicture(Before, 0, 0, 24, 24, Green));
}

// A window size the player cannot make is told and replaced by the default.
TEST(Windows, ImpossibleSizesAreReplaced) {
    struct {
        const char* Head;
        int W, H;
    } Cases[] = {
        {"ImageWidth=0\nImageHeight=-5\n", 640, 480},
        {"ImageWidth=100000\nImageHeight=200\n", 640, 480},
        {"ImageWidth=800\nImageHeight=600\n", 800, 600},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Head);
        TWork Work;
        TPlayOptions Options;
        Options.Head = C.Head;
        TPlay Run = Work.Play("@rem\n", Options);
        EXPECT_EQ(Run.Frame.Width, C.W);
        EXPECT_EQ(Run.Frame.Height, C.H);
        // A replaced size is said in a warning box; a size that can be made is not.
        bool Replaced = C.W == 640 && C.H == 480;
        ASSERT_EQ(Run.Dialogs.size(), Replaced ? 1u : 0u);
        if (Replaced) {
            EXPECT_EQ(Run.Dialogs[0].Kind, TDialogKind::Warning);
        }
    }
}

// The lists the debug window and replays show: hidden layers, items by picture, by the
// first 32 characters of their text or as "Unknown", variables sorted without regard to
// letter case.
TEST(Windows, DebugListsOfTheScreenAndTheVariables) {
    TWork Work;
    TDebugLists Lists;
    TPlayOptions Options;
    Options.Probes.push_back({300, [&](TfrmMain& Main) {
                                  auto Add = [&](const std::string& File, const std::string& Text) {
                                      auto Item = std::make_unique<TDynamicLayerList>();
                                      Item->Property.Image.FileName = Sjis(File);
                                      Item->Property.Text.Text = Sjis(Text);
                                      Main.ScreenControl->AddDynamicLayer(0, std::move(Item));
                                  };
                                  Add("", "");
                                  Add("", std::string(30, 'x') + "あいう");
                                  Add("ボタン.png", "text too");
                                  CollectDebugLists(*Main.AccessControl, *Main.ScreenControl,
                                                    Lists);
                              }});
    Work.Play("ValueCtrl.ValueVar=%b%\nValueCtrl.LeftValue=2\n@ValueCtrl\n"
              "ValueCtrl.ValueVar=%A%\nValueCtrl.LeftValue=1\n@ValueCtrl\n"
              "StringCtrl.StringVar=$z$\nStringCtrl.Text=1\n@StringCtrl\n@Effect\n@Effect\n",
              Options);
    std::vector<std::string> Items;
    for (const std::string& Line : Lists.DynamicLayerLines) Items.push_back(SjisToUtf8(Line));
    EXPECT_EQ(Items,
              (std::vector<std::string>{"ボタン.png", std::string(30, 'x') + "あい", "Unknown"}));
    EXPECT_EQ(Lists.ValueLines, (TStringList{"A=1", "b=2"}));
    EXPECT_EQ(Lists.StringLines, (TStringList{"z=1"}));
    ASSERT_GE(Lists.ProcessLines.size(), 4u);
    EXPECT_EQ(Lists.ProcessLines[0], "Stack.BookName=b");
    EXPECT_EQ(Lists.ProcessLines[2], "Stack.CommandIndex=4");
    EXPECT_EQ(Lists.ProcessLines[3], "@StackBorder");
}
