// The save system: save files of the whole play state, value files for single values,
// and the system settings file that keeps the reader's switches, volumes and window
// position between runs.
//
// FIXME: a stand-in with the operations the main window calls; nothing is read or
// written yet.
#pragma once

#include <string>

namespace narvo {

class TMusicCtrl;
class TNarvoAccessControl;
class TScreenControl;

class TSaveSystem {
public:
    TSaveSystem(TNarvoAccessControl& AccessControl, TScreenControl& ScreenControl,
                TMusicCtrl& MusicCtrl);
    TSaveSystem(const TSaveSystem&) = delete;
    TSaveSystem& operator=(const TSaveSystem&) = delete;

    // The system settings file: switches, volumes, fallback font, window position.
    bool LoadSystemFile(const std::string& Path);
    bool SaveSystemFile(const std::string& Path);
    void CloseValueFile();

private:
    [[maybe_unused]] TNarvoAccessControl& AccessControl_;
    [[maybe_unused]] TScreenControl& ScreenControl_;
    [[maybe_unused]] TMusicCtrl& MusicCtrl_;
};

} // namespace narvo
