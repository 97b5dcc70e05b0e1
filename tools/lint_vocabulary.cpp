/*
 * Builds the table of player commands and the property keys each one reads, and answers lookups
 * against it for the lint check. The table is built once, on first use. A command is found by its
 * exact name. A key is found by name without regard to ASCII case, or, for a numbered key, by its
 * prefix followed by a number within range. AllKeys spells out every key a command reads, and
 * NearestWord picks the closest of those keys by edit distance, so that an unknown key can be
 * matched to the one likely meant.
 */
#include "lint_vocabulary.h"

#include "system/icm_sub.h"

#include <algorithm>

namespace narvo::tool {

namespace {

using R = TKeyRole;

// Command entries brace-initialise as {name, keys, NoAction}, and key entries as {key, role,
// numbered}. So {"Select.Text", R::Read, 20} stands for Select.Text1 to Select.Text20. The order
// of a command's keys is the order AllKeys lists them and FindKeyRule tries them.
std::vector<TCommandRule> MakeVocabulary() {
    return {
        {"@rem", {}},
        {"@if",
         {{"if.VariableType"},
          {"if.Compare"},
          {"if.Variable1", R::Read},
          {"if.Variable2", R::Read}}},
        {"@else", {}},
        {"@endif", {}},
        {"@MessageDraw",
         {{"MessageDraw.Text", R::Read},
          {"MessageDraw.Layer"},
          {"MessageDraw.Effect"},
          {"MessageDraw.Layer.Move"},
          {"MessageDraw.Area.Left"},
          {"MessageDraw.Area.Top"},
          {"MessageDraw.Area.Width"},
          {"MessageDraw.Area.Height"}}},
        {"@GraphicDraw",
         {{"GraphicDraw.FileName", R::Picture},
          {"GraphicDraw.ScrnRefresh"},
          {"GraphicDraw.EffectType"},
          {"GraphicDraw.Layer"},
          {"GraphicDraw.Layer.Move"},
          {"GraphicDraw.Area.Left"},
          {"GraphicDraw.Area.Top"},
          {"GraphicDraw.Area.Width"},
          {"GraphicDraw.Area.Height"},
          {"GraphicDraw.AutoSize"},
          {"GraphicDraw.Transparent"},
          {"GraphicDraw.Translucent"},
          {"GraphicDraw.EffectAreaLimit"}}},
        {"@Effect", {}, true},
        {"@Music", {{"Music.FileName", R::Media}, {"Music.Loop"}}},
        {"@Sound", {{"Sound.FileName", R::Media}, {"Sound.Wait"}, {"Sound.Protect"}}},
        {"@MusicStop", {}},
        {"@ValueCtrl",
         {{"ValueCtrl.ValueVar", R::SetsValue},
          {"ValueCtrl.LeftValue", R::Read},
          {"ValueCtrl.RightValue", R::Read},
          {"ValueCtrl.Calc"}}},
        {"@StringCtrl", {{"StringCtrl.StringVar", R::SetsText}, {"StringCtrl.Text", R::Read}}},
        {"@LayerCtrl",
         {{"Layer.Name"},
          {"Layer.Visible.Change"},
          {"Layer.Visible.Show"},
          {"Layer.Image.Change"},
          {"Layer.Image.FileName", R::Picture},
          {"Layer.Pos.Change"},
          {"Layer.Pos.Left", R::Read},
          {"Layer.Pos.Top", R::Read},
          {"Layer.Size.Change"},
          {"Layer.Size.Width", R::Read},
          {"Layer.Size.Height", R::Read},
          {"Layer.ViewPos.Change"},
          {"Layer.ViewPos.Left", R::Read},
          {"Layer.ViewPos.Top", R::Read},
          {"Layer.ScrnRefresh"}}},
        {"@GraphicCtrl", {}, true},
        {"@Wait", {{"Wait.TimeBreak"}, {"Wait.Time"}, {"Wait.InputBreak"}, {"Wait.Input"}}},
        {"@Select",
         {{"Select.Area.Left"},
          {"Select.Area.Top"},
          {"Select.Area.Width"},
          {"Select.Area.Import"},
          {"Select.Area.ImportLayer"},
          {"Select.Timeout"},
          {"Select.Time"},
          {"Select.Text", R::Read, 20},
          {"Select.Page", R::Plain, 20},
          {"Select.TimerGauge"}}},
        {"@Move", {{"Move.BookName"}, {"Move.PageName"}}},
        {"@Call", {{"Call.BookName"}, {"Call.PageName"}}},
        {"@Return", {}},
        {"@DynamicLayer",
         {{"DynamicLayer.Type"},
          {"DynamicLayer.Image.FileName", R::Picture},
          {"DynamicLayer.Image.AnimeCount"},
          {"DynamicLayer.Image.DivideCount"},
          {"DynamicLayer.ImageIndex.Disable"},
          {"DynamicLayer.ImageIndex.Enable"},
          {"DynamicLayer.ImageIndex.Active"},
          {"DynamicLayer.Image.AnimeType"},
          {"DynamicLayer.Text.Text", R::Read},
          {"DynamicLayer.Clickable.Mode"},
          {"DynamicLayer.Clickable.BookName"},
          {"DynamicLayer.Clickable.PageName"},
          {"DynamicLayer.Clickable.Clear"},
          {"DynamicLayer.Clickable.Cursor"},
          {"DynamicLayer.Clickable.Move"},
          {"DynamicLayer.Clickable.KeepExecuteMode"},
          {"DynamicLayer.Area.Left", R::Read},
          {"DynamicLayer.Area.Top", R::Read},
          {"DynamicLayer.Area.Width", R::Read},
          {"DynamicLayer.Area.Height", R::Read},
          {"DynamicLayer.AttrID"},
          {"DynamicLayer.ActiveMode"},
          {"DynamicLayer.ScrnRefresh"}}},
        {"@DynamicLayerClear", {{"DynamicLayerClear.AttrID"}, {"DynamicLayerClear.ScrnRefresh"}}},
        {"@WindowShow", {}, true},
        {"@StringInput",
         {{"StringInput.StringVar", R::SetsText}, {"StringInput.Text"}, {"StringInput.Caption"}}},
        {"@SaveCtrl",
         {{"SaveCtrl.Command"},
          {"SaveCtrl.FileName"},
          {"SaveCtrl.Key"},
          {"SaveCtrl.Variable", R::SetsEither},
          {"SaveCtrl.Value", R::Read}}},
        {"@System", {{"System.Command"}, {"System.Volume"}}},
    };
}

// The number after `Prefix` in `Key`, 0 when there is none.
int NumberAfter(std::string_view Key, std::string_view Prefix) {
    // Key must be strictly longer than Prefix, so a bare "Select.Text" with no number answers 0.
    // The prefix ignores ASCII case, like the plain keys in FindKeyRule.
    if (Key.size() <= Prefix.size() || !SameTextAscii(Key.substr(0, Prefix.size()), Prefix))
        return 0;
    // Digits is never empty here, because Key is longer than Prefix, so reading Digits[0] below is
    // within bounds.
    std::string_view Digits = Key.substr(Prefix.size());
    // Written without leading zeros, as the player spells the keys it asks for.
    if (Digits[0] == '0' || Digits.size() > 3) return 0;
    // At most three digits reach this loop, so N stays at or below 999. For example,
    // "Select.Page12" gives 12, while "Select.Page07" and "Select.Page1a" give 0.
    int N = 0;
    for (char C : Digits) {
        if (C < '0' || C > '9') return 0;
        N = N * 10 + (C - '0');
    }
    return N;
}

char Lower(char C) {
    // Adding 32 maps 'A'..'Z' onto 'a'..'z'. Every other byte, including the bytes of UTF-8
    // sequences, comes back unchanged.
    return C >= 'A' && C <= 'Z' ? char(C + 32) : C;
}

// Edits between two words, ASCII letter case ignored: insertions, deletions,
// substitutions and swaps of neighbours, the usual slips of typing.
size_t Distance(std::string_view A, std::string_view B) {
    const size_t W = B.size() + 1;
    std::vector<size_t> D((A.size() + 1) * W);
    auto At = [&](size_t I, size_t J) -> size_t& { return D[I * W + J]; };
    // Turning a prefix into the empty word, or the empty word into a prefix, costs one edit per
    // character.
    for (size_t I = 0; I <= A.size(); ++I) At(I, 0) = I;
    for (size_t J = 0; J <= B.size(); ++J) At(0, J) = J;
    for (size_t I = 1; I <= A.size(); ++I) {
        for (size_t J = 1; J <= B.size(); ++J) {
            size_t Cost = Lower(A[I - 1]) == Lower(B[J - 1]) ? 0 : 1;
            At(I, J) = std::min({At(I - 1, J) + 1, At(I, J - 1) + 1, At(I - 1, J - 1) + Cost});
            // Two neighbours swapped count as one edit, not two. So "Nmae" against "Name" scores 1
            // rather than 2.
            if (I > 1 && J > 1 && Lower(A[I - 1]) == Lower(B[J - 2]) &&
                Lower(A[I - 2]) == Lower(B[J - 1]))
                At(I, J) = std::min(At(I, J), At(I - 2, J - 2) + 1);
        }
    }
    return At(A.size(), B.size());
}

} // namespace

// Built on the first call and kept for the rest of the program, so the pointers that
// FindCommandRule and FindKeyRule return into it stay valid.
const std::vector<TCommandRule>& CommandVocabulary() {
    static const std::vector<TCommandRule> Vocabulary = MakeVocabulary();
    return Vocabulary;
}

// A linear scan with an exact byte comparison: "@if" is found, but "@IF" finds nothing.
const TCommandRule* FindCommandRule(std::string_view Name) {
    for (const TCommandRule& Command : CommandVocabulary())
        if (Command.Name == Name) return &Command;
    return nullptr;
}

const TKeyRule* FindKeyRule(const TCommandRule& Command, std::string_view Key) {
    for (const TKeyRule& Rule : Command.Keys) {
        // A plain key matches its name in any ASCII case. A numbered key matches only its prefix
        // plus a number from 1 to Numbered, so "Select.Text21" finds nothing.
        if (Rule.Numbered == 0 && SameTextAscii(Rule.Key, Key)) return &Rule;
        if (Rule.Numbered > 0) {
            int N = NumberAfter(Key, Rule.Key);
            if (N >= 1 && N <= Rule.Numbered) return &Rule;
        }
    }
    return nullptr;
}

// For @Select this gives 48 keys in rule order: the 7 plain keys, then Select.Text1..20, then
// Select.Page1..20, then Select.TimerGauge.
std::vector<std::string> AllKeys(const TCommandRule& Command) {
    std::vector<std::string> Keys;
    for (const TKeyRule& Rule : Command.Keys) {
        if (Rule.Numbered == 0) {
            Keys.emplace_back(Rule.Key);
            continue;
        }
        for (int N = 1; N <= Rule.Numbered; ++N)
            Keys.push_back(std::string(Rule.Key) + std::to_string(N));
    }
    return Keys;
}

std::string NearestWord(std::string_view Word, const std::vector<std::string>& Candidates) {
    std::string Best;
    size_t BestDistance = 0;
    for (const std::string& Candidate : Candidates) {
        size_t D = Distance(Word, Candidate);
        // The first candidate is always taken, and a later one only when strictly closer, so on a
        // tie the earliest candidate wins. An empty list leaves Best empty.
        if (Best.empty() || D < BestDistance) {
            Best = Candidate;
            BestDistance = D;
        }
    }
    // A third of the word may differ: "Move.PageNmae" finds "Move.PageName", while an
    // unrelated key finds nothing. A word that differs only in letter case is a likely
    // slip where the player compares byte for byte.
    if (Best.empty() || Best == Word || BestDistance * 3 > std::max<size_t>(Word.size(), 3))
        return {};
    // Reached only when BestDistance * 3 is at most max(|Word|, 3). A 4-letter word therefore
    // allows 1 edit, and a 13-letter word allows 4.
    return Best;
}

} // namespace narvo::tool
