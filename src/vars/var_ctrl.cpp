/*
 * Holds the numeric and string variables as name=value lists and resolves references to them in
 * script text. Names with a leading "@" go to computed system values: random number, elapsed
 * seconds, date and time parts, fixed version numbers, the script file name, or a setting read
 * from the attached scenario file. ExpandText runs two substitution passes, "$" first and then
 * "%", and stops any result that would exceed MaxStringVariableBytes. Set_Value and Set_Text check
 * the marker character and report misuse through the dialog interface instead of storing. SaveInfo
 * and LoadInfo move both lists through a package in the same entry order.
 */
#include "vars/var_ctrl.h"

#include "data/cf2_ctrl.h"
#include "data/pkg.h"
#include "platform/encoding.h"
#include "platform/platform.h"
#include "system/limits.h"
#include "system/random.h"

#include <algorithm>
#include <array>

namespace narvo {

namespace {

// Fixed Shift-JIS texts of this unit, converted once.
struct TSjisNames {
    std::string Random = Utf8ToSjis("@乱数");
    std::string Elapsed = Utf8ToSjis("@経過時間");
    std::string YearMonthDay = Utf8ToSjis("@年月日");
    std::string Year = Utf8ToSjis("@年");
    std::string Month = Utf8ToSjis("@月");
    std::string Day = Utf8ToSjis("@日");
    std::string HourMinuteSecond = Utf8ToSjis("@時分秒");
    std::string Hour = Utf8ToSjis("@時");
    std::string Minute = Utf8ToSjis("@分");
    std::string Second = Utf8ToSjis("@秒");
    std::string DayOfWeek = Utf8ToSjis("@曜日");
    std::array<std::string, 7> WeekDays = {Utf8ToSjis("日"), Utf8ToSjis("月"), Utf8ToSjis("火"),
                                           Utf8ToSjis("水"), Utf8ToSjis("木"), Utf8ToSjis("金"),
                                           Utf8ToSjis("土")};
    std::string DollarError = Utf8ToSjis("メッセージ解析エラー：\"$\"の数が合いません。");
    std::string PercentError = Utf8ToSjis("メッセージ解析エラー：\"%\"の数が合いません。");
    std::string LengthError = Utf8ToSjis("メッセージ解析エラー：文字列が長すぎます。");
};

const TSjisNames& Names() {
    // Built on the first call, so each conversion runs once per process rather than on every
    // comparison.
    static const TSjisNames Instance;
    return Instance;
}

constexpr int32_t kVersion = 3110;
constexpr int32_t kCommandVersion = 19;

// The name inside a variable-name text or an operand: without its first and its last
// character (only the first is checked to be the marker).
std::string_view InnerName(std::string_view Marked) {
    // "%a%" gives "a" and "%" gives empty; the last character is dropped unchecked, so "%ab" also
    // gives "a".
    if (Marked.size() < 2) return {};
    return Marked.substr(1, Marked.size() - 2);
}

enum class TPass { Done, Unbalanced, TooLong };

// One substitution pass for `Marker`. The result never grows past the string limit: a
// text of many references to a long variable is stopped, not built.
template <typename TLookup>
TPass SubstitutePass(std::string_view Rest, char Marker, std::string& Result, TLookup&& Lookup) {
    // The limit itself is allowed: a result of exactly MaxStringVariableBytes still counts as
    // fitting.
    auto Fits = [&] { return Result.size() <= MaxStringVariableBytes; };
    for (;;) {
        size_t Open = Rest.find(Marker);
        if (Open == std::string_view::npos) break;
        Result.append(Rest.substr(0, Open));
        // Trace for "a$x$b" with '$': Open=1 appends "a", Rest becomes "x$b", Close=1 looks up
        // "x", then Rest "b" is appended after the loop.
        Rest.remove_prefix(Open + 1);
        size_t Close = Rest.find(Marker);
        // Result keeps the partial text here; callers overwrite it with an error message.
        if (Close == std::string_view::npos) return TPass::Unbalanced;
        Lookup(Rest.substr(0, Close), Result);
        Rest.remove_prefix(Close + 1);
        // Checked after each lookup, so the result grows by at most one value past the limit
        // before the pass stops.
        if (!Fits()) return TPass::TooLong;
    }
    Result.append(Rest);
    return Fits() ? TPass::Done : TPass::TooLong;
}

} // namespace

TVariableCtrl::TVariableCtrl(IDialogs& Dialogs, IClock& Clock, TRandom& Random)
    : Dialogs_(Dialogs), Clock_(Clock), Random_(Random), StartTick_(Clock.TickCount()) {}

// --- References ------------------------------------------------------------------------

int32_t TVariableCtrl::Get_Value(std::string_view Operand) {
    if (!Operand.empty() && Operand[0] == '%') return Read_Value(InnerName(Operand));
    return TextToInt(Operand, 0);
}

std::string TVariableCtrl::Get_Text(std::string_view Text) {
    std::string Out;
    ExpandText(Text, Out);
    return Out;
}

bool TVariableCtrl::ExpandText(std::string_view Text, std::string& Out) {
    // Fast path: most texts hold no reference at all.
    if (Text.find_first_of("$%") == std::string_view::npos) {
        if (Text.size() > MaxStringVariableBytes) {
            Out = Names().LengthError;
            return false;
        }
        Out.assign(Text);
        return true;
    }

    std::string First;
    // Capped so that a huge input does not reserve more than a valid result could ever need.
    First.reserve(std::min(Text.size(), MaxStringVariableBytes));
    TPass Pass = SubstitutePass(Text, '$', First, [this](std::string_view Name, std::string& Into) {
        Into.append(Read_Text(Name));
    });
    if (Pass != TPass::Done) {
        Out = Pass == TPass::TooLong ? Names().LengthError : Names().DollarError;
        // Only an overlong result returns false; unbalanced markers return true with the error
        // message standing in as the text.
        return Pass != TPass::TooLong;
    }

    // Text put in by the "$" pass is scanned again here; numbers put in now are not.
    Out.clear();
    Out.reserve(First.size());
    // Because this pass reads First, a string variable whose value is "%n%" is replaced by n's
    // number.
    Pass = SubstitutePass(First, '%', Out, [this](std::string_view Name, std::string& Into) {
        Into.append(IntToText(Read_Value(Name)));
    });
    if (Pass != TPass::Done) {
        Out = Pass == TPass::TooLong ? Names().LengthError : Names().PercentError;
        return Pass != TPass::TooLong;
    }
    return true;
}

void TVariableCtrl::Set_Value(std::string_view VarName, int32_t Value) {
    if (VarName.empty() || VarName[0] != '%') {
        std::string Message = "debug - TVariableCtrl::Set_Value()\r\nsyntax error : VarName=";
        Message.append(VarName);
        Dialogs_.MessageBox(TDialogKind::Plain, TDialogButtons::Ok, Message);
        return;
    }
    Write_Value(InnerName(VarName), Value);
}

void TVariableCtrl::Set_Text(std::string_view VarName, std::string_view Text) {
    if (VarName.empty() || VarName[0] != '$') {
        std::string Message = "debug - TVariableCtrl::Set_Text()\r\nsyntax error : VarName=";
        Message.append(VarName);
        Dialogs_.MessageBox(TDialogKind::Plain, TDialogButtons::Ok, Message);
        return;
    }
    // Measured in bytes of the Shift-JIS text; the variable keeps its old value when this rejects.
    if (Text.size() > MaxStringVariableBytes) {
        ReportTooLong(VarName);
        return;
    }
    Write_Text(InnerName(VarName), Text);
}

void TVariableCtrl::ReportTooLong(std::string_view VarName) {
    Dialogs_.MessageBox(TDialogKind::Warning, TDialogButtons::Ok,
                        NARVO_SJIS("文字列変数「") + std::string(VarName) +
                            NARVO_SJIS("」に入れる文字列が長すぎるため、値を変更しません（上限 ") +
                            std::to_string(MaxStringVariableBytes) + NARVO_SJIS(" バイト）"));
}

// --- Variables -------------------------------------------------------------------------

int32_t TVariableCtrl::Read_Value(std::string_view Name) {
    // Names without "@" are looked up in the list, and an absent name reads as 0.
    if (!Name.empty() && Name[0] == '@') return System_Value(Name);
    return ReadListInteger(ValueFlags_, Name, 0);
}

std::string TVariableCtrl::Read_Text(std::string_view Name) {
    if (!Name.empty() && Name[0] == '@') return System_Text(Name);
    return ReadListString(StringFlags_, Name, "");
}

void TVariableCtrl::Write_Value(std::string_view Name, int32_t Value) {
    // Writes to "@" names are dropped without a report, so system values stay read-only.
    if (!Name.empty() && Name[0] == '@') return;
    WriteListInteger(ValueFlags_, Name, Value);
}

void TVariableCtrl::Write_Text(std::string_view Name, std::string_view Text) {
    if (!Name.empty() && Name[0] == '@') return;
    WriteListString(StringFlags_, Name, Text);
}

void TVariableCtrl::Copy_Values(TStringList& List) const {
    List.insert(List.end(), ValueFlags_.begin(), ValueFlags_.end());
}

void TVariableCtrl::Copy_Texts(TStringList& List) const {
    List.insert(List.end(), StringFlags_.begin(), StringFlags_.end());
}

bool TVariableCtrl::SaveInfo(PkgWriter& Writer) const {
    bool Ok = pkg_write_strings(Writer, ValueFlags_, ValueEntryName);
    // The second entry is written even after a failed first one, so that the save file
    // is as complete as it can be; the caller learns of the failure either way.
    Ok = pkg_write_strings(Writer, StringFlags_, StringEntryName) && Ok;
    return Ok;
}

bool TVariableCtrl::LoadInfo(PkgReader& Reader) {
    // Results are ignored and true is always returned; a missing entry leaves its list unchanged.
    pkg_load_strings(ValueEntryName, ValueFlags_, Reader);
    pkg_load_strings(StringEntryName, StringFlags_, Reader);
    return true;
}

// --- System values ---------------------------------------------------------------------

void TVariableCtrl::SplitSettingName(std::string_view Name, std::string_view& Section,
                                     std::string_view& Key) const {
    size_t Colon = Name.find(':');
    if (Colon == std::string_view::npos) {
        // No ":": an empty section and the whole name, "@" included, as the key.
        Section = {};
        Key = Name;
        return;
    }
    // Starting at 1 skips the "@": "@Head:Title" splits into section "Head" and key "Title".
    Section = Name.substr(1, Colon - 1);
    Key = Name.substr(Colon + 1);
}

int32_t TVariableCtrl::System_Value(std::string_view Name) {
    const TSjisNames& N = Names();
    // Reduced modulo RandomFlagMax_, which is 1000 unless changed.
    if (Name == N.Random) return Random_.Next() % RandomFlagMax_;
    if (Name == N.Elapsed) {
        // Unsigned difference: right across the wrap of the 32-bit tick count.
        uint32_t Span = Clock_.TickCount() - StartTick_;
        // Example: start 0xFFFFFF00, now 0x00000100 gives Span 512 ms, which is 0 seconds.
        return static_cast<int32_t>(Span / 1000u);
    }
    if (Name == N.YearMonthDay || Name == N.Year || Name == N.Month || Name == N.Day ||
        Name == N.HourMinuteSecond || Name == N.Hour || Name == N.Minute || Name == N.Second) {
        // One Now() call serves every field, so combined values never mix two readings.
        const TLocalTime T = Clock_.Now();
        // Packs the date as decimal digits YYYYMMDD; the time below packs the same way, 13:05:09
        // becoming 130509.
        if (Name == N.YearMonthDay) return T.Year * 10000 + T.Month * 100 + T.Day;
        if (Name == N.Year) return T.Year;
        if (Name == N.Month) return T.Month;
        if (Name == N.Day) return T.Day;
        if (Name == N.HourMinuteSecond) return T.Hour * 10000 + T.Minute * 100 + T.Second;
        if (Name == N.Hour) return T.Hour;
        if (Name == N.Minute) return T.Minute;
        // Only Second remains among the eight names checked above.
        return T.Second;
    }
    if (Name == "@Version") return kVersion;
    if (Name == "@CommandVersion") return kCommandVersion;
    // Without a scenario file, any other "@" name reads as 0.
    if (NarvoFile_ == nullptr) return 0;
    std::string_view Section, Key;
    SplitSettingName(Name, Section, Key);
    return NarvoFile_->ReadInteger(Section, Key, 0);
}

std::string TVariableCtrl::System_Text(std::string_view Name) {
    const TSjisNames& N = Names();
    if (Name == N.DayOfWeek) {
        const TLocalTime T = Clock_.Now();
        // Brings any value into 0..6, so -1 becomes 6; index 0 is the first entry of WeekDays.
        int Day = (T.DayOfWeek % 7 + 7) % 7;
        return N.WeekDays[static_cast<size_t>(Day)];
    }
    // Defaults to "unknown file" until SetScriptFile is called.
    if (Name == "@ScriptFile") return ScriptFile_;
    if (NarvoFile_ == nullptr) return {};
    std::string_view Section, Key;
    SplitSettingName(Name, Section, Key);
    return NarvoFile_->ReadString(Section, Key, "");
}

} // namespace narvo
