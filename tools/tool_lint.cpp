// narvo-tool lint: finds, before a reader meets them, the faults of a work that the
// player would show as boxes, skip silently or stop on: structure errors, unknown
// commands, jumps to missing pages, unbalanced blocks, over-full pages, property keys no
// command reads, missing pictures and media, layer lists that disagree with their
// count, and variables read but never set. It reads the work exactly as the player does
// (the same line rules, block rules and lookups) and runs nothing.
//
// Output: one line per finding, "FILE:LINE: error|warning: TEXT", LINE counted from 1.
// Exit status: 0 clean (warnings allowed), 1 with errors or an unreadable work, 2 usage.
#include "lint_vocabulary.h"
#include "tool_commands.h"

#include "data/cf2_ctrl.h"
#include "data/pkg.h"
#include "graphics/las_effect.h"
#include "interp/cmdctrl3.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "system/icm_sub.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <set>

namespace narvo::tool {

namespace {

// Printed to stderr, with exit status 2, whenever the arguments cannot be read as an optional
// library and exactly one work.
constexpr const char* Usage = "usage: narvo-tool lint [--library FILE] WORK\n"
                              "Checks a work (a package or a scenario file) and prints\n"
                              "FILE:LINE: error|warning: TEXT for each finding.\n"
                              "Exit status: 0 no errors, 1 errors, 2 usage.\n";

// Upper bound for LayerCount. The scan for Layer.N.LayerName keys runs to twice this, so names
// numbered 1 to 63 are looked at.
constexpr int MaxLayers = 32;

using TLineKind = TNarvoFile::TLineKind;

// The part of a string between its first and last character: the name of a "%" or "$"
// reference in a variable-name property or an operand.
std::string_view InnerName(std::string_view Text) {
    // A string shorter than two characters gives an empty view. For "%score%" the result is
    // "score". The two end characters are dropped without checking that they are markers.
    return Text.size() >= 2 ? Text.substr(1, Text.size() - 2) : std::string_view();
}

// A name from the work in double quotes, as UTF-8, with control characters escaped so
// that every finding stays one line.
std::string Quote(std::string_view Sjis) {
    std::string Out = "\"";
    for (char C : SjisToUtf8(Sjis)) {
        // Each byte below 32 becomes a four-character escape, so a tab turns into \x09. Bytes from
        // 128 up, including multi-byte UTF-8, pass through because the cast to unsigned char keeps
        // them above 32. The 8-byte buffer holds "\x", two hex digits and the terminator.
        if (static_cast<unsigned char>(C) < 32) {
            char Escaped[8];
            std::snprintf(Escaped, sizeof Escaped, "\\x%02X",
                          unsigned(static_cast<unsigned char>(C)));
            Out += Escaped;
        } else {
            Out += C;
        }
    }
    return Out + "\"";
}

// A lower-cased copy for names that compare without regard to ASCII letter case.
std::string FoldCase(std::string_view Text) {
    std::string Out(Text);
    // Every byte from 'A' (65) to 'Z' (90) moves up by 32 to its lower-case letter ('a' is 97).
    // All other bytes are left as they are.
    for (char& C : Out)
        if (C >= 'A' && C <= 'Z') C = char(C + 32);
    return Out;
}

bool HasVariableMarkers(std::string_view Text) {
    // A value holding either marker names its file through variables, so the file checks skip it.
    return Text.find('%') != std::string_view::npos || Text.find('$') != std::string_view::npos;
}

// ---------------------------------------------------------------------------------------
// The work as files: its scenario lines and what its package and the runtime library hold
// ---------------------------------------------------------------------------------------

struct TEntryInfo {
    // Extract is true only when the package marks the entry for extraction and does not also mark
    // it NoExtract.
    std::string Name; // Shift-JIS
    bool Extract = false;
};

// One read of a work: its scenario lines and package entries, plus the runtime library's entry
// names and system scenario. Both library members stay empty when the library cannot be opened.
struct TWork {
    std::string Path; // as given
    std::string Directory;
    bool IsPackage = false;
    TStringList Lines;
    std::vector<TEntryInfo> Entries;
    std::vector<std::string> LibraryEntries;
    TStringList LibraryLines; // the runtime library's scenario, for its "_system" book
};

// An index for which pkg_entry returns nothing is skipped, so the list can be shorter than
// Reader.Count.
std::vector<TEntryInfo> ListEntries(PkgReader& Reader) {
    std::vector<TEntryInfo> Entries;
    for (int I = 0; I < Reader.Count; ++I)
        if (const PkgEntry* Entry = pkg_entry(Reader, I))
            Entries.push_back({Entry->Name, Entry->Extract && !Entry->NoExtract});
    return Entries;
}

TResultOr<TWork> OpenWork(const std::string& Path, const std::string& LibraryPath) {
    TWork Work;
    Work.Path = Path;
    Work.Directory = ExtractFileDir(Path);
    std::string Scenario;
    // The file's leading bytes choose the reader. Either package signature opens it as a package,
    // "///" reads it as a bare scenario, and anything else is refused as Unsupported.
    if (pkg_has_magic(Path, "NV5PKG") || pkg_has_magic(Path, "MZ")) {
        PkgReader Reader;
        if (!pkg_open(Path, Reader))
            return TResult::Failure(TErrorCode::Damaged, Path + ": not a readable package");
        Work.IsPackage = true;
        Work.Entries = ListEntries(Reader);
        // The reader is closed whether or not the extraction worked; the result is tested only
        // after that.
        bool Read = pkg_extract(Scenario, "narvo.nvf", Reader);
        pkg_close(Reader);
        if (!Read)
            return TResult::Failure(TErrorCode::Damaged,
                                    Path + ": the package holds no readable narvo.nvf");
    } else if (pkg_has_magic(Path, "///")) {
        TResultOr<std::string> Bytes = ReadWholeFile(Path);
        if (!Bytes) return Bytes.Error();
        Scenario = std::move(*Bytes);
    } else {
        return TResult::Failure(TErrorCode::Unsupported,
                                Path + ": neither a package nor a scenario file (\"///\")");
    }
    Work.Lines = TextToStringList(Scenario);

    // A missing or unreadable library is not an error. The work is then checked without library
    // pictures and without the library's "_system" pages.
    PkgReader Library;
    if (pkg_has_magic(LibraryPath, "NV5LIB") && pkg_open(LibraryPath, Library)) {
        for (const TEntryInfo& Entry : ListEntries(Library))
            Work.LibraryEntries.push_back(Entry.Name);
        std::string System;
        if (pkg_extract(System, "system.nvf", Library))
            Work.LibraryLines = TextToStringList(System);
        pkg_close(Library);
    }
    return Work;
}

// ---------------------------------------------------------------------------------------
// Blocks, found by the player's own rules
// ---------------------------------------------------------------------------------------

struct TBlock {
    // Start and End are the lines of the opening and closing tags, so the block's own lines lie
    // strictly between them.
    std::string Book; // Shift-JIS; for heads the head's name
    std::string Page;
    int Start = 0; // line numbers, from 0
    int End = 0;
};

struct TFinding {
    // Printed as Line + 1 so that findings count from 1.
    int Line = 0; // from 0
    bool Error = false;
    std::string Text; // UTF-8
};

// What a scan of block lines finds. The player indexes blocks in the order of their end
// lines and takes the first of two with the same name.
struct TBlocks {
    // PageByName and HeadByName point into Heads and Pages. Those vectors must not be resized
    // after indexing; moving the whole TBlocks keeps the elements where they are.
    std::vector<TBlock> Heads;
    std::vector<TBlock> Pages;
    std::set<std::string> Books;
    std::map<std::pair<std::string, std::string>, const TBlock*> PageByName;
    std::map<std::string, const TBlock*> HeadByName;
};

class TBlockScanner {
public:
    // Findings may be null, which scans without reporting anything.
    TBlockScanner(const TStringList& Lines, std::vector<TFinding>* Findings)
        : Lines_(Lines), Findings_(Findings) {}

