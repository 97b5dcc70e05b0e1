// The one result shape of the player's own fallible calls: a code that callers test and
// a message for people (UTF-8, never parsed), and a value-or-error for calls that make
// something. Operations whose result the scenario format fixes as a plain boolean keep
// their boolean; everything we design ourselves answers one of these.
#pragma once

#include "system/check.h"

#include <cstdint>
#include <string>
#include <utility>
#include <variant>

namespace narvo {

// Why a call failed. Callers branch on the code, never on the message.
enum class TErrorCode : uint8_t {
    None = 0,    // success
    Failed,      // failed for a reason none of the codes below names
    NotFound,    // a file, entry, export or device that is not there
    Unreadable,  // there, but could not be read
    Damaged,     // read, but not what it claims to be
    Unsupported, // a valid request this build or machine cannot serve
    TooLarge,    // a declared size beyond the written-down limits
    Refused,     // declined on purpose: an unsafe name, a test switch, a user's choice
    WriteFailed, // writing, flushing or renaming did not happen
    Unavailable, // a service that could not be started (no display, no audio device)
};

const char* ErrorCodeName(TErrorCode Code);

class [[nodiscard]] TResult {
public:
    TResult() = default;
    static TResult Success() { return {}; }
    static TResult Failure(TErrorCode Code, std::string Why) {
        NARVO_CHECK(Code != TErrorCode::None);
        TResult R;
        R.Code_ = Code;
        R.Message_ = std::move(Why);
        return R;
    }
    static TResult Failure(std::string Why) { return Failure(TErrorCode::Failed, std::move(Why)); }

    bool Ok() const { return Code_ == TErrorCode::None; }
    explicit operator bool() const { return Ok(); }
    TErrorCode Code() const { return Code_; }
    const std::string& Message() const { return Message_; }

private:
    TErrorCode Code_ = TErrorCode::None;
    std::string Message_;
};

// A value, or the failure that kept it from being made.
template <typename T> class [[nodiscard]] TResultOr {
public:
    TResultOr(T Value) : State_(std::in_place_index<0>, std::move(Value)) {}
    TResultOr(TResult Error) : State_(std::in_place_index<1>, std::move(Error)) {
        NARVO_CHECK(!std::get<1>(State_).Ok());
    }

    bool Ok() const { return State_.index() == 0; }
    explicit operator bool() const { return Ok(); }

    T& Value() & {
        NARVO_CHECK(Ok());
        return std::get<0>(State_);
    }
    const T& Value() const& {
        NARVO_CHECK(Ok());
        return std::get<0>(State_);
    }
    T TakeValue() && {
        NARVO_CHECK(Ok());
        return std::move(std::get<0>(State_));
    }
    T& operator*() & { return Value(); }
    const T& operator*() const& { return Value(); }
    T* operator->() { return &Value(); }
    const T* operator->() const { return &Value(); }

    // The failure; a success answers `TResult::Success()`.
    TResult Error() const { return Ok() ? TResult::Success() : std::get<1>(State_); }

private:
    std::variant<T, TResult> State_;
};

} // namespace narvo
