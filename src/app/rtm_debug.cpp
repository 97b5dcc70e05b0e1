#include "app/rtm_debug.h"

namespace narvo {

TfrmDebugInfo::TfrmDebugInfo(TPlatform& Platform) : Platform_(Platform) {}

void TfrmDebugInfo::BeforeStep() {}

void TfrmDebugInfo::AfterStep() {}

} // namespace narvo