    // The blocks closed before a fault that stops the player's index stay; nothing
    // after it exists for the player.
    TBlocks Scan() {
        // The loop ends at the first line that returns false, so blocks after a stopping fault are
        // neither recorded nor reported.
        bool Whole = true;
        for (int N = 0; N < int(Lines_.size()) && Whole; ++N) Whole = Line(N);
        // Unclosed blocks are reported only when every line was read. After a stop, an open block
        // is already explained by the stop finding.
        if (Whole) ReportUnclosed();
        // Indexing runs even after a stop, so blocks closed before the fault stay reachable.
        Index();
        return std::move(Blocks_);
    }

private:
    struct TOpen {
        // -1 means no block of this kind is open.
        int Line = -1;
        std::string Name;
    };

    void Report(int N, bool Error, std::string Text) {
        if (Findings_) Findings_->push_back({N, Error, std::move(Text)});
    }
    // A fault after which the player indexes nothing more.
    void Stop(int N, const std::string& Text) {
        Report(N, true, Text + "; the player reads no block after this line");
    }

    // False on a fault that stops the player's index.
    bool Line(int N) {
        const std::string& Text = Lines_[size_t(N)];
        switch (TNarvoFile::ClassifyLine(Text)) {
        // Ordinary content lines leave the open blocks unchanged.
        case TLineKind::None: return true;
        case TLineKind::Unknown:
            Stop(N, "unknown block line " + Quote(Trim(Text)) +
                        " (blocks are <Head=\"...\">, <Book=\"...\">, <Page=\"...\"> and their "
                        "<... End>)");
            return false;
        case TLineKind::HeadStart: return Start(N, Head_, "head");
        case TLineKind::BookStart:
            // LastBook_ keeps the name after the book ends. A later page standing outside any book
            // is filed under the last book seen.
            LastBook_ = TNarvoFile::BlockName(Text);
            Blocks_.Books.insert(LastBook_);
            return Start(N, Book_, "book");
        case TLineKind::PageStart:
            // Example: book "a" closes, then page "p" appears. This warns, and the page is
            // recorded as book "a", page "p".
            if (Book_.Line < 0)
                Report(N, false,
                       "page " + Quote(TNarvoFile::BlockName(Text)) +
                           " stands outside a book; it is filed under " +
                           (LastBook_.empty() ? std::string("the empty book name")
                                              : "book " + Quote(LastBook_)));
            return Start(N, Page_, "page");
        case TLineKind::HeadEnd:
            if (!End(N, Head_, "head")) return false;
            // Heads reuse TBlock, with the head's name in Book and an empty Page.
            Blocks_.Heads.push_back({Head_.Name, "", Head_.Line, N});
            Head_ = {};
            return true;
        case TLineKind::BookEnd:
            if (!End(N, Book_, "book")) return false;
            Book_ = {};
            return true;
        case TLineKind::PageEnd:
            if (!End(N, Page_, "page")) return false;
            // Pages are recorded at their end line, which gives the end-line order the player
            // indexes by.
            Blocks_.Pages.push_back({LastBook_, Page_.Name, Page_.Line, N});
            Page_ = {};
            return true;
        }
        return true;
    }

