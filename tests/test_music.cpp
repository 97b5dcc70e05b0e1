// Music and sound on the headless engine: the engine's own clock, the music controller's
// loops, switches, volumes, sound modes and save keys, and the media commands in a whole
// work. Files last as long as a table says (the probe of these tests), and every call the
// engine receives is traced with its virtual time.
#include "app/rtm_main.h"
#include "audio/mus_ctrl.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "platform/headless/headless_platform.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>

using namespace narvo;
using narvo::test::TTempDir;

namespace {

// Durations by file name; a name not listed is a file the engine cannot decode.
const std::map<std::string, uint32_t> Durations = {
    {"theme.ogg", 1000}, {"other.ogg", 3000}, {"bell.wav", 300}, {"long.wav", 1250}};

TMediaDurationProbe TableProbe() {
    return [](const std::string& Path) -> TResultOr<uint32_t> {
        auto Found = Durations.find(ExtractFileName(Path));
        if (Found == Durations.end()) return TResult::Failure(TErrorCode::Unsupported, Path);
        return Found->second;
    };
}

// A headless platform whose media files exist in a temporary folder, with a trace of the
// engine's calls as "TIME CHANNEL EVENT [ARG]".
struct TMediaSetup {
    TTempDir Dir;
    std::vector<std::string> Trace;
    std::unique_ptr<THeadlessPlatform> Platform;

    explicit TMediaSetup(THeadlessOptions Options = {}) {
        for (const auto& [Name, Ms] : Durations) test::WriteFile(Dir / Name, "");
        test::WriteFile(Dir / "broken.ogg", "");
        Options.MediaDuration = TableProbe();
        Platform = std::make_unique<THeadlessPlatform>(Options);
        Platform->SetMediaListener([this](const TMediaRecord& Record) {
            Trace.push_back(std::to_string(Record.Time) + " " + MediaRecordText(Record));
        });
    }
    std::string Path(const std::string& Name) const { return Dir / Name; }
    uint64_t Now() const { return Platform->Elapsed(); }
    // Waits until `Time` (virtual ms since the start) through the one wait primitive.
    void WaitUntil(uint64_t Time) {
        uint32_t Tick = Platform->Clock().TickCount();
        ASSERT_TRUE(Platform->App().WaitUntilTick(Tick + uint32_t(Time - Now())));
    }
    int Count(const std::string& Event) const {
        return int(std::count_if(Trace.begin(), Trace.end(), [&](const std::string& Line) {
            return Line.find(" " + Event) != std::string::npos;
        }));
    }
};

// The music controller on a setup, with the interpreter's steps every 200 ms.
struct TMusicSetup : TMediaSetup {
    TMusicCtrl Music{*Platform};

    void Steps(uint64_t Until) {
        while (Now() + 200 <= Until) {
            WaitUntil(Now() + 200);
            Music.Update();
        }
    }
    std::string Saved(const std::string& Key) {
        TStringList List;
        EXPECT_TRUE(Music.SaveInfo(List));
        return ReadListString(List, Key, "-");
    }
};

} // namespace

