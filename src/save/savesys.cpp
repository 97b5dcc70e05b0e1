#include "save/savesys.h"

namespace narvo {

TSaveSystem::TSaveSystem(TNarvoAccessControl& AccessControl, TScreenControl& ScreenControl,
                         TMusicCtrl& MusicCtrl)
    : AccessControl_(AccessControl), ScreenControl_(ScreenControl), MusicCtrl_(MusicCtrl) {}

bool TSaveSystem::LoadSystemFile(const std::string&) {
    return false;
}

bool TSaveSystem::SaveSystemFile(const std::string&) {
    return false;
}

void TSaveSystem::CloseValueFile() {}

} // namespace narvo
