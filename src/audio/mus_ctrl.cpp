#include "audio/mus_ctrl.h"

#include "platform/media.h"

namespace narvo {

TMusicCtrl::TMusicCtrl(IMedia& Media) : Media_(Media) {}

void TMusicCtrl::Update() {}

} // namespace narvo
