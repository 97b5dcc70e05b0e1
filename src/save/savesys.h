// The save system: save files of the whole play state (position and call stack, the
// screen's layers and dynamic items, variables, music), value files through which a
// work reads and adds single values of a save (dates and thumbnails on a load screen),
// and the system settings file "c_save00.svi" that keeps the reader's switches,
// volumes, window position and the values a work stores outside any value file.
//
// Nothing the reader has saved is ever lost to a failed write: every file is written to
// a temporary file beside it, flushed to disk and renamed over the old one, so a crash,
// a kill or a full disk leaves the old file or the new one, whole. A save is read and
// checked whole before anything of the running work changes, so a damaged save loads
// nothing. Where the data directory cannot be written, the files go to a folder of the
// reader's own (save_folder.h).
#pragma once

#include "data/pkg.h"
#include "graphics/scrnctrl_save.h"
#include "save/save_folder.h"
#include "system/icm_sub.h"
#include "system/result.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace narvo {

class TLasGraphic;
class TMusicCtrl;
class TNarvoAccessControl;
class TPlatform;
class TScreenControl;
struct TLocalTime;

// Modes of `OpenValueFile`.
constexpr int32_t vfOpen = 0;
constexpr int32_t vfCreate = 1;
constexpr int32_t vfAppend = 2;

// `ValueFileMode`.
constexpr uint8_t vmNone = 0;
constexpr uint8_t vmReading = 1;
constexpr uint8_t vmWriting = 2;

// What a save file brings back, read and checked whole before any of it is used.
struct TSaveFileContents {
    TStringList Info;  // "savefile.info"
    TStringList Stack; // "stack.info", top first
    TScreenSaveInfo Screen;
    std::string Values; // "valuevar.info"
    std::string Texts;  // "stringvar.info"
};

// The entries of a save besides "savefile.info" (read before, for its version): the call
// stack, which must hold a position to play on from, the screen's entries (with or
// without the background picture), and the two variable lists. Missing or damaged
// entries fail the read.
TResult ReadSaveBody(PkgReader& Reader, bool WithBackground, TSaveFileContents& Out);

class TSaveSystem {
public:
    static constexpr const char* SaveMagic = "NV5SAVE";
    static constexpr const char* InfoEntry = "savefile.info";
    static constexpr const char* SmallImageEntry = "_smallimage.bmp";
    static constexpr int SmallImageWidth = 80;
    static constexpr int SmallImageHeight = 60;

    TSaveSystem(TNarvoAccessControl& AccessControl, TScreenControl& ScreenControl,
                TMusicCtrl& MusicCtrl, TPlatform& Platform);
    ~TSaveSystem();
    TSaveSystem(const TSaveSystem&) = delete;
    TSaveSystem& operator=(const TSaveSystem&) = delete;

    // --- Save files --------------------------------------------------------------------
    // Writes the whole play state to `Path` (UTF-8). A missing folder is asked for once
    // (Yes/No); false when it is not made, when the file cannot be created, or when any
    // part failed to reach the disk, in which case the old file is left as it was.
    bool SaveGame(const std::string& Path);
    // Restores the play state from `Path` and resumes through "_system"/"_reload". False,
    // with nothing changed, when the file cannot be opened, is not a save, is of a newer
    // version, is damaged (said on stderr), or the reader aborts at the warning about a
    // save of another build of the work.
    bool LoadGame(const std::string& Path);
    // The thumbnail entry: the screen without its top layer, 80 by 60, area-averaged.
    bool SaveSmallImage(PkgWriter& Writer);

    // --- Value files -------------------------------------------------------------------
    // Mode `vfOpen` reads a save's values (and lets its pictures be shown); `vfCreate`
    // starts a new value file; `vfAppend` adds to one (copying the old file). A value file
    // still being written is finished first. False, changing nothing, for another mode.
    bool OpenValueFile(const std::string& Path, int32_t Mode);
    // Finishes a value file being written (it replaces the old file only now) and lets
    // go of one being read.
    void CloseValueFile();
    // The value of the open value file, or of the system settings without one.
    std::string ReadSaveValue(std::string_view Key) const;
    void WriteSaveValue(std::string_view Key, std::string_view Text);

    // --- The system settings file ------------------------------------------------------
    // Reads and applies it; false (nothing read, nothing applied) when there is none.
    bool LoadSystemFile(const std::string& Path);
    // Collects the settings and writes the file; false when the folder is missing or the
    // file could not be written.
    bool SaveSystemFile(const std::string& Path);

    // --- Paths -------------------------------------------------------------------------
    // The file of the data directory that a work's file name (Shift-JIS, "\" or "/") means:
    // an existing file that matches it without regard to letter case, else the name as
    // given. Nothing (said on stderr) for a name that would leave the data directory.
    std::optional<std::string> DataFilePath(std::string_view SjisName);
    TSaveFolder& Folder() { return Folder_; }

    // The date text of "Supplement.SaveDate": "YYYY/MM/DD H:MM:SS", or just the date at
    // exactly midnight.
    static std::string SaveDateText(const TLocalTime& Time);

    const TStringList& SystemInfo() const { return FSystemInfo; }
    const TStringList& SaveInfo() const { return FSaveInfo; }
    uint8_t ValueFileMode = vmNone;

private:
    // The data directory and work name, taken from the access controller on first use
    // (the work is not open when the save system is made).
    void UpdateFolder();
    // Makes the folder a file is about to be written in. The data directory's folders are
    // asked for (Yes/No); the reader's own folder is simply made.
    bool PrepareFolder(const std::string& Dir, bool Ask);
    // Writes `FSaveInfo` into the value file being written and commits it.
    void FinishValueFile();
    // Puts a checked save in place and resumes through "_system"/"_reload".
    void ApplySave(const TSaveFileContents& Contents);

    TNarvoAccessControl& FAccessControl;
    TScreenControl& FScreenControl;
    TMusicCtrl& FMusicCtrl;
    TPlatform& Platform_;
    TStringList FSystemInfo;
    TStringList FSaveInfo;
    PkgWriter FWriter;
    std::string ValueFilePath_; // the file `FWriter` replaces when it is finished
    TSaveFolder Folder_;
    std::string FolderSource_;               // the data directory `Folder_` was set up for
    std::unique_ptr<TLasGraphic> Thumbnail_; // the screen composed for the thumbnail
};

} // namespace narvo
