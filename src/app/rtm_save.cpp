// Command handler of the main window for "@SaveCtrl": saving and loading the whole play
// state, value files, and single values read into variables or stored, one row per word.
// Every file the command names lies in the data directory (or, where that cannot be
// written, in the reader's own folder: save/save_folder.h); a name that would leave it
// is refused.
#include "app/rtm_main.h"

#include "platform/encoding.h"

#include <string_view>

namespace narvo {

namespace {

// A word of "SaveCtrl.Command": whether it works on the file "SaveCtrl.FileName" names,
// and what it does, answering the continue flag.
struct TSaveWord {
    std::string_view Word;
    bool NamesFile;
    uint8_t (*Action)(TfrmMain& Main, TNarvoCommand& Command, const std::string& Path);
};

constexpr TSaveWord SaveWords[] = {
    {"LoadValue", false,
     [](TfrmMain& Main, TNarvoCommand& Command, const std::string&) {
         return Main.Exec_LoadValue(Command);
     }},
    {"SaveValue", false,
     [](TfrmMain& Main, TNarvoCommand& Command, const std::string&) {
         return Main.Exec_SaveValue(Command);
     }},
    {"Open", true,
     [](TfrmMain& Main, TNarvoCommand&, const std::string& Path) -> uint8_t {
         Main.SaveSystem->OpenValueFile(Path, vfOpen);
         return 1;
     }},
    {"Create", true,
     [](TfrmMain& Main, TNarvoCommand&, const std::string& Path) -> uint8_t {
         Main.SaveSystem->OpenValueFile(Path, vfCreate);
         return 1;
     }},
    {"Append", true,
     [](TfrmMain& Main, TNarvoCommand&, const std::string& Path) -> uint8_t {
         Main.SaveSystem->OpenValueFile(Path, vfAppend);
         return 1;
     }},
    {"Close", false,
     [](TfrmMain& Main, TNarvoCommand&, const std::string&) -> uint8_t {
         Main.SaveSystem->CloseValueFile();
         return 1;
     }},
    {"AutoSave", true,
     [](TfrmMain& Main, TNarvoCommand&, const std::string& Path) -> uint8_t {
         Main.SaveSystem->SaveGame(Path);
         return 1;
     }},
    {"AutoLoad", true,
     [](TfrmMain& Main, TNarvoCommand&, const std::string& Path) -> uint8_t {
         // The save's variables hold whether the window was full screen when it was
         // made; the work must go on reading whether it is now.
         TVariableCtrl& Variables = Main.AccessControl->Variables;
         if (Main.SaveSystem->LoadGame(Path) &&
             Variables.Get_Value("%_fullscreen%") != Main.FullScreen)
             Variables.Set_Value("%_fullscreen%", Main.FullScreen);
         return 1;
     }},
};

} // namespace

uint8_t TfrmMain::Exec_SaveCtrl(TNarvoCommand& Command) {
    std::string Word = Command.ReadString("SaveCtrl.Command", "");
    for (const TSaveWord& Row : SaveWords) {
        if (Row.Word != Word) continue;
        std::string Path;
        if (Row.NamesFile) {
            std::optional<std::string> InData =
                SaveSystem->DataFilePath(Command.ReadString("SaveCtrl.FileName", ""));
            // Refused (and said why): the command does nothing else.
            if (!InData) return 1;
            Path = std::move(*InData);
        }
        return Row.Action(*this, Command, Path);
    }
    // An unknown word ends the tick without a message.
    return 0;
}

// The value stored under "SaveCtrl.Key" into the variable "SaveCtrl.Variable".
uint8_t TfrmMain::Exec_LoadValue(TNarvoCommand& Command) {
    std::string Variable = Command.ReadString("SaveCtrl.Variable", "");
    std::string Value = SaveSystem->ReadSaveValue(Command.ReadString("SaveCtrl.Key", ""));
    TVariableCtrl& Variables = AccessControl->Variables;
    if (!Variable.empty() && Variable[0] == '%') {
        Variables.Set_Value(Variable, TextToInt(Value, 0));
        return 1;
    }
    if (!Variable.empty() && Variable[0] == '$') {
        Variables.Set_Text(Variable, Value);
        return 1;
    }
    Platform.Dialogs().MessageBox(TDialogKind::Warning, TDialogButtons::Ok,
                                  NARVO_SJIS("セーブコントロール：\n代入先の変数名が不正です"));
    return 0;
}

// "SaveCtrl.Value", its variables filled in, stored under "SaveCtrl.Key".
uint8_t TfrmMain::Exec_SaveValue(TNarvoCommand& Command) {
    std::string Key = Command.ReadString("SaveCtrl.Key", "");
    SaveSystem->WriteSaveValue(
        Key, AccessControl->Variables.Get_Text(Command.ReadString("SaveCtrl.Value", "")));
    return 1;
}

} // namespace narvo
