// The debug window: a tool window beside the player, present only when the work asks
// for debug mode, that lists the interpreter's position and call stack, the screen's
// layers and dynamic items, and the variables after every command, and lets an author
// pause the interpreter and run it one command at a time.
//
// FIXME: a stand-in with the operations the main loop calls; no window opens and no
// step waits.
#pragma once

namespace narvo {

class TNarvoAccessControl;
class TPlatform;
class TScreenControl;

class TfrmDebugInfo {
public:
    explicit TfrmDebugInfo(TPlatform& Platform);
    TfrmDebugInfo(const TfrmDebugInfo&) = delete;
    TfrmDebugInfo& operator=(const TfrmDebugInfo&) = delete;

    // Set by the main window after creation; not owned.
    TNarvoAccessControl* FAccessControl = nullptr;
    TScreenControl* FScreenControl = nullptr;

    // Before every step: keeps the window responsive and holds the interpreter while
    // paused.
    void BeforeStep();
    // After every command: collects the lists and refreshes the window.
    void AfterStep();

private:
    [[maybe_unused]] TPlatform& Platform_;
};

} // namespace narvo
