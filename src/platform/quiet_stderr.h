// Libraries under SDL (sound systems, display protocols) write their own complaints to
// stderr while SDL probes for a device; a machine without one would greet the reader
// with a page of them. They are held back (stderr to /dev/null) for the life of a
// `TQuietStderr`, and the player says in one line what went wrong, with SDL's reason.
#pragma once

namespace narvo {

class TQuietStderr {
public:
    TQuietStderr();
    ~TQuietStderr();
    TQuietStderr(const TQuietStderr&) = delete;
    TQuietStderr& operator=(const TQuietStderr&) = delete;

private:
    int Saved_ = -1;
};

} // namespace narvo
