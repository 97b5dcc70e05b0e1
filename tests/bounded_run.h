// Runs a piece of a test, or narvo-tool, in a child process held to a memory budget and
// a time limit, so that a regression in the bounds on hostile input fails the test
// instead of taking the machine's memory. The child is watched three ways: a thread in
// it that ends it when its resident size passes the budget, an address-space limit
// (not under AddressSanitizer, whose shadow mappings an address-space limit would
// break; there the sanitizer's own RSS limit takes that part for narvo-tool), and an
// alarm. The peak resident size is reported either way.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define NARVO_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NARVO_TEST_ASAN 1
#endif
#endif

namespace narvo::test {

constexpr uint64_t MiB = uint64_t(1) << 20;

struct TBounded {
    // How the child ended: "ok" (the body or the tool ran to its end), "exit N" for
    // a tool's status, "memory" (the budget was passed), "time", or "signal N".
    std::string Ending;
    int ExitCode = -1;
    // The body's report (empty: its checks held), or what the tool printed.
    std::string Output;
    // The child's peak resident size above what the test program held when it started,
    // and the budget it was held to (see `EffectiveBudget`).
    uint64_t PeakBytes = 0;
    uint64_t Budget = 0;
    bool Ok() const { return Ending == "ok"; }
};

namespace bounded_detail {

inline uint64_t ResidentBytes() {
    long Pages = 0, Resident = 0;
    if (FILE* F = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(F, "%ld %ld", &Pages, &Resident) != 2) Resident = 0;
        std::fclose(F);
    }
    return uint64_t(Resident) * uint64_t(sysconf(_SC_PAGESIZE));
}

inline uint64_t VirtualBytes() {
    long Pages = 0;
    if (FILE* F = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(F, "%ld", &Pages) != 1) Pages = 0;
        std::fclose(F);
    }
    return uint64_t(Pages) * uint64_t(sysconf(_SC_PAGESIZE));
}

constexpr int MemoryExit = 97;

} // namespace bounded_detail

// The budget a case is held to. AddressSanitizer pads every allocation and keeps freed
// memory in quarantine for a while, so its builds get three times the budget and a
// little more: still far below what any of the bounds under test guards against.
inline uint64_t EffectiveBudget(uint64_t Bytes) {
#ifdef NARVO_TEST_ASAN
    return 3 * Bytes + 64 * MiB;
#else
    return Bytes;
#endif
}

namespace bounded_detail {

inline void LimitAddressSpace(uint64_t Bytes) {
#ifndef NARVO_TEST_ASAN
    rlimit Limit{Bytes, Bytes};
    setrlimit(RLIMIT_AS, &Limit);
#else
    (void)Bytes;
#endif
}

inline std::string ReadAll(int Fd) {
    std::string Out;
    char Buffer[4096];
    ssize_t Got;
    while ((Got = read(Fd, Buffer, sizeof Buffer)) > 0) Out.append(Buffer, size_t(Got));
    return Out;
}

inline TBounded Finish(pid_t Child, int ReadEnd, uint64_t Baseline, bool Tool) {
    TBounded Result;
    Result.Output = ReadAll(ReadEnd);
    close(ReadEnd);
    int Status = 0;
    rusage Usage{};
    while (wait4(Child, &Status, 0, &Usage) < 0 && errno == EINTR) {
    }
    uint64_t Peak = uint64_t(Usage.ru_maxrss) * 1024;
    Result.PeakBytes = Peak > Baseline ? Peak - Baseline : 0;
    if (WIFEXITED(Status)) {
        Result.ExitCode = WEXITSTATUS(Status);
        if (Result.ExitCode == MemoryExit)
            Result.Ending = "memory";
        else if (Tool || Result.ExitCode == 0)
            Result.Ending = Tool ? "exit " + std::to_string(Result.ExitCode) : "ok";
        else
            Result.Ending = "exit " + std::to_string(Result.ExitCode);
    } else if (WIFSIGNALED(Status)) {
        Result.Ending =
            WTERMSIG(Status) == SIGALRM ? "time" : "signal " + std::to_string(WTERMSIG(Status));
    }
    return Result;
}

} // namespace bounded_detail

// Runs `Body` in a child process. The body answers an empty text when its checks held,
// or what went wrong; gtest assertions inside it would not reach the test.
inline TBounded RunBounded(const std::function<std::string()>& Body, uint64_t BudgetBytes,
                           unsigned Seconds = 60) {
    using namespace bounded_detail;
    BudgetBytes = EffectiveBudget(BudgetBytes);
    std::fflush(nullptr);
    int Pipe[2];
    if (pipe(Pipe) != 0) return {"pipe failed", -1, "", 0};
    const uint64_t Baseline = ResidentBytes();
    pid_t Child = fork();
    if (Child < 0) return {"fork failed", -1, "", 0};
    if (Child == 0) {
        close(Pipe[0]);
        LimitAddressSpace(VirtualBytes() + BudgetBytes + 256 * MiB);
        alarm(Seconds);
        std::thread([Baseline, BudgetBytes] {
            for (;;) {
                if (ResidentBytes() > Baseline + BudgetBytes) _exit(MemoryExit);
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }).detach();
        std::string Report;
        try {
            Report = Body();
        } catch (const std::exception& E) {
            Report = std::string("exception: ") + E.what();
        }
        if (!Report.empty() && write(Pipe[1], Report.data(), Report.size()) < 0) _exit(3);
        _exit(Report.empty() ? 0 : 1);
    }
    close(Pipe[1]);
    TBounded Result = Finish(Child, Pipe[0], Baseline, false);
    Result.Budget = BudgetBytes;
    return Result;
}

// Runs narvo-tool with `Arguments`; `Output` gets what it printed (both streams).
inline TBounded RunToolBounded(const std::vector<std::string>& Arguments, uint64_t BudgetBytes,
                               unsigned Seconds = 60) {
    using namespace bounded_detail;
    BudgetBytes = EffectiveBudget(BudgetBytes);
    std::fflush(nullptr);
    int Pipe[2];
    if (pipe(Pipe) != 0) return {"pipe failed", -1, "", 0};
    // The child counts the test program's pages until it runs the tool.
    const uint64_t Baseline = ResidentBytes();
    pid_t Child = fork();
    if (Child < 0) return {"fork failed", -1, "", 0};
    if (Child == 0) {
        close(Pipe[0]);
        dup2(Pipe[1], 1);
        dup2(Pipe[1], 2);
        close(Pipe[1]);
        // A tool's own footprint (libraries, fonts) comes on top of the budget.
        LimitAddressSpace(BudgetBytes + 512 * MiB);
#ifdef NARVO_TEST_ASAN
        // Past the limit the sanitizer ends the tool with the status that means memory.
        std::string Options = "hard_rss_limit_mb=" + std::to_string(BudgetBytes / MiB + 128) +
                              ":detect_leaks=0:exitcode=" + std::to_string(MemoryExit);
        setenv("ASAN_OPTIONS", Options.c_str(), 1);
#endif
        alarm(Seconds);
        std::string Tool = std::string(NARVO_BUILD_DIR) + "/narvo-tool";
        std::vector<char*> Argv{Tool.data()};
        std::vector<std::string> Copies(Arguments);
        for (std::string& A : Copies) Argv.push_back(A.data());
        Argv.push_back(nullptr);
        execv(Tool.c_str(), Argv.data());
        _exit(127);
    }
    close(Pipe[1]);
    TBounded Result = Finish(Child, Pipe[0], Baseline, true);
    Result.Budget = BudgetBytes;
    return Result;
}

} // namespace narvo::test
