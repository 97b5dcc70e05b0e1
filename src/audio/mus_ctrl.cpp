#include "audio/mus_ctrl.h"

#include "platform/platform.h"

namespace narvo {

// --- CPlayer -----------------------------------------------------------------------------

CPlayer::CPlayer(IMedia& Media, TMediaChannel Channel) : Graph_(Media.CreatePlayer(Channel)) {
    NARVO_CHECK(Graph_ != nullptr);
}

CPlayer::~CPlayer() {
    Close();
}

void CPlayer::Close() {
    Graph_->Close();
}

bool CPlayer::Open(const std::string& Path) {
    // The engine closes what was open first, and stays closed when the file fails.
    return Graph_->Open(Path).Ok();
}

void CPlayer::Run() {
    if (Graph_->IsOpen()) Graph_->Run();
}

void CPlayer::Stop() {
    // The engine's stop rewinds to the start as well.
    if (Graph_->IsOpen()) Graph_->Stop();
}

void CPlayer::SetPosition(double Seconds) {
    if (Graph_->IsOpen()) Graph_->SetPosition(Seconds);
}

bool CPlayer::IsComplete() {
    return Graph_->IsComplete();
}

bool CPlayer::SetVolume(int32_t Volume) {
    // Works may write any number: the scale is computed wide so that it cannot overflow.
    int64_t Hundredths = int64_t(Volume) * 100 - 10000;
    if (!Graph_->IsOpen() || Hundredths < MediaVolumeSilent || Hundredths > MediaVolumeFull)
        return false;
    return Graph_->SetVolume(int32_t(Hundredths)).Ok();
}

// --- TMusicCtrl --------------------------------------------------------------------------

TMusicCtrl::TMusicCtrl(TPlatform& Platform)
    : MusicPlayer(Platform.Media(), TMediaChannel::Music),
      SoundPlayer(Platform.Media(), TMediaChannel::Sound), Platform_(Platform) {}

TMusicCtrl::~TMusicCtrl() = default;

bool TMusicCtrl::PlayMusic(const std::string& Path, int32_t Loop) {
    bool Opened = true;
    if (MusicEnabled == 1) {
        StopMusic();
        Opened = MusicPlayer.Open(Path);
        if (Opened) {
            MusicPlayer.SetVolume(MusicVolume);
            MusicPlayer.Run();
        }
    }
    // A track that failed to open is still the current one: it is saved as such.
    MusicFile = Path;
    MusicPlaying = 1;
    MusicLoop = Loop;
    return Opened;
}

void TMusicCtrl::StopMusic() {
    if (MusicPlaying != 1) return;
    // With music switched off the player is already silent; the track is forgotten all
    // the same, so that switching music on later never brings back a track the work
    // stopped, or one that a loaded save does not have.
    if (MusicEnabled == 1) MusicPlayer.Stop();
    MusicPlaying = 0;
    MusicLoop = 0;
}

void TMusicCtrl::Update() {
    if (MusicPlaying != 1 || !MusicPlayer.IsComplete()) return;
    if (MusicLoop > 0) {
        --MusicLoop;
        if (MusicLoop == 0) {
            StopMusic();
            return;
        }
    }
    MusicPlayer.SetPosition(0);
    MusicPlayer.Run();
}

void TMusicCtrl::PlaySound(const std::string& Path, uint8_t Mode) {
    if (SoundEnabled != 1) return;
    if (SoundMode == SoundProtect && SoundPlaying == 1) WaitForSound();
    StopSound();
    if (!SoundPlayer.Open(Path)) return;
    SoundPlayer.SetVolume(SoundVolume);
    SoundPlayer.Run();
    SoundPlaying = 1;
    SoundMode = Mode;
    if (Mode == SoundWait) {
        WaitForSound();
        StopSound();
        SoundMode = SoundNormal;
    }
}

void TMusicCtrl::WaitForSound() {
    IApplication& App = Platform_.App();
    IClock& Clock = Platform_.Clock();
    while (!SoundPlayer.IsComplete()) {
        // Pending messages first, then 100 ms (with what arrives meanwhile delivered).
        App.ProcessMessages();
        if (!App.WaitUntilTick(Clock.TickCount() + 100)) return;
    }
}

void TMusicCtrl::StopSound() {
    if (SoundEnabled != 1 || SoundPlaying != 1) return;
    SoundPlayer.Stop();
    SoundPlaying = 0;
    SoundMode = SoundNormal;
}

void TMusicCtrl::SetMusicEnabled(bool Enabled) {
    uint8_t Flag = Enabled ? 1 : 0;
    if (Flag == MusicEnabled) return;
    if (MusicPlaying == 1) {
        if (Flag == 1 && !MusicFile.empty()) {
            // The remembered track starts again from the beginning, with its plays left.
            MusicPlayer.Open(MusicFile);
            MusicPlayer.SetVolume(MusicVolume);
            MusicPlayer.Run();
        } else if (Flag == 0) {
            MusicPlayer.Stop();
        }
    }
    MusicEnabled = Flag;
}

bool TMusicCtrl::SetMusicVolume(int32_t Volume) {
    MusicVolume = Volume;
    return MusicPlayer.SetVolume(Volume);
}

bool TMusicCtrl::SetSoundVolume(int32_t Volume) {
    SoundVolume = Volume;
    return SoundPlayer.SetVolume(Volume);
}

bool TMusicCtrl::SaveInfo(TStringList& List) {
    WriteListString(List, "Music.FileName", MusicFile);
    WriteListBool(List, "Music.Playing", MusicPlaying == 1);
    WriteListInteger(List, "Music.Loop", MusicLoop);
    WriteListInteger(List, "Music.Volume", MusicVolume);
    WriteListInteger(List, "Sound.Volume", SoundVolume);
    return true;
}

bool TMusicCtrl::LoadInfo(const TStringList& List) {
    StopMusic();
    StopSound();
    std::string File = ReadListString(List, "Music.FileName", "");
    bool Playing = ReadListBool(List, "Music.Playing", false);
    int32_t Loop = ReadListInteger(List, "Music.Loop", 0);
    SetMusicVolume(ReadListInteger(List, "Music.Volume", 100));
    SetSoundVolume(ReadListInteger(List, "Sound.Volume", 100));
    if (!File.empty() && Playing)
        PlayMusic(File, Loop);
    else
        StopMusic();
    return true;
}

} // namespace narvo