TEST(HeadlessMedia, FilesEndOnTheVirtualClockAndTheLoopStopsThere) {
    TMediaSetup S;
    IMedia& Media = S.Platform->Media();
    auto Music = Media.CreatePlayer(TMediaChannel::Music);
    auto Other = Media.CreatePlayer(TMediaChannel::Music);
    auto Sound = Media.CreatePlayer(TMediaChannel::Sound);
    ASSERT_TRUE(Music->Open(S.Path("theme.ogg")));
    ASSERT_TRUE(Sound->Open(S.Path("bell.wav")));
    Music->Run();
    Sound->Run();
    S.WaitUntil(150);
    EXPECT_FALSE(Sound->IsComplete());
    // The wait stops at 300, where the sound ends, and goes on to its own tick.
    S.WaitUntil(2000);
    EXPECT_TRUE(Sound->IsComplete());
    EXPECT_TRUE(Music->IsComplete());
    Music->SetPosition(0);
    EXPECT_FALSE(Music->IsComplete()); // moved: stopped there until it runs
    Music->Run();
    S.WaitUntil(2500);
    Music->SetPosition(0.75); // a playing file goes on from the new place
    S.WaitUntil(2800);
    EXPECT_TRUE(Music->IsComplete());
    // A second music player that runs silences the first, which never ends then.
    Music->SetPosition(0);
    Music->Run();
    ASSERT_TRUE(Other->Open(S.Path("other.ogg")));
    Other->Run();
    S.WaitUntil(5000);
    EXPECT_FALSE(Music->IsComplete());
    Music->Stop();
    Sound->Stop();
    EXPECT_FALSE(Sound->IsComplete()); // stopped and rewound
    EXPECT_EQ(S.Trace, (std::vector<std::string>{
                           "0 music open theme.ogg ok", "0 sound open bell.wav ok", "0 music run",
                           "0 sound run", "300 sound end", "1000 music end", "2000 music rewind",
                           "2000 music run", "2500 music position 0.750", "2750 music end",
                           "2800 music rewind", "2800 music run", "2800 music open other.ogg ok",
                           "2800 music run", "5000 music stop", "5000 sound stop"}));

    // Files that are missing or that the engine cannot play never open, run or end.
    struct {
        std::string Name;
        TErrorCode Code;
    } Failures[] = {{"missing.ogg", TErrorCode::NotFound}, {"broken.ogg", TErrorCode::Unsupported}};
    for (const auto& Case : Failures) {
        EXPECT_EQ(Music->Open(S.Path(Case.Name)).Code(), Case.Code) << Case.Name;
        EXPECT_FALSE(Music->IsOpen());
        Music->Run();
        S.WaitUntil(S.Now() + 10000);
        EXPECT_FALSE(Music->IsComplete());
    }
    EXPECT_EQ(S.Trace.back(), "15000 music open broken.ogg fail");
}

TEST(HeadlessMedia, WithoutAProbeNoFileOpens) {
    TTempDir Dir;
    test::WriteFile(Dir / "theme.ogg", "");
    THeadlessPlatform P;
    auto Player = P.Media().CreatePlayer(TMediaChannel::Sound);
    EXPECT_EQ(Player->Open(Dir / "theme.ogg").Code(), TErrorCode::Unsupported);
    EXPECT_FALSE(Player->IsOpen());
}

TEST(MusicCtrl, LoopCountsPlayTheTrackThatManyTimes) {
    struct {
        int32_t Loop;
        int Runs;     // runs within 10 s of a 1 s track, with steps every 200 ms
        bool Playing; // still the current music then
    } Cases[] = {{1, 1, false}, {2, 2, false}, {3, 3, false}, {0, 11, true}, {-5, 11, true}};
    for (const auto& Case : Cases) {
        TMusicSetup S;
        EXPECT_TRUE(S.Music.PlayMusic(S.Path("theme.ogg"), Case.Loop));
        S.Steps(10000);
        EXPECT_EQ(S.Count("run"), Case.Runs) << Case.Loop;
        EXPECT_EQ(S.Music.MusicPlaying, Case.Playing ? 1 : 0) << Case.Loop;
        EXPECT_EQ(S.Saved("Music.Playing"), Case.Playing ? "1" : "0") << Case.Loop;
        EXPECT_EQ(S.Saved("Music.FileName"), S.Path("theme.ogg"));
    }
    // Each end is noticed by the next step, which rewinds and runs the track again.
    TMusicSetup S;
    S.Music.PlayMusic(S.Path("theme.ogg"), 2);
    S.Steps(3000);
    EXPECT_EQ(S.Trace,
              (std::vector<std::string>{"0 music open theme.ogg ok", "0 music volume 0",
                                        "0 music run", "1000 music end", "1000 music rewind",
                                        "1000 music run", "2000 music end", "2000 music stop"}));
}