    bool Start(int N, TOpen& Open, const char* Kind) {
        // Only a second block of the same kind is refused. A page may open inside a head, for
        // example, since each kind has its own slot.
        if (Open.Line >= 0) {
            Stop(N, std::string("a ") + Kind + " block starts while the " + Kind +
                        " block of line " + std::to_string(Open.Line + 1) + " is still open");
            return false;
        }
        Open = {N, TNarvoFile::BlockName(Lines_[size_t(N)])};
        return true;
    }

    bool End(int N, const TOpen& Open, const char* Kind) {
        // An end tag only needs some block of its kind to be open; its name is not compared with
        // the open block's name.
        if (Open.Line >= 0) return true;
        Stop(N, std::string("end of a ") + Kind + " block that was never started");
        return false;
    }

    void ReportUnclosed() {
        // Walks head, book and page in that order. Each one still open gets one error at its start
        // line.
        for (const auto& [Open, Kind] :
             {std::pair{&Head_, "head"}, {&Book_, "book"}, {&Page_, "page"}})
            if (Open->Line >= 0)
                Report(Open->Line, true,
                       std::string(Kind) + " " + Quote(Open->Name) +
                           " is never closed: the player does not see it");
    }

    void Index() {
        for (const TBlock& Page : Blocks_.Pages) {
            // try_emplace keeps the first entry. Of two pages with the same book and name, the one
            // that ends earlier wins, and the other gets the warning with the winner's line.
            auto [It, New] = Blocks_.PageByName.try_emplace({Page.Book, Page.Page}, &Page);
            if (!New)
                Report(Page.Start, false,
                       "page " + Quote(Page.Page) + " of book " + Quote(Page.Book) +
                           " is defined again; the player uses the one of line " +
                           std::to_string(It->second->Start + 1));
        }
        // A duplicate head is dropped without a finding; the first by end line is the one used.
        for (const TBlock& Head : Blocks_.Heads) Blocks_.HeadByName.try_emplace(Head.Book, &Head);
    }

    // Only a reference is held, so the line list must outlive the scanner.
    const TStringList& Lines_;
    std::vector<TFinding>* Findings_;
    TBlocks Blocks_;
    TOpen Head_, Book_, Page_;
    std::string LastBook_;
};

// ---------------------------------------------------------------------------------------
// The checks
// ---------------------------------------------------------------------------------------

struct TProperty {
    int Line = 0;
    std::string Key;
    std::string Value;
};

class TLinter {
public:
    explicit TLinter(const TWork& Work) : Work_(Work) {}

    std::vector<TFinding> Run() {
        // Faults in the work's own blocks are reported. The library scan below passes null, so its
        // faults are never shown.
        Blocks_ = TBlockScanner(Work_.Lines, &Findings_).Scan();
        // The player merges the runtime library's system book unless the work has one.
        LibraryBlocks_ = TBlockScanner(Work_.LibraryLines, nullptr).Scan();
        // Library pages enter only when the work declares no "_system" book at all. A single such
        // book in the work keeps out every library "_system" page, and try_emplace never replaces
        // a work page.
        for (const auto& [Name, Page] : LibraryBlocks_.PageByName)
            if (Name.first == "_system" && !Blocks_.Books.count("_system"))
                Blocks_.PageByName.try_emplace(Name, Page);
        CheckLayerList();
        CheckOpening();
        // Only the definition the index chose is checked, so duplicates are skipped; library pages
        // are not in Pages at all. at() finds every recorded page, since each was indexed under
        // its own key.
        for (const TBlock& Page : Blocks_.Pages)
            if (Blocks_.PageByName.at({Page.Book, Page.Page}) == &Page) CheckPage(Page);
        CheckVariables();
        // The stable sort orders findings by line while keeping those of one line in the order
        // they were made.
        std::stable_sort(Findings_.begin(), Findings_.end(),
                         [](const TFinding& A, const TFinding& B) { return A.Line < B.Line; });
        return std::move(Findings_);
    }

private:
    void Report(int Line, bool Error, std::string Text) {
        Findings_.push_back({Line, Error, std::move(Text)});
    }

