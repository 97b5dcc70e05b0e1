/*
 * Reports failed internal checks and gives the error codes their printable names.
 */
#include "system/check.h"
#include "system/result.h"

#include <cstdio>
#include <cstdlib>

namespace narvo {

void CheckFailed(const char* Expression, const char* File, int Line) {
    std::fprintf(stderr, "narvo: internal check failed: %s (%s:%d)\n", Expression, File, Line);
    // abort flushes no stdio stream, so the message is pushed out first.
    std::fflush(stderr);
    std::abort();
}

const char* ErrorCodeName(TErrorCode Code) {
    switch (Code) {
    case TErrorCode::None: return "ok";
    case TErrorCode::Failed: return "failed";
    case TErrorCode::NotFound: return "not found";
    case TErrorCode::Unreadable: return "unreadable";
    case TErrorCode::Damaged: return "damaged";
    case TErrorCode::Unsupported: return "unsupported";
    case TErrorCode::TooLarge: return "too large";
    case TErrorCode::Refused: return "refused";
    case TErrorCode::WriteFailed: return "write failed";
    case TErrorCode::Unavailable: return "unavailable";
    }
    // Reached only by a value outside the enumerators, which falls back to the generic name.
    return "failed";
}

} // namespace narvo
