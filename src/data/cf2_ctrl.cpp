#include "data/cf2_ctrl.h"

#include "platform/encoding.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "system/check.h"
#include "system/icm_sub.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace narvo {

namespace {

// The error texts, as Shift-JIS like every text the player shows.
const std::string& UnknownBlockText() {
    static const std::string Text = Utf8ToSjis(
        "ファイル内に未知のブロックが存在します\r\nファイル保護のため処理を停止します\r\n");
    return Text;
}

const std::string& BrokenFileText() {
    static const std::string Text = Utf8ToSjis("ファイルが破損しています\r\n");
    return Text;
}

// The same split as `TextToStringList`, walking the text with memchr so that a large
// scenario loads at the speed of a plain read. The lines go into one buffer, the line
// breaks left out, with the offset where each line ends.
void SplitLines(std::string_view Text, std::string& Lines, std::vector<uint32_t>& Offsets) {
    Lines.clear();
    Offsets.assign(1, 0);
    if (Text.empty()) return;
    if (const void* Nul = std::memchr(Text.data(), 0, Text.size())) {
        Text = Text.substr(0, static_cast<const char*>(Nul) - Text.data());
    }
    Lines.reserve(Text.size());
    // Every break starts a line at most once: reserved at once, the offsets never grow by
    // doubling (which would hold half as much again while it copies).
    Offsets.reserve(1 + size_t(std::count(Text.begin(), Text.end(), '\n')) +
                    size_t(std::count(Text.begin(), Text.end(), '\r')) + 1);
    const char* P = Text.data();
    const char* End = P + Text.size();
    const char* NextCr = nullptr; // next CR at or after P, or End
    const char* NextLf = nullptr;
    auto Refresh = [&](const char*& Next, char Ch) {
        if (Next == nullptr || (Next < P)) {
            const void* Found = std::memchr(P, Ch, End - P);
            Next = Found ? static_cast<const char*>(Found) : End;
        }
    };
    while (P < End) {
        Refresh(NextCr, '\r');
        Refresh(NextLf, '\n');
        const char* Break = NextCr < NextLf ? NextCr : NextLf;
        Lines.append(P, size_t(Break - P));
        Offsets.push_back(uint32_t(Lines.size()));
        if (Break == End) break;
        P = Break + ((*Break == '\r' && Break + 1 < End && Break[1] == '\n') ? 2 : 1);
    }
}

// The key of a settings line: the text before its first "=".
std::string_view SettingKey(std::string_view Line) {
    return Line.substr(0, Line.find('='));
}

// True when `Key` is `A` + `B` + `C` + `D`, compared without building it.
inline bool KeyEquals(const std::string& Key, std::string_view A, std::string_view B,
                      std::string_view C, std::string_view D) {
    if (Key.size() != A.size() + B.size() + C.size() + D.size()) return false;
    const char* P = Key.data();
    for (std::string_view Part : {A, B, C, D}) {
        if (!Part.empty() && std::memcmp(P, Part.data(), Part.size()) != 0) return false;
        P += Part.size();
    }
    return true;
}

} // namespace

// --- Text tables -----------------------------------------------------------------------

void TNarvoFile::TTextTable::Reset(size_t Count) {
    Slots_.assign(Count ? Count + Count / 3 + 1 : 0, Empty);
}

// The slot a text starts its search at: the hash scaled to the table by a multiply
// (the table's size is no power of two, so that it can stay three quarters full).
size_t TNarvoFile::TTextTable::Home(std::string_view Text) const {
    uint64_t Hash = std::hash<std::string_view>()(Text);
    return size_t((uint64_t(uint32_t(Hash ^ (Hash >> 32))) * Slots_.size()) >> 32);
}

template <typename TTextOf>
void TNarvoFile::TTextTable::Add(uint32_t Number, const TTextOf& TextOf) {
    NARVO_CHECK(!Slots_.empty());
    std::string_view Text = TextOf(Number);
    for (size_t I = Home(Text);; I = I + 1 == Slots_.size() ? 0 : I + 1) {
        if (Slots_[I] == Empty) {
            Slots_[I] = Number;
            return;
        }
        if (TextOf(Slots_[I]) == Text) return;
    }
}

