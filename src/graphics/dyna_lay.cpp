/*
 * Keeps one screen's items in a vector of owners, bottom item first, and mirrors that order in
 * each item's `Newer`/`Older` links. `AddItem` links the new top item in place, while
 * `RemoveByAttr` rebuilds every link with `Relink` after erasing. Drawing walks bottom up, so
 * later items paint over earlier ones; hover and click handling walk top down, and `TopActive`
 * picks the highest active item as the one a click belongs to. Statuses change only in
 * `HoverTest`, `TakeClicked` and `DeactivateAll`, and each draw takes an item's row from its
 * status, so a draw after them shows the new looks.
 */
#include "graphics/dyna_lay.h"

#include "system/check.h"

#include <algorithm>

namespace narvo {

namespace {

// Whether (X, Y) lies on the item where it reacts. "Opaque" asks the picture's top-left
// cell, whatever frame and row are on show: that is where authors draw the button's
// shape, and the other cells share it.
bool IsHit(const TDynamicLayerList& Item, int X, int Y) {
    const TDLProperty& P = Item.Property;
    // The bounds are compared in 64 bits so that Left + Width cannot overflow. The rectangle is
    // half-open: with Left 10 and Width 5, X 14 hits and X 15 misses.
    if (int64_t(X) < P.Left || int64_t(X) >= int64_t(P.Left) + P.Width) return false;
    if (int64_t(Y) < P.Top || int64_t(Y) >= int64_t(P.Top) + P.Height) return false;
    switch (P.ActiveArea) {
    case TDLActiveArea::All: return true;
    // `HitTest` is given coordinates relative to the item's rectangle. An item without a picture
    // never hits in this mode.
    case TDLActiveArea::Opaque: return Item.Picture && Item.Picture->HitTest(X - P.Left, Y - P.Top);
    case TDLActiveArea::None: return false;
    }
    // Reached only for a value outside the three named enumerators.
    return false;
}

bool MakeIdle(TDynamicLayerList& Item) {
    if (Item.Property.Status != TDLStatus::Active) return false;
    Item.Property.Status = TDLStatus::Idle;
    return true;
}

} // namespace

void TDynamicLayer::AddItem(std::unique_ptr<TDynamicLayerList> Item) {
    NARVO_CHECK(Item);
    // The current top is read before `push_back`, since `Items()` returns whatever is last in
    // `Items_`.
    TDynamicLayerList* Below = Items();
    Item->Newer = nullptr;
    Item->Older = Below;
    if (Below) Below->Newer = Item.get();
    Items_.push_back(std::move(Item));
}

bool TDynamicLayer::RemoveByAttr(int32_t AttrID) {
    size_t Removed =
        std::erase_if(Items_, [AttrID](const std::unique_ptr<TDynamicLayerList>& Item) {
            return Item->Property.AttrID == AttrID;
        });
    if (Removed == 0) return false;
    // `erase_if` keeps the survivors in order, but their links may still point at freed items, so
    // `Relink` must run before anyone walks the chain.
    Relink();
    return true;
}

void TDynamicLayer::ClearItems() {
    Items_.clear();
}

int TDynamicLayer::ItemCount() const {
    return int(Items_.size());
}

void TDynamicLayer::Relink() {
    TDynamicLayerList* Below = nullptr;
    for (const auto& Item : Items_) {
        Item->Older = Below;
        if (Below) Below->Newer = Item.get();
        Below = Item.get();
    }
    // The top item must end with no `Newer`, even if it sat in the middle before a removal.
    if (Below) Below->Newer = nullptr;
}

TDynamicLayerList* TDynamicLayer::TopActive() const {
    // Walking from the back means the active item nearest the top wins when several are active.
    for (auto It = Items_.rbegin(); It != Items_.rend(); ++It)
        if ((*It)->Property.Status == TDLStatus::Active) return It->get();
    return nullptr;
}

void TDynamicLayer::DrawItems(TLasGraphic& Dest) {
    DrawItemsWithin(Dest, nullptr);
}

void TDynamicLayer::DrawItems(TLasGraphic& Dest, const TPixelRect& Within) {
    DrawItemsWithin(Dest, &Within);
}

void TDynamicLayer::DrawItemsWithin(TLasGraphic& Dest, const TPixelRect* Within) {
    for (const auto& Item : Items_) {
        if (!Item->Picture) continue;
        TDLProperty& P = Item->Property;
        TDLProperty_Image& Image = P.Image;
        // Counts and indexes restored from a save file are not trusted to be in range: a
        // count below 1 draws as 1 and a negative frame as frame 0.
        int Frames = std::max(Image.AnimeCount, 1);
        // The correction is written back into the property. For example, AnimeCount 0 with
        // AnimeIndex 3 gives Frames 1, and the index becomes 0.
        if (P.AnimeIndex >= Frames || P.AnimeIndex < 0) P.AnimeIndex = 0;
        // `FocusIndex` is rewritten on every draw, so the row shown always follows the current
        // status.
        switch (P.Status) {
        case TDLStatus::Disable: P.FocusIndex = Image.IndexDisable; break;
        case TDLStatus::Idle: P.FocusIndex = Image.IndexEnable; break;
        case TDLStatus::Active: P.FocusIndex = Image.IndexActive; break;
        }
        // Sx and Sy are multiplied in 64 bits. For a text strip whose cell height is 20, the
        // active status (row 1) gives Sy 20, the strip's second row.
        int64_t Sx = int64_t(Item->CellWidth()) * P.AnimeIndex;
        int64_t Sy = int64_t(Item->CellHeight()) * P.FocusIndex;
        if (Sy < 0 || Sy > Item->Picture->Height()) continue;
        if (Within)
            Item->Picture->DrawTo(Dest, P.Left, P.Top, P.Width, P.Height, int(Sx), int(Sy),
                                  *Within);
        else
            Item->Picture->DrawTo(Dest, P.Left, P.Top, P.Width, P.Height, int(Sx), int(Sy));
    }
}

bool TDynamicLayer::AnimateItems() {
    bool Changed = false;
    for (const auto& Item : Items_) {
        TDLProperty& P = Item->Property;
        // A `Once` animation runs only after `HoverTest` has moved it to frame 1. With AnimeCount
        // 3 it goes 1, 2, 0 and then stops at 0.
        bool Runs = P.Image.AnimeType == TDLAnimeType::Repeat ||
                    (P.Image.AnimeType == TDLAnimeType::Once && P.AnimeIndex > 0);
        if (!Runs) continue;
        int32_t Next = P.AnimeIndex + 1;
        // A single-frame item wraps straight back to 0, so it never counts as changed.
        if (Next >= P.Image.AnimeCount) Next = 0;
        if (Next != P.AnimeIndex) Changed = true;
        P.AnimeIndex = Next;
    }
    return Changed;
}

bool TDynamicLayer::UpdateTimerItems(int32_t Seconds) {
    bool Changed = false;
    for (const auto& Item : Items_) {
        TDLProperty& P = Item->Property;
        if (P.Image.AnimeType != TDLAnimeType::Timer) continue;
        int32_t Index;
        // A gauge whose time is up stops being a timer and takes `DLAttrTimeUp`, so one
        // `RemoveByAttr(DLAttrTimeUp)` can clear every expired gauge.
        if (Seconds <= 0) {
            P.Image.AnimeType = TDLAnimeType::None;
            P.AttrID = DLAttrTimeUp;
            Index = 0;
        } else {
            // The frame is the frame count minus the seconds left, floored at 0. AnimeCount 10
            // with 3 seconds left shows frame 7; with 15 seconds left it shows frame 0.
            Index = std::max<int64_t>(int64_t(P.Image.AnimeCount) - Seconds, 0);
        }
        if (Index != P.AnimeIndex) Changed = true;
        P.AnimeIndex = Index;
    }
    return Changed;
}

bool TDynamicLayer::HoverTest(int X, int Y, bool WaitingActive) {
    bool Changed = false;
    bool Shadowed = false;
    // From the top down: the first item hit shadows every item below it.
    for (auto It = Items_.rbegin(); It != Items_.rend(); ++It) {
        TDynamicLayerList& Item = **It;
        // Items that are missed, and every item below the first hit, lose `Active`. `MakeIdle`
        // leaves disabled items as they are.
        if (Shadowed || !IsHit(Item, X, Y)) {
            Changed |= MakeIdle(Item);
            continue;
        }
        // Shadowing starts at the first item whose area covers the point, even when that item
        // cannot become active, so it still blocks the items beneath it.
        Shadowed = true;
        TDLProperty& P = Item.Property;
        if (P.Status == TDLStatus::Idle &&
            (WaitingActive || P.ActiveMode == TDLActiveMode::Always)) {
            P.Status = TDLStatus::Active;
            Changed = true;
            // Starting at frame 1 is what lets `AnimateItems` play a `Once` animation; a
            // single-frame item stays at 0.
            if (P.Image.AnimeType == TDLAnimeType::Once && P.Image.AnimeCount > 1) P.AnimeIndex = 1;
        }
    }
    return Changed;
}

bool TDynamicLayer::FocusWantsCursor() const {
    const TDynamicLayerList* Active = TopActive();
    return Active && Active->Property.Clickable.Cursor;
}

bool TDynamicLayer::TakeClicked(TDLClickTarget& Target) {
    const TDynamicLayerList* Active = TopActive();
    if (!Active) return false;
    const TDLProperty& P = Active->Property;
    Target.BookName = P.Clickable.BookName;
    Target.PageName = P.Clickable.PageName;
    Target.PageChange = P.Clickable.PageChange;
    if (P.Clickable.AutoClear)
        RemoveByAttr(P.AttrID); // frees the active item too: `P` is not read after this
    // This runs after the removal, so only the surviving items are made idle.
    DeactivateAll();
    return true;
}

bool TDynamicLayer::DeactivateAll() {
    bool Changed = false;
    for (const auto& Item : Items_) Changed |= MakeIdle(*Item);
    return Changed;
}

} // namespace narvo
