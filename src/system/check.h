// Invariant checks that stay on in every build people run. A failed check is a bug in
// the player, never a property of outside data: packages, pictures, saves and scenarios
// are checked and reported, not asserted. Use `NARVO_CHECK` for cheap invariants (row
// indexes, table lookups), `static_assert` for what the compiler can prove, and plain
// `assert` only inside per-pixel loops, where a check per pixel would cost too much.
#pragma once

namespace narvo {

// Says what failed and where on stderr, then aborts.
[[noreturn]] void CheckFailed(const char* Expression, const char* File, int Line);

} // namespace narvo

#define NARVO_CHECK(Condition)                                                                     \
    (static_cast<bool>(Condition) ? void(0) : ::narvo::CheckFailed(#Condition, __FILE__, __LINE__))