TEST(MusicCtrl, MusicSwitchedOffIsRememberedAndRestartsWhenSwitchedOn) {
    TMusicSetup S;
    S.Music.SetMusicEnabled(false);
    EXPECT_TRUE(S.Music.PlayMusic(S.Path("theme.ogg"), 2));
    S.Steps(5000);
    EXPECT_TRUE(S.Trace.empty()); // nothing sounds, nothing counts down
    EXPECT_EQ(S.Saved("Music.Playing"), "1");
    EXPECT_EQ(S.Saved("Music.Loop"), "2");
    S.Music.SetMusicEnabled(true);
    S.Steps(10000);
    EXPECT_EQ(S.Count("open theme.ogg ok"), 1);
    EXPECT_EQ(S.Count("run"), 2); // from the start, with its two plays
    EXPECT_EQ(S.Music.MusicPlaying, 0);

    // Switched off while it plays: stopped and kept; back on, from the beginning.
    S.Music.PlayMusic(S.Path("other.ogg"), 0);
    S.Steps(11000);
    S.Music.SetMusicEnabled(false);
    EXPECT_EQ(S.Trace.back(), "11000 music stop");
    S.Steps(20000);
    EXPECT_EQ(S.Trace.back(), "11000 music stop");
    S.Music.SetMusicEnabled(true);
    EXPECT_EQ(S.Trace.back(), "20000 music run");

    // A track the work stops while music is off does not come back when it is on again.
    S.Music.SetMusicEnabled(false);
    S.Music.StopMusic();
    S.Music.SetMusicEnabled(true);
    EXPECT_EQ(S.Trace.back(), "20000 music stop");
    EXPECT_EQ(S.Saved("Music.Playing"), "0");
}

TEST(MusicCtrl, VolumesAreStoredAlwaysAndAppliedOnlyWithinTheScale) {
    struct {
        int32_t Volume;
        bool Applied;
        const char* Engine; // what the engine was given
    } Cases[] = {{100, true, "0"},     {75, true, "-2500"},         {50, true, "-5000"},
                 {1, true, "-9900"},   {0, true, "-10000"},         {150, false, nullptr},
                 {-1, false, nullptr}, {INT32_MAX, false, nullptr}, {INT32_MIN, false, nullptr}};
    for (const auto& Case : Cases) {
        TMusicSetup S;
        S.Music.PlayMusic(S.Path("theme.ogg"), 0);
        S.Music.PlaySound(S.Path("long.wav"), TMusicCtrl::SoundNormal);
        S.Trace.clear();
        EXPECT_EQ(S.Music.SetMusicVolume(Case.Volume), Case.Applied) << Case.Volume;
        EXPECT_EQ(S.Music.SetSoundVolume(Case.Volume), Case.Applied) << Case.Volume;
        EXPECT_EQ(S.Music.GetMusicVolume(), Case.Volume);
        EXPECT_EQ(S.Music.GetSoundVolume(), Case.Volume);
        EXPECT_EQ(S.Saved("Music.Volume"), std::to_string(Case.Volume));
        std::vector<std::string> Expected;
        if (Case.Engine)
            Expected = {std::string("0 music volume ") + Case.Engine,
                        std::string("0 sound volume ") + Case.Engine};
        EXPECT_EQ(S.Trace, Expected) << Case.Volume;
    }
    // Without a file the volume is kept and given to the next track.
    TMusicSetup S;
    EXPECT_FALSE(S.Music.SetMusicVolume(50));
    S.Music.PlayMusic(S.Path("theme.ogg"), 0);
    EXPECT_EQ(S.Trace.at(1), "0 music volume -5000");
}

