// Command handlers of the main window for music and sound ("@Music", "@Sound",
// "@MusicStop") and the "@System" words that switch them and set their volumes. A file
// the work names but that is nowhere is skipped without a message.
#include "app/rtm_main.h"

namespace narvo {

uint8_t TfrmMain::Exec_Music(TNarvoCommand& Command) {
    std::string File = AccessControl->ResolveMediaFile(Command.ReadString("Music.FileName", ""));
    if (File != TNarvoAccessControl::NoEntry)
        MusicCtrl->PlayMusic(File, Command.ReadInteger("Music.Loop", 0));
    return 1;
}

uint8_t TfrmMain::Exec_Sound(TNarvoCommand& Command) {
    std::string File = AccessControl->ResolveMediaFile(Command.ReadString("Sound.FileName", ""));
    uint8_t Mode = Command.ReadBool("Sound.Wait", false)     ? TMusicCtrl::SoundWait
                   : Command.ReadBool("Sound.Protect", true) ? TMusicCtrl::SoundProtect
                                                             : TMusicCtrl::SoundNormal;
    // In wait mode this returns once the sound has played; meanwhile timer ticks are
    // dropped by the step loop's re-entrancy flag.
    if (File != TNarvoAccessControl::NoEntry) MusicCtrl->PlaySound(File, Mode);
    return 1;
}

uint8_t TfrmMain::Exec_MusicStop(TNarvoCommand&) {
    MusicCtrl->StopMusic();
    return 1;
}

void TfrmMain::System_MusicEnable(int32_t) {
    MusicCtrl->SetMusicEnabled(true);
}
void TfrmMain::System_MusicDisable(int32_t) {
    MusicCtrl->SetMusicEnabled(false);
}
void TfrmMain::System_SoundEnable(int32_t) {
    MusicCtrl->SoundEnabled = 1;
}
void TfrmMain::System_SoundDisable(int32_t) {
    MusicCtrl->SoundEnabled = 0;
}

void TfrmMain::System_MusicVolume(int32_t Volume) {
    MusicCtrl->SetMusicVolume(Volume);
    AccessControl->Variables.Set_Value("%_musicvolume%", Volume);
}

void TfrmMain::System_SoundVolume(int32_t Volume) {
    MusicCtrl->SetSoundVolume(Volume);
    AccessControl->Variables.Set_Value("%_soundvolume%", Volume);
}

} // namespace narvo
