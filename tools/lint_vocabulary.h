// The command vocabulary as the player reads it: every command name, the property keys
// its handler reads, which of those name pages to jump to, files to load, variables to
// set, and which take texts or operands where variables are read. `narvo-tool lint`
// checks works against it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace narvo::tool {

// What a property's value means to the command that reads it.
enum class TKeyRole {
    Plain,      // a word, a flag or a name read as it stands
    Read,       // a text or operand in which variable references are read
    SetsValue,  // names a numeric variable the command writes ("%" name "%")
    SetsText,   // names a string variable the command writes ("$" name "$")
    SetsEither, // names a variable of either kind the command writes
    Picture,    // a picture file
    Media,      // a music or sound file
};

struct TKeyRule {
    std::string_view Key;
    TKeyRole Role = TKeyRole::Plain;
    // Keys read as Key + n for n from 1 to `Numbered` (none when 0).
    int Numbered = 0;
};

struct TCommandRule {
    std::string_view Name; // with its "@"
    std::vector<TKeyRule> Keys;
    // A command the player does nothing for: whatever keys it has are the authoring
    // tool's and are not checked.
    bool NoAction = false;
};

const std::vector<TCommandRule>& CommandVocabulary();
// The command of that name (compared byte for byte, as the player does), or null.
const TCommandRule* FindCommandRule(std::string_view Name);
// What a command knows of one of its keys (compared without regard to ASCII letter case, as the
// player reads properties), or null.
const TKeyRule* FindKeyRule(const TCommandRule& Command, std::string_view Key);
// Every key a command reads, the numbered ones spelt out.
std::vector<std::string> AllKeys(const TCommandRule& Command);

// The closest of `Candidates` to `Word` (ASCII letter case ignored) when it is close
// enough to be a likely typo; empty otherwise.
std::string NearestWord(std::string_view Word, const std::vector<std::string>& Candidates);

} // namespace narvo::tool
