#include "platform/restore_guard.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <iterator>

#include <signal.h>

namespace narvo {

namespace {

std::atomic<TRestoreFunction> Pending{nullptr};

constexpr int FatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGHUP, SIGQUIT};
struct sigaction Previous[std::size(FatalSignals)];

void RunPending() {
    if (TRestoreFunction Restore = Pending.exchange(nullptr)) Restore();
}

void OnFatalSignal(int Signal, siginfo_t* Info, void*) {
    RunPending();
    for (size_t I = 0; I < std::size(FatalSignals); ++I)
        if (FatalSignals[I] == Signal) sigaction(Signal, &Previous[I], nullptr);
    // A fault of the program repeats when the handler returns and meets the previous
    // handler; a signal sent to it is sent again.
    if (Info == nullptr || Info->si_code <= 0) raise(Signal);
}

void InstallOnce() {
    static bool Installed = false;
    if (Installed) return;
    Installed = true;
    // A stack of its own, so that a restore still runs after the stack overflowed.
    static char AltStack[64 * 1024];
    stack_t Stack{};
    Stack.ss_sp = AltStack;
    Stack.ss_size = sizeof AltStack;
    sigaltstack(&Stack, nullptr);
    struct sigaction Action {};
    Action.sa_sigaction = OnFatalSignal;
    Action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&Action.sa_mask);
    for (size_t I = 0; I < std::size(FatalSignals); ++I)
        sigaction(FatalSignals[I], &Action, &Previous[I]);
    std::atexit(RunPending);
}

} // namespace

void ArmRestoreGuard(TRestoreFunction Restore) {
    InstallOnce();
    Pending.store(Restore);
}

void DisarmRestoreGuard() {
    Pending.store(nullptr);
}

} // namespace narvo
