// The music controller: one music channel and one sound channel over the platform's
// media players. Music repeats a given number of times or for ever; a sound can hold
// the interpreter until it ends, or protect itself from being cut off by the next one.
// Both can be switched off and their volumes set; the state goes into save files.
#pragma once

#include "platform/media.h"
#include "system/icm_sub.h"

#include <cstdint>
#include <memory>
#include <string>

namespace narvo {

class TPlatform;

// One channel's player: a media engine player that is either closed or holds one open
// file. Every operation on a closed player does nothing, so a file that failed to open
// never runs, never rewinds and never counts as played to its end.
class CPlayer {
public:
    CPlayer(IMedia& Media, TMediaChannel Channel);
    ~CPlayer();
    CPlayer(const CPlayer&) = delete;
    CPlayer& operator=(const CPlayer&) = delete;

    void Close();
    // Paths may be of any length: the engine takes them as they are.
    bool Open(const std::string& Path);
    void Run();
    // Stops and rewinds to the start.
    void Stop();
    void SetPosition(double Seconds);
    // True once the open file has played to its end.
    bool IsComplete();
    // Volume 0 to 100, linear in decibels: v * 100 - 10000 hundredths of a decibel.
    // False, changing nothing, without an open file or outside 0 to 100.
    bool SetVolume(int32_t Volume);

private:
    std::unique_ptr<IMediaPlayer> Graph_; // the engine's player; its file is ours
};

class TMusicCtrl {
public:
    // Sound waits keep the application's messages flowing through `Platform`.
    explicit TMusicCtrl(TPlatform& Platform);
    ~TMusicCtrl();
    TMusicCtrl(const TMusicCtrl&) = delete;
    TMusicCtrl& operator=(const TMusicCtrl&) = delete;

    // Sound modes of `PlaySound`.
    static constexpr uint8_t SoundWait = 0;    // the step waits until the sound has played
    static constexpr uint8_t SoundProtect = 1; // the next sound waits for this one to end
    static constexpr uint8_t SoundNormal = 2;  // the next sound cuts this one off

    // Plays `Path` as the music, `Loop` times (0 or less: for ever). With music off the
    // track is only remembered. The result of opening it; true when music is off.
    bool PlayMusic(const std::string& Path, int32_t Loop);
    void StopMusic();
    // Called on every interpreter step: counts and repeats finished music.
    void Update();
    // Plays `Path` on the sound channel in a mode above; waiting keeps messages flowing.
    void PlaySound(const std::string& Path, uint8_t Mode);
    void StopSound();
    void SetMusicEnabled(bool Enabled);
    bool SetMusicVolume(int32_t Volume);
    bool SetSoundVolume(int32_t Volume);
    int32_t GetMusicVolume() const { return MusicVolume; }
    int32_t GetSoundVolume() const { return SoundVolume; }

    // The save keys "Music.FileName", "Music.Playing", "Music.Loop", "Music.Volume" and
    // "Sound.Volume".
    bool SaveInfo(TStringList& List);
    bool LoadInfo(const TStringList& List);

    CPlayer MusicPlayer;
    CPlayer SoundPlayer;
    std::string MusicFile; // full path (UTF-8) of the current music, or empty
    uint8_t MusicPlaying = 0;
    uint8_t SoundPlaying = 0;
    int32_t MusicLoop = 0; // plays left: 0 for ever
    uint8_t SoundMode = SoundNormal;
    int32_t MusicVolume = 100;
    int32_t SoundVolume = 100;
    uint8_t MusicEnabled = 1;
    uint8_t SoundEnabled = 1; // callers switch it directly

private:
    // Waits until the sound has played, 100 ms at a time, with messages delivered
    // meanwhile; gives up when the application ends.
    void WaitForSound();

    TPlatform& Platform_;
};

} // namespace narvo