    // A header setting as the player reads it: the first line of the section's block
    // that begins with the key and "=", else nothing. `Line` gets its line.
    std::optional<std::string> Setting(std::string_view Section, std::string_view Key,
                                       int* Line = nullptr) const {
        // Only the work's own heads are searched; library heads are never used for settings.
        auto It = Blocks_.HeadByName.find(std::string(Section));
        if (It == Blocks_.HeadByName.end()) return std::nullopt;
        std::string Prefix = std::string(Key) + "=";
        for (int N = It->second->Start + 1; N < It->second->End; ++N) {
            const std::string& Text = Work_.Lines[size_t(N)];
            // The key must match case for case at the very start of the line, so " Opening=x" does
            // not count. For key "Opening", the line "Opening=title.bmp" gives "title.bmp".
            if (Text.compare(0, Prefix.size(), Prefix) != 0) continue;
            if (Line) *Line = N;
            return Text.substr(Prefix.size());
        }
        return std::nullopt;
    }

    bool PageExists(const std::string& Book, const std::string& Page) const {
        return Blocks_.PageByName.count({Book, Page}) != 0;
    }

    // --- Pages and their commands ----------------------------------------------------

    void CheckPage(const TBlock& Page) {
        // Remembers the page's book so that @Select targets are looked up inside it.
        Book_ = Page.Book;
        std::vector<int> OpenIfs;
        std::vector<TProperty> Properties;
        int Commands = 0;
        for (int N = Page.Start + 1; N < Page.End; ++N) {
            const std::string& Raw = Work_.Lines[size_t(N)];
            std::string_view Text = Trim(Raw);
            // The player tests the limit on every line, so any line after the last
            // command it allows fails the page.
            if (Commands >= TCommandCtrl::MaxCommands) {
                // Once MaxCommands commands are counted, the next line of any kind, even a blank
                // one, ends the check of the page with this single error.
                const std::string Limit = std::to_string(TCommandCtrl::MaxCommands);
                Report(N, true,
                       "page " + Quote(Page.Page) + " has more than " + Limit +
                           " commands, or lines after its " + Limit +
                           "th: the player runs none of it");
                return;
            }
            // A line that does not begin with "@" after trimming is a property only when it holds
            // "=". The split is at the first "=" of the untrimmed line, so "A.B=x=y" gives key
            // "A.B" and value "x=y", and leading blanks stay in the key. Lines without "=" are
            // ignored.
            if (Text.empty() || Text[0] != '@') {
                if (size_t Eq = Raw.find('='); Eq != std::string::npos)
                    Properties.push_back({N, Raw.substr(0, Eq), Raw.substr(Eq + 1)});
                continue;
            }
            // The properties gathered so far belong to this command. Clearing them afterwards
            // makes each command see only the lines since the previous command.
            ++Commands;
            CheckBlock(N, Text, OpenIfs);
            CheckCommand(N, Raw, Text, Properties);
            Properties.clear();
        }
        for (int Line : OpenIfs) Report(Line, true, "@if without a matching @endif on its page");
        if (!Properties.empty())
            Report(Properties.front().Line, false,
                   "properties after the page's last command belong to no command");
    }

    void CheckBlock(int N, std::string_view Name, std::vector<int>& OpenIfs) {
        // The whole trimmed line must be exactly the word. Any other line beginning with "@" is
        // not counted as a block word.
        if (Name == "@if") {
            OpenIfs.push_back(N);
        } else if (Name == "@else") {
            if (OpenIfs.empty()) Report(N, true, "@else without an @if before it on its page");
        } else if (Name == "@endif") {
            if (OpenIfs.empty())
                Report(N, true, "@endif without an @if before it on its page");
            else
                OpenIfs.pop_back();
        }
    }

