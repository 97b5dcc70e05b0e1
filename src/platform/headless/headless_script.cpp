/*
 * Turns the UTF-8 text of an input script into events sorted by time. ParseInputScript strips each
 * line's comment and outer blanks and skips empty lines. It hands the rest to ParseEvent, which
 * reads the time, the verb and the verb's arguments one word at a time with NextWord, then refuses
 * any text left over. The first bad line ends the parse with its line number. KeyCodeFromName also
 * serves callers outside this file.
 */
#include "platform/headless/headless_script.h"

#include "platform/encoding.h"
#include "system/icm_sub.h"

#include <algorithm>
#include <charconv>

namespace narvo {

// Names in the table match in any case. A single letter gives its uppercase code ("a" and "A" both
// give 65) and a digit gives its character code ("7" gives 55, not 7). Any other word must be a
// whole decimal from 1 to 255, so "13" gives 13 while "0", "300" and "12x" fail.
std::optional<int> KeyCodeFromName(std::string_view Name) {
    struct TNamedKey {
        const char* Name;
        int Code;
    };
    static const TNamedKey Named[] = {
        {"space", Keys::Space},     {"enter", Keys::Enter},  {"return", Keys::Enter},
        {"escape", Keys::Escape},   {"esc", Keys::Escape},   {"tab", Keys::Tab},
        {"backspace", Keys::Back},  {"left", Keys::Left},    {"up", Keys::Up},
        {"right", Keys::Right},     {"down", Keys::Down},    {"shift", Keys::Shift},
        {"control", Keys::Control}, {"ctrl", Keys::Control},
    };
    for (const TNamedKey& Key : Named)
        if (SameTextAscii(Name, Key.Name)) return Key.Code;
    if (Name.size() == 1) {
        char C = Name[0];
        if (C >= 'a' && C <= 'z') return C - 32;
        if ((C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9')) return C;
    }
    int Code = 0;
    // The check that Ptr reached the end refuses a word with trailing text, such as "12x", which
    // from_chars alone would read as 12.
    auto [Ptr, Ec] = std::from_chars(Name.data(), Name.data() + Name.size(), Code);
    if (Ec == std::errc() && Ptr == Name.data() + Name.size() && Code > 0 && Code < 256)
        return Code;
    return std::nullopt;
}

namespace {

std::optional<TDialogResult> AnswerFromName(std::string_view Name) {
    // Compares in any case against the text DialogResultName gives for each of the six results.
    for (TDialogResult R : {TDialogResult::Ok, TDialogResult::Abort, TDialogResult::Ignore,
                            TDialogResult::Yes, TDialogResult::No, TDialogResult::Cancel})
        if (SameTextAscii(Name, DialogResultName(R))) return R;
    return std::nullopt;
}

bool IsBlank(char C) {
    return C == ' ' || C == '\t';
}

// The line up to its comment: a "#" at the start of the line or after a blank. A "#"
// inside a word stays, since it is the message line break in input texts and may be
// part of a shot's file name.
std::string_view WithoutComment(std::string_view Line) {
    // For example, "100 input a#b # note" becomes "100 input a#b ", which the caller then trims.
    for (size_t I = 0; I < Line.size(); ++I)
        if (Line[I] == '#' && (I == 0 || IsBlank(Line[I - 1]))) return Line.substr(0, I);
    return Line;
}

// Splits off the first blank-separated word of `Text`.
std::string_view NextWord(std::string_view& Text) {
    // Trimming both before and after means the caller's remainder is empty once its last word is
    // taken. ParseEvent's leftover check depends on this. Empty text gives an empty word.
    Text = Trim(Text);
    size_t End = 0;
    while (End < Text.size() && !IsBlank(Text[End])) ++End;
    std::string_view Word = Text.substr(0, End);
    Text = Trim(Text.substr(End));
    return Word;
}

template <typename T> bool ParseNumber(std::string_view Word, T& Value) {
    // Works for both int and uint64_t. For the unsigned time, a leading '-' fails to parse rather
    // than wrapping.
    auto [Ptr, Ec] = std::from_chars(Word.data(), Word.data() + Word.size(), Value);
    return Ec == std::errc() && Ptr == Word.data() + Word.size();
}

// One event from a line without its comment; false with the reason.
bool ParseEvent(std::string_view Line, TScriptEvent& Event, std::string& Why) {
    // Every line must begin with its time, so a missing or non-numeric time fails before the verb
    // is read.
    if (!ParseNumber(NextWord(Line), Event.Time)) {
        Why = "expected a time in ms";
        return false;
    }
    std::string_view Verb = NextWord(Line);
    if (Verb == "click" || Verb == "move" || Verb == "down" || Verb == "up") {
        Event.Kind = Verb == "click"  ? TScriptEventKind::Click
                     : Verb == "move" ? TScriptEventKind::Move
                     : Verb == "down" ? TScriptEventKind::MouseDown
                                      : TScriptEventKind::MouseUp;
        if (!ParseNumber(NextWord(Line), Event.X) || !ParseNumber(NextWord(Line), Event.Y)) {
            Why = "expected X Y";
            return false;
        }
    } else if (Verb == "key") {
        Event.Kind = TScriptEventKind::Key;
        std::optional<int> Code = KeyCodeFromName(NextWord(Line));
        if (!Code) {
            Why = "unknown key";
            return false;
        }
        Event.Key = *Code;
    } else if (Verb == "input") {
        Event.Kind = TScriptEventKind::Input;
        // Takes the whole rest of the line, inner blanks included, and converts it to Shift-JIS;
        // an empty text is allowed. Clearing Line lets the leftover check pass.
        Event.Text = Utf8ToSjis(Line);
        Line = {};
    } else if (Verb == "answer") {
        Event.Kind = TScriptEventKind::Answer;
        std::optional<TDialogResult> Answer = AnswerFromName(NextWord(Line));
        if (!Answer) {
            Why = "expected ok, abort, ignore, yes, no or cancel";
            return false;
        }
        Event.Answer = *Answer;
    } else if (Verb == "shot") {
        Event.Kind = TScriptEventKind::Shot;
        // A shot name stays UTF-8, unlike input text, and may contain blanks.
        Event.Text = std::string(Line);
        Line = {};
        if (Event.Text.empty()) {
            Why = "expected a file name";
            return false;
        }
    } else if (Verb == "dump") {
        Event.Kind = TScriptEventKind::Dump;
    } else if (Verb == "close") {
        Event.Kind = TScriptEventKind::Close;
    } else if (Verb == "debug") {
        Event.Kind = TScriptEventKind::Debug;
        Event.Text = std::string(NextWord(Line));
        if (Event.Text == "tab") {
            // The tab number is kept in X, which debug lines do not otherwise use.
            if (!ParseNumber(NextWord(Line), Event.X) || Event.X < 0 || Event.X > 2) {
                Why = "expected a tab 0, 1 or 2";
                return false;
            }
        } else if (Event.Text != "play" && Event.Text != "step" && Event.Text != "pause" &&
                   Event.Text != "close") {
            Why = "expected debug play, step, pause, close or tab N";
            return false;
        }
    } else {
        Why = "unknown event '" + std::string(Verb) + "'";
        return false;
    }
    // Refuses extra words, e.g. "0 click 1 2 3" or "0 dump now".
    if (!Line.empty()) {
        Why = "unexpected text after the event";
        return false;
    }
    return true;
}

} // namespace

TResultOr<std::vector<TScriptEvent>> ParseInputScript(std::string_view Utf8Text) {
    std::vector<TScriptEvent> Events;
    // Counts blank and comment-only lines too, so reported numbers match the script file's own
    // lines.
    int LineNo = 0;
    for (const std::string& RawLine : TextToStringList(Utf8Text)) {
        ++LineNo;
        std::string_view Line = Trim(WithoutComment(RawLine));
        if (Line.empty()) continue;
        TScriptEvent Event;
        std::string Why;
        if (!ParseEvent(Line, Event, Why))
            return TResult::Failure(TErrorCode::Damaged,
                                    "script line " + std::to_string(LineNo) + ": " + Why);
        Events.push_back(std::move(Event));
    }
    // The stable sort keeps lines with equal times in script order: "5 down 1 1" written before "5
    // up 1 1" still comes first.
    std::stable_sort(Events.begin(), Events.end(),
                     [](const TScriptEvent& A, const TScriptEvent& B) { return A.Time < B.Time; });
    return Events;
}

} // namespace narvo