TEST(MusicCtrl, SoundModesWaitProtectOrCutOff) {
    TMusicSetup S;
    // Normal: the next sound cuts it off at once.
    S.Music.PlaySound(S.Path("long.wav"), TMusicCtrl::SoundNormal);
    S.Music.PlaySound(S.Path("bell.wav"), TMusicCtrl::SoundNormal);
    EXPECT_EQ(S.Now(), 0u);
    EXPECT_EQ(S.Trace.at(3), "0 sound stop");

    // Protected: the next sound waits for it, polling every 100 ms.
    S.WaitUntil(1000);
    S.Trace.clear();
    S.Music.PlaySound(S.Path("long.wav"), TMusicCtrl::SoundProtect);
    EXPECT_EQ(S.Now(), 1000u); // the protected sound itself does not wait
    S.Music.PlaySound(S.Path("bell.wav"), TMusicCtrl::SoundProtect);
    EXPECT_EQ(S.Now(), 2300u);
    EXPECT_EQ(S.Trace,
              (std::vector<std::string>{"1000 sound stop", "1000 sound open long.wav ok",
                                        "1000 sound volume 0", "1000 sound run", "2250 sound end",
                                        "2300 sound stop", "2300 sound open bell.wav ok",
                                        "2300 sound volume 0", "2300 sound run"}));

    // Wait: the call returns once it has played, and the mode is normal again.
    S.Trace.clear();
    S.Music.PlaySound(S.Path("bell.wav"), TMusicCtrl::SoundWait);
    EXPECT_EQ(S.Now(), 2900u); // the protected bell (until 2600), then 300 ms polled
    EXPECT_EQ(S.Music.SoundMode, TMusicCtrl::SoundNormal);
    EXPECT_EQ(S.Music.SoundPlaying, 0);
    EXPECT_EQ(S.Trace.back(), "2900 sound stop");

    // Switched off: nothing happens, not even a wait.
    S.Trace.clear();
    S.Music.SoundEnabled = 0;
    S.Music.PlaySound(S.Path("long.wav"), TMusicCtrl::SoundWait);
    EXPECT_EQ(S.Now(), 2900u);
    EXPECT_TRUE(S.Trace.empty());

    // A file that is missing or broken is skipped: nothing plays and nobody waits.
    S.Music.SoundEnabled = 1;
    for (const char* Name : {"missing.wav", "broken.ogg"}) {
        S.Music.PlaySound(S.Path(Name), TMusicCtrl::SoundWait);
        EXPECT_EQ(S.Now(), 2900u) << Name;
        EXPECT_EQ(S.Music.SoundPlaying, 0) << Name;
    }
}

TEST(MusicCtrl, AMissingTrackIsCurrentButNeverPlays) {
    TMusicSetup S;
    EXPECT_FALSE(S.Music.PlayMusic(S.Path("missing.ogg"), 0));
    S.Steps(5000);
    EXPECT_EQ(S.Trace, std::vector<std::string>{"0 music open missing.ogg fail"});
    EXPECT_EQ(S.Saved("Music.FileName"), S.Path("missing.ogg"));
    EXPECT_EQ(S.Saved("Music.Playing"), "1");
}

TEST(MusicCtrl, SaveKeysRoundTripAndMissingKeysMeanSilence) {
    TMusicSetup S;
    S.Music.SetMusicVolume(40);
    S.Music.SetSoundVolume(60);
    S.Music.PlayMusic(S.Path("theme.ogg"), 3);
    S.Steps(1200); // one play done
    TStringList Saved;
    S.Music.SaveInfo(Saved);
    EXPECT_EQ(Saved, (TStringList{"Music.FileName=" + S.Path("theme.ogg"), "Music.Playing=1",
                                  "Music.Loop=2", "Music.Volume=40", "Sound.Volume=60"}));

    // Loading a list without music keys stops music and sound and sets both volumes to 100.
    S.Music.PlaySound(S.Path("long.wav"), TMusicCtrl::SoundNormal);
    S.Trace.clear();
    EXPECT_TRUE(S.Music.LoadInfo({}));
    EXPECT_EQ(S.Trace, (std::vector<std::string>{"1200 music stop", "1200 sound stop",
                                                 "1200 music volume 0", "1200 sound volume 0"}));
    EXPECT_EQ(S.Music.MusicPlaying, 0);
    EXPECT_EQ(S.Music.SoundPlaying, 0);
    EXPECT_EQ(S.Music.GetMusicVolume(), 100);
    EXPECT_EQ(S.Music.GetSoundVolume(), 100);

    // Loading the saved list plays the track from the start with the plays it had left.
    S.Trace.clear();
    S.Music.LoadInfo(Saved);
    EXPECT_EQ(S.Trace,
              (std::vector<std::string>{"1200 music volume -6000", "1200 sound volume -4000",
                                        "1200 music open theme.ogg ok", "1200 music volume -6000",
                                        "1200 music run"}));
    S.Steps(10000);
    EXPECT_EQ(S.Count("run"), 2);
    EXPECT_EQ(S.Music.MusicPlaying, 0);

    // With music switched off, a save without music leaves nothing to come back.
    S.Music.PlayMusic(S.Path("theme.ogg"), 0);
    S.Music.SetMusicEnabled(false);
    S.Music.LoadInfo({});
    size_t Before = S.Trace.size();
    S.Music.SetMusicEnabled(true);
    EXPECT_EQ(S.Music.MusicPlaying, 0);
    EXPECT_EQ(S.Trace.size(), Before);
}