    void CheckCommand(int N, const std::string& Raw, std::string_view Trimmed,
                      const std::vector<TProperty>& Properties) {
        // The untrimmed line is tried first because the player looks it up as it stands. A match
        // only after trimming is reported as a separate error below.
        const TCommandRule* Rule = FindCommandRule(Raw);
        if (!Rule) {
            if (FindCommandRule(Trimmed)) {
                Report(N, true,
                       "blanks around " + Quote(Trimmed) +
                           ": the player runs it as an unknown command");
            } else {
                std::vector<std::string> Names;
                // Every known command name is a candidate for the spelling hint.
                for (const TCommandRule& Command : CommandVocabulary())
                    Names.emplace_back(Command.Name);
                std::string Near = NearestWord(Trimmed, Names);
                Report(N, true,
                       "unknown command " + Quote(Trimmed) +
                           (Near.empty() ? "" : "; did you mean " + Near + "?"));
            }
            return;
        }
        // A known command marked NoAction needs nothing more; its properties are neither checked
        // nor noted.
        if (Rule->NoAction) return;
        // Command_ and Properties_ feed the helpers below. Properties_ points into CheckPage's
        // local vector, so both are valid only during this call.
        Command_ = Rule;
        Properties_ = &Properties;
        CheckKeys();
        CheckValues();
        CheckTargets(N);
        CheckWords(N);
    }

    // The first property of that key, as the player reads it.
    const TProperty* Find(std::string_view Key) const {
        // Keys compare without ASCII letter case and without trimming; the first match wins.
        for (const TProperty& P : *Properties_)
            if (SameTextAscii(P.Key, Key)) return &P;
        return nullptr;
    }
    std::string Value(std::string_view Key, std::string_view Default = {}) const {
        const TProperty* P = Find(Key);
        return P ? P->Value : std::string(Default);
    }
    bool Flag(std::string_view Key, bool Default) const {
        const TProperty* P = Find(Key);
        // A present key counts as on when its value reads as non-zero. The default is passed to
        // TextToInt as its fallback.
        return P ? TextToInt(P->Value, Default ? 1 : 0) != 0 : Default;
    }

    void CheckKeys() {
        std::vector<std::string> Known = AllKeys(*Command_);
        std::set<std::string> Seen;
        for (const TProperty& P : *Properties_) {
            // Example: "Move.PageName" followed by "move.pagename" folds to the same key. The
            // second gets this warning and no further check.
            if (!Seen.insert(FoldCase(P.Key)).second) {
                Report(P.Line, false, Quote(P.Key) + " is given twice; the player reads the first");
                continue;
            }
            if (FindKeyRule(*Command_, P.Key)) continue;
            // A key that is known only once trimmed is flagged on its own and gets no spelling
            // hint.
            if (FindKeyRule(*Command_, Trim(P.Key))) {
                Report(P.Line, false,
                       "blanks around the key " + Quote(Trim(P.Key)) +
                           ": the player does not find it");
                continue;
            }
            // The hint is drawn from every key the command reads.
            std::string Near = NearestWord(P.Key, Known);
            Report(P.Line, false,
                   Quote(P.Key) + " is not read by " + std::string(Command_->Name) +
                       (Near.empty() ? "" : "; did you mean " + Near + "?"));
        }
    }

    void CheckValues() {
        for (const TProperty& P : *Properties_) {
            const TKeyRule* Rule = FindKeyRule(*Command_, P.Key);
            // Unknown keys and later copies of a key take no part in value checks, matching Find's
            // first-wins rule.
            if (!Rule || Find(P.Key) != &P) continue;
            switch (Rule->Role) {
            case TKeyRole::Plain: break;
            case TKeyRole::Read: NoteReads(P); break;
            case TKeyRole::SetsValue: NoteSet(P, '%'); break;
            case TKeyRole::SetsText: NoteSet(P, '$'); break;
            case TKeyRole::SetsEither:
                // Only LoadValue stores into the named variable. The value's first character picks
                // the kind, and an empty value is taken as '%' so that NoteSet reports it.
                if (Value("SaveCtrl.Command") == "LoadValue")
                    NoteSet(P, P.Value.empty() ? '%' : P.Value[0]);
                break;
            case TKeyRole::Picture: CheckPictureKey(P); break;
            case TKeyRole::Media:
                if (!P.Value.empty() && !HasVariableMarkers(P.Value)) CheckMedia(P.Line, P.Value);
                break;
            }
        }
    }

    void CheckPictureKey(const TProperty& P) {
        // A layer picture is checked only when Layer.Image.Change is on and the value is not the
        // word "Clear".
        if (Command_->Name == "@LayerCtrl" &&
            (!Flag("Layer.Image.Change", false) || P.Value == "Clear"))
            return;
        // DynamicLayer.Type defaults to "Transparent", so a picture is checked only when the type
        // is given as "Image".
        if (Command_->Name == "@DynamicLayer" &&
            Value("DynamicLayer.Type", "Transparent") != "Image")
            return;
        if (P.Value.empty() || HasVariableMarkers(P.Value)) return;
        CheckPicture(P.Line, P.Value);
    }