template <typename TTextOf>
const uint32_t* TNarvoFile::TTextTable::Find(std::string_view Text, const TTextOf& TextOf) const {
    if (Slots_.empty()) return nullptr;
    for (size_t I = Home(Text);; I = I + 1 == Slots_.size() ? 0 : I + 1) {
        if (Slots_[I] == Empty) return nullptr;
        if (TextOf(Slots_[I]) == Text) return &Slots_[I];
    }
}

// --- The store ---------------------------------------------------------------------------

TNarvoFile::TNarvoFile(IDialogs& Dialogs) : Dialogs_(Dialogs) {
    Clear();
}

void TNarvoFile::ResetCache() {
    CachedKey_.clear();
    CachedStart_ = -1;
    CachedEnd_ = -1;
}

void TNarvoFile::Clear() {
    Text_.clear();
    Offsets_.assign(1, 0);
    AppendLine("/// Narvo scenario");
    AppendLine("/// (empty)");
    ResetCache();
    IndexStale_ = true;
    BuildIndex();
}

void TNarvoFile::AppendLine(std::string_view Line) {
    Text_.append(Line);
    Offsets_.push_back(uint32_t(Text_.size()));
}

std::string_view TNarvoFile::Line(size_t N) const {
    NARVO_CHECK(N + 1 < Offsets_.size());
    return std::string_view(Text_).substr(Offsets_[N], Offsets_[N + 1] - Offsets_[N]);
}

TStringList TNarvoFile::Lines() const {
    TStringList List;
    List.reserve(LineCount());
    for (size_t N = 0; N < LineCount(); ++N) List.emplace_back(Line(N));
    return List;
}

bool TNarvoFile::LoadFromFile(const std::string& Path) {
    TResultOr<std::string> Bytes = ReadWholeFile(Path, MaxScenarioBytes);
    if (!Bytes) return false;
    return LoadFromStream(*Bytes);
}

bool TNarvoFile::LoadFromStream(std::string_view Bytes) {
    ResetCache();
    IndexStale_ = true;
    // The offsets are 32-bit, and the limit keeps the store far below what they reach.
    bool Fits = Bytes.size() <= MaxScenarioBytes;
    SplitLines(Fits ? Bytes : std::string_view(), Text_, Offsets_);
    BuildIndex();
    return Fits;
}

// --- Index ---------------------------------------------------------------------------

TNarvoFile::TLineKind TNarvoFile::ClassifyLine(std::string_view Line) {
    std::string_view T = Trim(Line);
    if (T.empty() || T[0] != '<') return TLineKind::None;
    std::string_view Tag;
    bool Start;
    size_t Eq = T.find('=');
    if (Eq != std::string_view::npos) {
        Start = true;
        Tag = T.substr(1, Eq - 1);
    } else {
        Start = false;
        size_t Space = T.find(' ');
        // An end line must have a space after its tag: "<Head>" is no end line.
        if (Space == std::string_view::npos) return TLineKind::Unknown;
        Tag = T.substr(1, Space - 1);
    }
    if (Tag == "Head") return Start ? TLineKind::HeadStart : TLineKind::HeadEnd;
    if (Tag == "Book") return Start ? TLineKind::BookStart : TLineKind::BookEnd;
    if (Tag == "Page") return Start ? TLineKind::PageStart : TLineKind::PageEnd;
    return TLineKind::Unknown;
}

std::string TNarvoFile::BlockName(std::string_view Line) {
    size_t Eq = Line.find('=');
    if (Eq == std::string_view::npos) return {};
    std::string_view Rest = Line.substr(Eq + 1);
    size_t Gt = Rest.find('>');
    if (Gt == std::string_view::npos) return {};
    Rest = Rest.substr(0, Gt);
    size_t Quote = Rest.find('"');
    if (Quote != std::string_view::npos) {
        Rest = Rest.substr(Quote + 1);
        Rest = Rest.substr(0, Rest.find('"'));
    }
    return std::string(Rest);
}