// The commands in a whole work: "@Music" with a loop, the three sound modes, a file that
// is nowhere, and the System words.
TEST(MediaCommands, AWorkPlaysMusicAndSoundsAtTheirTimes) {
    TTempDir Dir;
    for (const auto& [Name, Ms] : Durations) test::WriteFile(Dir / Name, "");
    std::string Utf8 = R"(///
<Head="Narvo">
FileType=NV5
StartBook=b
StartPage=p
<Head End>
<Book="b">
<Page="p">
Music.FileName=THEME.OGG
Music.Loop=2
@Music
Sound.FileName=long.wav
Sound.Protect=0
@Sound
Sound.FileName=bell.wav
@Sound
Sound.FileName=long.wav
@Sound
Sound.FileName=bell.wav
Sound.Wait=1
@Sound
Sound.FileName=nowhere.wav
Sound.Wait=1
@Sound
System.Command=MusicVolume
System.Volume=50
@System
System.Command=SoundDisable
@System
Sound.FileName=long.wav
Sound.Wait=1
@Sound
System.Command=MusicDisable
@System
@MusicStop
System.Command=MusicEnable
@System
<Page End>
<Book End>
)";
    std::string Work;
    for (const std::string& Line : TextToStringList(Utf8)) Work += Utf8ToSjis(Line) + "\r\n";
    test::WriteFile(Dir / "work.nvf", Work);

    THeadlessOptions Options;
    Options.MediaDuration = TableProbe();
    Options.Until = 60000;
    THeadlessPlatform Platform(Options);
    std::vector<std::string> Trace;
    Platform.SetMediaListener([&](const TMediaRecord& Record) {
        Trace.push_back(std::to_string(Record.Time) + " " + MediaRecordText(Record));
    });
    TPlayerStart Start;
    Start.PlayerPath = "/nonexistent/narvo";
    Start.PackagePath = Dir / "work.nvf";
    Start.LibraryPath = std::string(NARVO_BUILD_DIR) + "/narvort5.nvl";
    TStringList Values;
    RunPlayer(
        Platform, Start,
        [&](TfrmMain& Main) {
            Main.OnCommand = [&](int32_t Index, const std::string&) {
                if (Main.AccessControl->CommandCtrl.BookName() != "b") return;
                Trace.push_back(std::to_string(Platform.Elapsed()) + " cmd " +
                                std::to_string(Index));
            };
        },
        [&](TfrmMain& Main) { Main.AccessControl->Variables.Copy_Values(Values); });

    // Every media command answers 1, so the step loop runs them all in one tick, except
    // where a sound holds it.
    EXPECT_EQ(Trace,
              (std::vector<std::string>{
                  // The music and a normal sound start; the next sound cuts it off.
                  "200 cmd 0", "200 music open theme.ogg ok", "200 music volume 0", "200 music run",
                  "200 cmd 1", "200 sound open long.wav ok", "200 sound volume 0", "200 sound run",
                  "200 cmd 2", "200 sound stop", "200 sound open bell.wav ok", "200 sound volume 0",
                  "200 sound run",
                  // The protected bell holds the next sound until it has ended.
                  "200 cmd 3", "500 sound end", "500 sound stop", "500 sound open long.wav ok",
                  "500 sound volume 0", "500 sound run",
                  // That one is protected too and holds the waited-for bell, which
                  // holds the step; the music ends meanwhile, unnoticed.
                  "500 cmd 4", "1200 music end", "1750 sound end", "1800 sound stop",
                  "1800 sound open bell.wav ok", "1800 sound volume 0", "1800 sound run",
                  "2100 sound end", "2100 sound stop",
                  // The next step rewinds the music for its second play.
                  "2100 music rewind", "2100 music run",
                  // A file that is nowhere, then the System words: a volume, sounds
                  // off (the waited-for sound is skipped), music off, a stop while
                  // it is off, and music on again with nothing left to play.
                  "2100 cmd 5", "2100 cmd 6", "2100 music volume -5000", "2100 cmd 7", "2100 cmd 8",
                  "2100 cmd 9", "2100 music stop", "2100 cmd 10", "2100 cmd 11"}));
    EXPECT_EQ(ReadListString(Values, "_musicvolume", "-"), "50");
}