    void CheckTargets(int N) {
        std::string_view Name = Command_->Name;
        if (Name == "@Move" || Name == "@Call") {
            // The keys take the command name without its "@": @Call reads "Call.BookName" and
            // "Call.PageName". A missing key gives an empty name, which is looked up like any
            // other.
            std::string Prefix(Name.substr(1));
            CheckTarget(N, Value(Prefix + ".BookName"), Value(Prefix + ".PageName"));
        } else if (Name == "@Select") {
            // Pages 1 to 20 are read in turn, and the first empty one ends the list, so pages
            // after a gap are not checked. Each target lies in the current page's book.
            for (int I = 1; I <= 20; ++I) {
                std::string Page = Value("Select.Page" + std::to_string(I));
                if (Page.empty()) break;
                CheckTarget(N, Book_, Page);
            }
        } else if (Name == "@DynamicLayer") {
            // Clicks jump only in the modes "All" and "Opaque"; the mode defaults to "None".
            std::string Mode = Value("DynamicLayer.Clickable.Mode", "None");
            if (Mode == "All" || Mode == "Opaque")
                CheckTarget(N, Value("DynamicLayer.Clickable.BookName"),
                            Value("DynamicLayer.Clickable.PageName"));
        }
    }

    void CheckTarget(int N, const std::string& Book, const std::string& Page) {
        if (PageExists(Book, Page)) return;
        std::string Text = std::string(Command_->Name) + " to page " + Quote(Page) + " of book " +
                           Quote(Book) + ", which does not exist";
        std::vector<std::string> Pages;
        // Hints come only from pages of the same book, turned into UTF-8 so they compare in the
        // same form as the name given.
        for (const auto& [Key, Block] : Blocks_.PageByName)
            if (Key.first == Book) Pages.push_back(SjisToUtf8(Key.second));
        if (std::string Near = NearestWord(SjisToUtf8(Page), Pages); !Near.empty())
            Text += "; did you mean \"" + Near + "\"?";
        Report(N, true, Text);
    }

    // Words the player compares byte for byte: a slip makes the command do nothing, or
    // something else than meant.
    void CheckWords(int N) {
        std::string_view Name = Command_->Name;
        if (Name == "@System")
            CheckWord(N, "System.Command",
                      {"MessageSkip", "MessageEffect", "MessageDirect", "MusicEnable",
                       "MusicDisable", "SoundEnable", "SoundDisable", "MusicVolume", "SoundVolume",
                       "FullScreen", "WindowMode"},
                      "the player shows a debug box and does nothing");
        else if (Name == "@SaveCtrl")
            CheckWord(N, "SaveCtrl.Command",
                      {"LoadValue", "SaveValue", "Open", "Create", "Append", "Close", "AutoSave",
                       "AutoLoad"},
                      "the command does nothing");
        else if (Name == "@GraphicDraw")
            CheckEffectName();
    }

    void CheckWord(int N, std::string_view Key, const std::vector<std::string>& Words,
                   const char* Consequence) {
        const TProperty* P = Find(Key);
        // A missing key is taken as the empty word, which is never in a list. The finding then
        // goes on the command's own line.
        std::string Word = P ? P->Value : std::string();
        if (std::find(Words.begin(), Words.end(), Word) != Words.end()) return;
        std::string Near = NearestWord(Word, Words);
        Report(P ? P->Line : N, false,
               "unknown " + std::string(Key) + " " + Quote(Word) + ": " + Consequence +
                   (Near.empty() ? "" : "; did you mean " + Near + "?"));
    }

    void CheckEffectName() {
        const TProperty* P = Find("GraphicDraw.EffectType");
        // An absent key and "None" are accepted, and so is any name that EffectNumberOfName maps
        // to a number from 0 up.
        if (!P || P->Value == "None" || EffectNumberOfName(P->Value) >= 0) return;
        std::vector<std::string> Names = {"None"};
        for (int I = 0; I < EffectCount; ++I) Names.emplace_back(EffectName(I));
        std::string Near = NearestWord(P->Value, Names);
        Report(P->Line, false,
               "unknown transition " + Quote(P->Value) + ": no transition runs" +
                   (Near.empty() ? "" : "; did you mean " + Near + "?"));
    }

    // --- Files -------------------------------------------------------------------------

    bool InEntries(const std::vector<TEntryInfo>& Entries, std::string_view Name,
                   bool ExtractedOnly) const {
        // Names compare without ASCII case. With ExtractedOnly, entries not marked for extraction
        // are passed over.
        for (const TEntryInfo& Entry : Entries)
            if (SameTextAscii(Entry.Name, Name) && (!ExtractedOnly || Entry.Extract)) return true;
        return false;
    }

    // The folder the player unpacks into and saves in, as the work sets it.
    std::string DataDirectory() const {
        // DataDirectory is taken relative to the work's folder. Without it, the work's path minus
        // its extension is used, so "games/tale.nvp" gives "games/tale".
        std::string Setting = NarvoSetting("DataDirectory");
        if (!Setting.empty()) return JoinPath(Work_.Directory, WorkNameToRelativePath(Setting));
        return ChangeFileExt(Work_.Path, "");
    }
    std::string NarvoSetting(std::string_view Key) const {
        return Setting("Narvo", Key).value_or("");
    }

