// The music controller: one music channel and one sound channel over the platform's
// media players, with loops, protected and waited-for sounds, switches and volumes.
//
// FIXME: a stand-in with the operation the main loop calls; no music or sound plays.
#pragma once

namespace narvo {

class IMedia;

class TMusicCtrl {
public:
    explicit TMusicCtrl(IMedia& Media);
    TMusicCtrl(const TMusicCtrl&) = delete;
    TMusicCtrl& operator=(const TMusicCtrl&) = delete;

    // Called on every interpreter step: rewinds looping music and notices ended sounds.
    void Update();

private:
    [[maybe_unused]] IMedia& Media_;
};

} // namespace narvo
