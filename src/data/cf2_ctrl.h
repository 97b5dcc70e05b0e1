// The scenario store: one scenario file held in memory as its lines plus an index of
// its head, book and page blocks. It answers the work's settings (section, key,
// default), the books and pages it holds, the lines of one page and the lines of a
// whole book, which another store can copy in. The player never writes a scenario.
//
// A scenario comes from a stranger, so its memory is bounded by its size: the lines are
// one buffer of text with an offset per line, and the index and settings tables hold
// offsets and line numbers, never copies of lines. A line costs its text and 4 bytes, a
// block its index key and under 24 bytes more, a setting read from a head block under 6
// bytes; a scenario of more than `MaxScenarioBytes` is not loaded at all.
#pragma once

#include "system/icm_sub.h"
#include "system/limits.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace narvo {

class IDialogs;

class TNarvoFile {
public:
    // What a line is to the index.
    enum class TLineKind {
        None,
        Unknown,
        HeadStart,
        HeadEnd,
        BookStart,
        BookEnd,
        PageStart,
        PageEnd,
    };

    // Structure errors are shown through `Dialogs` as error boxes.
    explicit TNarvoFile(IDialogs& Dialogs);
    TNarvoFile(const TNarvoFile&) = delete;
    TNarvoFile& operator=(const TNarvoFile&) = delete;

    // Back to an empty scenario of two comment lines and no blocks.
    void Clear();
    // Replaces every line with the file's and builds the index. False (and the store
    // unchanged) when the file cannot be read or is larger than `MaxScenarioBytes`.
    bool LoadFromFile(const std::string& Path);
    // The same from bytes held in memory (an entry of a package). Bytes beyond the limit
    // leave the store empty and answer false.
    bool LoadFromStream(std::string_view Bytes);

    // Settings of the head block `Section`: the value of its first line that begins with
    // `Key` "=", exactly as written after the "=".
    std::string ReadString(std::string_view Section, std::string_view Key,
                           std::string_view Default);
    int32_t ReadInteger(std::string_view Section, std::string_view Key, int32_t Default);
    bool ReadBool(std::string_view Section, std::string_view Key, bool Default);

    // Lines strictly between the page's start and end lines; 0 when there is no such page.
    int GetPageLineCount(std::string_view Book, std::string_view Page);
    // Line `Index` of the page, empty when the page does not exist. Callers stay below
    // `GetPageLineCount`; an index that leaves the file gives the empty text. The text
    // is valid until the store's lines change (a load or an import).
    std::string_view GetPageLine(std::string_view Book, std::string_view Page, int Index);

    void GetBookList(TStringList& List);
    void GetPageList(std::string_view Book, TStringList& List);
    bool BookExists(std::string_view Book);
    bool PageExists(std::string_view Book, std::string_view Page);
    // Appends the book's lines, its start and end lines included; false without the book.
    bool GetBookLines(std::string_view Book, TStringList& List);
    // Copies the book from `Source` when this store lacks it and `Source` has it.
    void ImportBook(std::string_view Book, TNarvoFile& Source);

    bool FindHeadBlock(std::string_view Name, int& Start, int& End);
    bool FindBookBlock(std::string_view Name, int& Start, int& End);
    bool FindPageBlock(std::string_view Book, std::string_view Page, int& Start, int& End);
    bool FindBlock(std::string_view Key, int& Start, int& End);
    bool SearchIndex(std::string_view Key, int& Start, int& End);
    // True when the whole file was indexed; false when a structure error stopped it (the
    // error box has been shown and the index stays stale).
    bool BuildIndex();

    static TLineKind ClassifyLine(std::string_view Line);
    // The name of a start line: after the first "=", before the next ">", and between
    // double quotes when there are any.
    static std::string BlockName(std::string_view Line);

    size_t LineCount() const { return Offsets_.size() - 1; }
    // Line `N` (below `LineCount`), valid until the lines change.
    std::string_view Line(size_t N) const;
    // Copies, for tests and the debug window: every line, and the index entries as text
    // (key, start line, ",", end line).
    TStringList Lines() const;
    TStringList BlockIndex() const;
    bool IndexStale() const { return IndexStale_; }
    const std::string& CachedKey() const { return CachedKey_; }

private:
    struct TBlock {
        int Start;
        int End;
    };
    // Numbers found by the text each stands for, in a table of 32-bit numbers only (the
    // text is asked of the caller): open addressing, three quarters full at most, so a
    // number costs under 6 bytes. Of numbers with the same text the first added stays.
    class TTextTable {
    public:
        void Reset(size_t Count);
        template <typename TTextOf> void Add(uint32_t Number, const TTextOf& TextOf);
        template <typename TTextOf>
        const uint32_t* Find(std::string_view Text, const TTextOf& TextOf) const;

    private:
        size_t Home(std::string_view Text) const;
        static constexpr uint32_t Empty = UINT32_MAX;
        std::vector<uint32_t> Slots_;
    };
    // An index entry: where its key starts in `Keys_` (it ends where the next entry's
    // starts), and its block's start and end lines.
    struct TIndexEntry {
        uint32_t KeyOffset;
        int32_t Start;
        int32_t End;
    };

    void ResetCache();
    void ClearIndex();
    void AddEntry(std::string_view Key, int Start, int End);
    bool IndexLines();
    void SortIndex();
    void EnsureIndex();
    void StoreCache(std::string_view Key, const TBlock& Block);
    std::string_view KeyOf(size_t Entry) const;
    std::string_view NameOf(size_t Entry) const;
    bool NameIndexed(std::string_view Name) const;
    void AppendLine(std::string_view Line);
    const TTextTable& HeadKeys(const TBlock& Block);

    IDialogs& Dialogs_;
    // The lines: line N is `Text_` from `Offsets_[N]` to `Offsets_[N + 1]`.
    std::string Text_;
    std::vector<uint32_t> Offsets_{0};
    // The index in the order its entries were made, their keys back to back.
    std::string Keys_;
    std::vector<TIndexEntry> Index_;
    bool IndexStale_ = true;
    std::string CachedKey_;
    int CachedStart_ = -1;
    int CachedEnd_ = -1;

    // Built beside the index so that no lookup walks it: entry positions by key (the
    // first of equal keys is the one the index order makes win), and by the text before
    // the key's first ":" (what the book and page lists are made of).
    TTextTable ByKey_;
    TTextTable ByName_;
    // Per head block (by start line), built on its first settings read: the line of the
    // first setting of each key.
    std::unordered_map<int, TTextTable> HeadKeys_;
};

} // namespace narvo