    bool OnDisk(std::string_view Name) const {
        // The data folder is tried first, then the work's folder, which is "./" when the given
        // path had no folder part.
        return ResolveWorkPath(JoinPath(DataDirectory(), ""), Name) ||
               ResolveWorkPath(Work_.Directory.empty() ? "./" : Work_.Directory, Name);
    }

    bool InLibrary(std::string_view Name) const {
        for (const std::string& Entry : Work_.LibraryEntries)
            if (SameTextAscii(Entry, Name)) return true;
        return false;
    }

    // Pictures come from an open save file, the package (from the disk for a plain
    // scenario), then the runtime library.
    void CheckPicture(int Line, const std::string& Name) {
        // The pictures a save file carries, drawn while a value file holds the save open
        // (a load screen's thumbnails).
        for (const char* SaveEntry : {"_smallimage.bmp", "_background.bmp"})
            if (SameTextAscii(Name, SaveEntry)) return;
        // For a package, any of its entries counts, marked or not; a plain scenario looks on disk.
        // The runtime library is the last place for both.
        bool Found = Work_.IsPackage ? InEntries(Work_.Entries, Name, false) : OnDisk(Name);
        if (Found || InLibrary(Name)) return;
        // A package whose picture exists only on disk gets its own message, since the disk is not
        // searched for it.
        if (Work_.IsPackage && OnDisk(Name))
            Report(Line, false,
                   "picture " + Quote(Name) +
                       " is on disk but not in the package, where the player looks for it");
        else
            Report(Line, false,
                   "picture " + Quote(Name) + " is neither in the " +
                       (Work_.IsPackage ? "package" : "work's folders") +
                       " nor in the runtime library");
    }

    // Music and sounds play from the data folder (where marked entries are unpacked when
    // "AutoExtract" is on), then from the folder of the work.
    void CheckMedia(int Line, const std::string& Name) {
        // A package entry serves as media only when AutoExtract reads as non-zero and the entry is
        // marked for extraction. Otherwise the file must be found on disk.
        bool Unpacked = Work_.IsPackage && TextToInt(NarvoSetting("AutoExtract"), 0) != 0 &&
                        InEntries(Work_.Entries, Name, true);
        if (Unpacked || OnDisk(Name)) return;
        // An entry that is present but will not be unpacked gets a message saying how to make it
        // reachable.
        if (Work_.IsPackage && InEntries(Work_.Entries, Name, false))
            Report(Line, false,
                   "media file " + Quote(Name) +
                       " is in the package but is not unpacked (mark it for extraction and set "
                       "AutoExtract=1), so the player does not find it");
        else
            Report(Line, false,
                   "media file " + Quote(Name) +
                       " is neither in the data folder nor beside the work");
    }

    void CheckOpening() {
        int Line = 0;
        std::optional<std::string> Opening = Setting("Narvo", "Opening", &Line);
        // An absent, empty or "Default" opening names no picture, so nothing is checked.
        if (Opening && !Opening->empty() && *Opening != "Default") CheckPicture(Line, *Opening);
    }

    // --- Layers --------------------------------------------------------------------------

    void CheckLayerList() {
        int CountLine = 0;
        std::optional<std::string> CountText = Setting("LayerList", "LayerCount", &CountLine);
        // A missing count, or one TextToInt cannot read, is taken as 1. With LayerCount=40 the
        // warning fires and 32 layers are used.
        int32_t Count = CountText ? TextToInt(*CountText, 1) : 1;
        if (Count > MaxLayers)
            Report(CountLine, false,
                   "LayerCount " + std::to_string(Count) + " is above " +
                       std::to_string(MaxLayers) + ": the player uses the first " +
                       std::to_string(MaxLayers));
        // Layer indexes 1 to Used-1 should have names, and indexes from Used to 63 should not.
        // LayerCount=3 expects Layer.1.LayerName and Layer.2.LayerName, and flags
        // Layer.3.LayerName if it is present.
        int Used = std::clamp(Count, 1, MaxLayers);
        std::set<std::string> Names;
        for (int N = 1; N < MaxLayers * 2; ++N) {
            int Line = 0;
            std::optional<std::string> Name =
                Setting("LayerList", "Layer." + std::to_string(N) + ".LayerName", &Line);
            // A missing name has no line of its own, so it is reported at the LayerCount line.
            if (N < Used && !Name)
                Report(CountLine, false,
                       "layer " + std::to_string(N) + " of LayerCount " + std::to_string(Count) +
                           " has no Layer." + std::to_string(N) +
                           ".LayerName: it is called \"noname\"");
            if (N >= Used && Name)
                Report(Line, false,
                       "Layer." + std::to_string(N) + ".LayerName is beyond LayerCount " +
                           std::to_string(Count) + ": the player has no such layer");
            // Duplicates are looked for only among in-range layers, and the names compare byte for
            // byte.
            if (N < Used && Name && !Names.insert(*Name).second)
                Report(Line, false,
                       "layer name " + Quote(*Name) +
                           " is used twice: commands reach only one of them");
        }
    }