void TNarvoFile::AddEntry(std::string_view Key, int Start, int End) {
    Index_.push_back({uint32_t(Keys_.size()), Start, End});
    Keys_.append(Key);
}

std::string_view TNarvoFile::KeyOf(size_t Entry) const {
    size_t From = Index_[Entry].KeyOffset;
    size_t To = Entry + 1 < Index_.size() ? Index_[Entry + 1].KeyOffset : Keys_.size();
    return std::string_view(Keys_).substr(From, To - From);
}

std::string_view TNarvoFile::NameOf(size_t Entry) const {
    std::string_view Key = KeyOf(Entry);
    return Key.substr(0, Key.find(':'));
}

TStringList TNarvoFile::BlockIndex() const {
    TStringList List;
    for (size_t E = 0; E < Index_.size(); ++E)
        List.push_back(std::string(KeyOf(E)) + std::to_string(Index_[E].Start) + "," +
                       std::to_string(Index_[E].End));
    return List;
}

void TNarvoFile::ClearIndex() {
    Keys_.clear();
    Index_.clear();
    ByKey_.Reset(0);
    ByName_.Reset(0);
    HeadKeys_.clear();
}

void TNarvoFile::SortIndex() {
    auto Key = [this](uint32_t E) { return KeyOf(E); };
    auto Name = [this](uint32_t E) { return NameOf(E); };
    ByKey_.Reset(Index_.size());
    ByName_.Reset(Index_.size());
    // In index order, so that of equal keys the one made first stays and wins.
    for (uint32_t E = 0; E < Index_.size(); ++E) {
        ByKey_.Add(E, Key);
        ByName_.Add(E, Name);
    }
}

bool TNarvoFile::BuildIndex() {
    ClearIndex();
    IndexStale_ = true;
    // The entries made before a structure error stay searchable.
    bool Whole = IndexLines();
    SortIndex();
    if (!Whole) return false;
    ResetCache();
    IndexStale_ = false;
    return true;
}

bool TNarvoFile::IndexLines() {
    int OpenHead = -1, OpenBook = -1, OpenPage = -1;
    std::string HeadName, BookName, PageName;

    auto Fail = [&](const std::string& Text) {
        Dialogs_.MessageBox(TDialogKind::Error, TDialogButtons::Ok, Text);
        return false;
    };
    auto Broken = [&](const char* What) { return Fail(BrokenFileText() + What); };

    const int Count = static_cast<int>(LineCount());
    for (int N = 0; N < Count; ++N) {
        std::string_view Line = this->Line(size_t(N));
        // Most lines are commands and properties: decide those without a full classify.
        size_t First = 0;
        while (First < Line.size() && static_cast<unsigned char>(Line[First]) <= 32) ++First;
        if (First == Line.size() || Line[First] != '<') continue;

        switch (ClassifyLine(Line)) {
        case TLineKind::None: break;
        case TLineKind::Unknown: return Fail(UnknownBlockText() + std::string(Line));
        case TLineKind::HeadStart:
            if (OpenHead >= 0) return Broken("[Header block miss close flag]");
            HeadName = BlockName(Line);
            OpenHead = N;
            break;
        case TLineKind::HeadEnd:
            if (OpenHead < 0) return Broken("[Header block miss start flag]");
            AddEntry(HeadName + "/:", OpenHead, N);
            OpenHead = -1;
            break;
        case TLineKind::BookStart:
            if (OpenBook >= 0) return Broken("[Book block miss close flag]");
            BookName = BlockName(Line);
            OpenBook = N;
            break;
        case TLineKind::BookEnd:
            if (OpenBook < 0) return Broken("[Book block miss start flag]");
            AddEntry(BookName + ":", OpenBook, N);
            OpenBook = -1;
            break;
        case TLineKind::PageStart:
            if (OpenPage >= 0) return Broken("[Page block miss close flag]");
            PageName = BlockName(Line);
            OpenPage = N;
            break;
        case TLineKind::PageEnd:
            if (OpenPage < 0) return Broken("[Page block miss start flag]");
            // Filed under the last book started, even when that book has ended already.
            AddEntry(BookName + "/" + PageName + ":", OpenPage, N);
            OpenPage = -1;
            break;
        }
    }
    return true;
}

