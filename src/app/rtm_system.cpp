// Command handler of the main window for "@System": the switches a work turns for the
// reader (message display, music and sound, volumes, full screen), one row per word.
#include "app/rtm_main.h"

#include "platform/encoding.h"

#include <string_view>

namespace narvo {

namespace {

// A word of "System.Command" and what it does; every listed word answers the flag 1.
struct TSystemWord {
    std::string_view Word;
    void (TfrmMain::*Action)(int32_t Volume);
};

constexpr TSystemWord SystemWords[] = {
    {"MessageSkip", &TfrmMain::System_MessageSkip},
    {"MessageEffect", &TfrmMain::System_MessageEffect},
    {"MessageDirect", &TfrmMain::System_MessageDirect},
    {"MusicEnable", &TfrmMain::System_MusicEnable},
    {"MusicDisable", &TfrmMain::System_MusicDisable},
    {"SoundEnable", &TfrmMain::System_SoundEnable},
    {"SoundDisable", &TfrmMain::System_SoundDisable},
    {"MusicVolume", &TfrmMain::System_MusicVolume},
    {"SoundVolume", &TfrmMain::System_SoundVolume},
    {"FullScreen", &TfrmMain::System_FullScreen},
    {"WindowMode", &TfrmMain::System_WindowMode},
};

} // namespace

uint8_t TfrmMain::Exec_System(TNarvoCommand& Command) {
    std::string Word = Command.ReadString("System.Command", "");
    int32_t Volume = Command.ReadInteger("System.Volume", 100);
    for (const TSystemWord& Row : SystemWords) {
        if (Row.Word != Word) continue;
        (this->*Row.Action)(Volume);
        return 1;
    }
    Platform.Dialogs().MessageBox(TDialogKind::Plain, TDialogButtons::Ok,
                                  NARVO_SJIS("debug: error report:\n不明なシステムコマンド「") +
                                      Word + NARVO_SJIS("」が発行されました"));
    return 0;
}

// Pauses inside messages are passed until the next wait or left click.
void TfrmMain::System_MessageSkip(int32_t) {
    AccessControl->Process.SetMessageSkip();
}

// Each revealed character is painted as it appears.
void TfrmMain::System_MessageEffect(int32_t) {
    ScreenControl->MessageDisplayMode = mdEffect;
}

// Revealed characters show with the next whole frame: a wait marker, or the end.
void TfrmMain::System_MessageDirect(int32_t) {
    ScreenControl->MessageDisplayMode = mdDirect;
}

} // namespace narvo
