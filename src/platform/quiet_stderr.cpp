/*
 * Sends stderr to /dev/null while the object lives: pending output is flushed, descriptor 2 is
 * kept by dup, and the destructor flushes and restores it.
 */
#include "platform/quiet_stderr.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace narvo {

TQuietStderr::TQuietStderr() {
    std::fflush(stderr);
    Saved_ = dup(STDERR_FILENO);
    int Null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (Saved_ >= 0 && Null >= 0) dup2(Null, STDERR_FILENO);
    if (Null >= 0) close(Null);
}

TQuietStderr::~TQuietStderr() {
    std::fflush(stderr);
    if (Saved_ < 0) return;
    dup2(Saved_, STDERR_FILENO);
    close(Saved_);
}

} // namespace narvo