void TNarvoFile::EnsureIndex() {
    if (IndexStale_) BuildIndex();
}

bool TNarvoFile::SearchIndex(std::string_view Key, int& Start, int& End) {
    EnsureIndex();
    // Keys are compared whole. (Matching only the leading characters of an entry would
    // let a block whose name extends this one with ":" hide it.)
    const uint32_t* Found = ByKey_.Find(Key, [this](uint32_t E) { return KeyOf(E); });
    if (!Found) return false;
    Start = Index_[*Found].Start;
    End = Index_[*Found].End;
    return Start >= 0 && End >= 0;
}

void TNarvoFile::StoreCache(std::string_view Key, const TBlock& Block) {
    CachedKey_.assign(Key);
    CachedStart_ = Block.Start;
    CachedEnd_ = Block.End;
}

bool TNarvoFile::FindBlock(std::string_view Key, int& Start, int& End) {
    if (!CachedKey_.empty() && Key == CachedKey_) {
        Start = CachedStart_;
        End = CachedEnd_;
        return true;
    }
    if (!SearchIndex(Key, Start, End)) return false;
    StoreCache(Key, {Start, End});
    return true;
}

bool TNarvoFile::FindHeadBlock(std::string_view Name, int& Start, int& End) {
    if (!CachedKey_.empty() && KeyEquals(CachedKey_, Name, "/:", {}, {})) {
        Start = CachedStart_;
        End = CachedEnd_;
        return true;
    }
    std::string Key(Name);
    Key += "/:";
    return FindBlock(Key, Start, End);
}

bool TNarvoFile::FindBookBlock(std::string_view Name, int& Start, int& End) {
    if (!CachedKey_.empty() && KeyEquals(CachedKey_, Name, ":", {}, {})) {
        Start = CachedStart_;
        End = CachedEnd_;
        return true;
    }
    std::string Key(Name);
    Key += ":";
    return FindBlock(Key, Start, End);
}

bool TNarvoFile::FindPageBlock(std::string_view Book, std::string_view Page, int& Start, int& End) {
    // The hot path of page interpretation: a cache hit builds no key.
    if (!CachedKey_.empty() && KeyEquals(CachedKey_, Book, "/", Page, ":")) {
        Start = CachedStart_;
        End = CachedEnd_;
        return true;
    }
    std::string Key;
    Key.reserve(Book.size() + Page.size() + 2);
    Key.append(Book).append("/").append(Page).append(":");
    return FindBlock(Key, Start, End);
}

// --- Settings --------------------------------------------------------------------------

const TNarvoFile::TTextTable& TNarvoFile::HeadKeys(const TBlock& Block) {
    auto [It, Inserted] = HeadKeys_.try_emplace(Block.Start);
    if (Inserted) {
        TTextTable& Keys = It->second;
        const int First = Block.Start + 1;
        const int Last = std::max(First, std::min<int>(Block.End, static_cast<int>(LineCount())));
        Keys.Reset(size_t(Last - First));
        // In line order, so that the first line of a key stays and wins.
        for (int N = First; N < Last; ++N)
            if (Line(size_t(N)).find('=') != std::string_view::npos)
                Keys.Add(uint32_t(N), [this](uint32_t L) { return SettingKey(Line(L)); });
    }
    return It->second;
}

std::string TNarvoFile::ReadString(std::string_view Section, std::string_view Key,
                                   std::string_view Default) {
    int Start, End;
    if (!FindHeadBlock(Section, Start, End)) return std::string(Default);
    if (Key.find('=') == std::string_view::npos) {
        // The key tables are dropped whenever the lines change, so a line they name is
        // always there (`Line` checks it).
        const uint32_t* Found =
            HeadKeys({Start, End}).Find(Key, [this](uint32_t L) { return SettingKey(Line(L)); });
        if (!Found) return std::string(Default);
        return std::string(Line(*Found).substr(Key.size() + 1));
    }
    // A key that itself holds "=" can only be matched by comparing line prefixes.
    const int Last = std::min<int>(End, static_cast<int>(LineCount()));
    for (int N = Start + 1; N < Last; ++N) {
        std::string_view Text = Line(size_t(N));
        if (Text.size() > Key.size() && Text.compare(0, Key.size(), Key) == 0 &&
            Text[Key.size()] == '=')
            return std::string(Text.substr(Key.size() + 1));
    }
    return std::string(Default);
}