    // --- Variables -----------------------------------------------------------------------

    // Variable references in a text or operand: "$" names first, then "%" names, as the
    // player substitutes them.
    void NoteReads(const TProperty& P) {
        const std::string& Text = P.Value;
        // The "$" pass runs before the "%" pass, the order in which the player substitutes.
        for (char Marker : {'$', '%'}) {
            size_t Count = std::count(Text.begin(), Text.end(), Marker);
            // With an odd count, no name of this marker is noted. The other marker's pass still
            // runs.
            if (Count % 2 != 0) {
                Report(P.Line, false,
                       std::string("odd number of \"") + Marker + "\" in " + Quote(P.Key) +
                           ": the reader sees the player's parse error instead of the text");
                continue;
            }
            // Markers pair up from the left. In "Hi %a% and %b%!" the pairs give "a" and "b", and
            // " and " is never taken as a name because each search resumes after a closing marker.
            for (size_t At = Text.find(Marker); At != std::string::npos;) {
                size_t End = Text.find(Marker, At + 1);
                std::string Name = Text.substr(At + 1, End - At - 1);
                // An empty name (from "%%") or one beginning with "@" is not recorded as a read.
                if (!Name.empty() && Name[0] != '@')
                    Reads_[Marker].try_emplace(FoldCase(Name), std::pair{P.Line, Name});
                At = Text.find(Marker, End + 1);
            }
        }
    }

    void NoteSet(const TProperty& P, char Marker) {
        // The value must begin with the marker. The stored name is what lies between its first and
        // last character, so "%count%" stores "count".
        if (P.Value.empty() || P.Value[0] != Marker) {
            Report(P.Line, false,
                   Quote(P.Key) + " " + Quote(P.Value) + " does not name a " +
                       (Marker == '%' ? "numeric variable (\"%name%\")"
                                      : "string variable (\"$name$\")") +
                       ": nothing is stored");
            return;
        }
        Sets_[Marker].insert(FoldCase(InnerName(P.Value)));
    }

    void CheckVariables() {
        // The player writes these itself.
        for (const char* Name : {"_musicvolume", "_soundvolume", "_fullscreen"})
            Sets_['%'].insert(Name);
        // Reads and sets are gathered from the whole work before this runs, so a set on a later
        // page still covers an earlier read. Each name that is read but never set gets one
        // warning, at its first read.
        for (char Marker : {'%', '$'})
            for (const auto& [Folded, Where] : Reads_[Marker])
                if (!Sets_[Marker].count(Folded))
                    Report(Where.first, false,
                           std::string("variable ") + Marker + SjisToUtf8(Where.second) + Marker +
                               " is read but never set anywhere (it reads as " +
                               (Marker == '%' ? "0)" : "the empty text)"));
    }

    // Only a reference to the work is held; the caller keeps the TWork alive for the whole run.
    const TWork& Work_;
    TBlocks Blocks_;
    TBlocks LibraryBlocks_;
    std::vector<TFinding> Findings_;
    std::string Book_;
    const TCommandRule* Command_ = nullptr;
    const std::vector<TProperty>* Properties_ = nullptr;
    // For each marker, maps the folded name to the line of its first read and the name as written
    // there.
    std::map<char, std::map<std::string, std::pair<int, std::string>>> Reads_;
    // For each marker, the folded names that some command stores into.
    std::map<char, std::set<std::string>> Sets_;
};

} // namespace

int RunLintTool(const TArgs& Args) {
    // The runtime library is looked for beside the executable unless --library names another.
    std::string Library = JoinPath(ExtractFileDir(ExecutablePath("")), "narvort5.nvl");
    std::string Path;
    for (size_t I = 0; I < Args.size(); ++I) {
        // "--library" needs a following argument; given last, it falls through to usage because it
        // begins with "-". A second work path, or any other argument beginning with "-", also ends
        // in usage.
        if (Args[I] == "--library" && I + 1 < Args.size()) {
            Library = Args[++I];
        } else if (!Args[I].empty() && Args[I][0] != '-' && Path.empty()) {
            Path = Args[I];
        } else {
            std::fputs(Usage, stderr);
            return 2;
        }
    }
    if (Path.empty()) {
        std::fputs(Usage, stderr);
        return 2;
    }
    TResultOr<TWork> Work = OpenWork(Path, Library);
    if (!Work) {
        std::fprintf(stderr, "narvo-tool lint: %s\n", Work.Error().Message().c_str());
        return 1;
    }
    bool Errors = false;
    // Lines are printed from 1. Only errors set exit status 1, so warnings alone leave it at 0.
    for (const TFinding& Finding : TLinter(*Work).Run()) {
        std::printf("%s:%d: %s: %s\n", Path.c_str(), Finding.Line + 1,
                    Finding.Error ? "error" : "warning", Finding.Text.c_str());
        Errors = Errors || Finding.Error;
    }
    return Errors ? 1 : 0;
}

} // namespace narvo::tool