int32_t TNarvoFile::ReadInteger(std::string_view Section, std::string_view Key, int32_t Default) {
    return TextToInt(ReadString(Section, Key, IntToText(Default)), Default);
}

bool TNarvoFile::ReadBool(std::string_view Section, std::string_view Key, bool Default) {
    return TextToInt(ReadString(Section, Key, Default ? "1" : "0"), Default ? 1 : 0) != 0;
}

// --- Pages and books -----------------------------------------------------------------

int TNarvoFile::GetPageLineCount(std::string_view Book, std::string_view Page) {
    int Start, End;
    if (!FindPageBlock(Book, Page, Start, End)) return 0;
    return End - Start - 1;
}

std::string_view TNarvoFile::GetPageLine(std::string_view Book, std::string_view Page, int Index) {
    int Start, End;
    if (!FindPageBlock(Book, Page, Start, End)) return {};
    int64_t N = int64_t(Start) + 1 + Index;
    if (N < 0 || N >= static_cast<int64_t>(LineCount())) return {};
    return Line(static_cast<size_t>(N));
}

void TNarvoFile::GetBookList(TStringList& List) {
    List.clear();
    EnsureIndex();
    for (size_t Entry = 0; Entry < Index_.size(); ++Entry) {
        std::string_view Name = NameOf(Entry);
        if (Name.find('/') == std::string_view::npos) List.emplace_back(Name);
    }
}

void TNarvoFile::GetPageList(std::string_view Book, TStringList& List) {
    List.clear();
    EnsureIndex();
    for (size_t Entry = 0; Entry < Index_.size(); ++Entry) {
        std::string_view E = KeyOf(Entry);
        if (E.size() <= Book.size() || E.compare(0, Book.size(), Book) != 0 ||
            E[Book.size()] != '/')
            continue;
        size_t From = Book.size() + 1;
        size_t Colon = E.find(':');
        // A colon inside the book's own name leaves nothing between "/" and ":".
        if (Colon == std::string_view::npos || Colon <= From) continue;
        List.emplace_back(E.substr(From, Colon - From));
    }
}

bool TNarvoFile::NameIndexed(std::string_view Name) const {
    return ByName_.Find(Name, [this](uint32_t E) { return NameOf(E); }) != nullptr;
}

bool TNarvoFile::BookExists(std::string_view Book) {
    EnsureIndex();
    // The book list holds the text before each entry's first ":" when it has no "/".
    if (Book.find_first_of("/:") != std::string_view::npos) return false;
    return NameIndexed(Book);
}

bool TNarvoFile::PageExists(std::string_view Book, std::string_view Page) {
    EnsureIndex();
    // A page of the list is the non-empty text between book "/" and the entry's first
    // ":"; so the whole of book "/" page must be such a text and hold no ":".
    if (Page.empty()) return false;
    std::string Name;
    Name.reserve(Book.size() + 1 + Page.size());
    Name.append(Book).append("/").append(Page);
    if (Name.find(':') != std::string::npos) return false;
    return NameIndexed(Name);
}

bool TNarvoFile::GetBookLines(std::string_view Book, TStringList& List) {
    int Start, End;
    if (!FindBookBlock(Book, Start, End)) return false;
    const int Last = std::min<int>(End, static_cast<int>(LineCount()) - 1);
    for (int N = Start; N <= Last; ++N) List.emplace_back(Line(size_t(N)));
    return true;
}

void TNarvoFile::ImportBook(std::string_view Book, TNarvoFile& Source) {
    if (BookExists(Book)) return;
    TStringList Copied;
    if (!Source.GetBookLines(Book, Copied)) return;
    // Both stores were loaded within the limit, so their sum stays far below what the
    // 32-bit offsets reach.
    for (const std::string& Copy : Copied) AppendLine(Copy);
    BuildIndex();
}

} // namespace narvo
