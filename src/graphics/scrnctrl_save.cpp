// Index of this file
// [SECTION] Records and enumerated words
// [SECTION] Writing
// [SECTION] Reading and checking
// [SECTION] Putting a save on screen

#include "graphics/scrnctrl_save.h"

#include "data/ca_ctrl.h"
#include "data/pkg.h"
#include "graphics/scrnctrl.h"
#include "platform/encoding.h"
#include "platform/platform.h"
#include "save/save_entry.h"
#include "system/limits.h"

#include <algorithm>
#include <string_view>

namespace narvo {

// -----------------------------------------------------------------------------------------
// [SECTION] Records and enumerated words
// -----------------------------------------------------------------------------------------

namespace {

// The words save files use for the enumerated fields, by value. The repeating animation
// is spelt "Repert" in every save file there is, and only that spelling reads back.
constexpr std::string_view ActiveAreaWords[] = {"None", "Opaque", "All"};
constexpr std::string_view ActiveModeWords[] = {"Disable", "Waiting", "Always"};
constexpr std::string_view PageChangeWords[] = {"Move", "Call", "KeepCall"};
constexpr std::string_view AnimeTypeWords[] = {"None", "Repert", "Once", "Timer"};
constexpr std::string_view StatusWords[] = {"Disable", "Idle", "Active"};

// A value outside its list is left out of the record.
template <typename E, size_t N>
void AddWord(TStringList& Record, std::string_view Key, const std::string_view (&Words)[N],
             E Value) {
    size_t Index = size_t(Value);
    if (Index < N) AddListString(Record, Key, Words[Index]);
}

// The value whose word the record holds, compared byte for byte; the first value for a
// word that is none of them.
template <typename E, size_t N>
E ReadWord(const TStringList& Record, std::string_view Key, const std::string_view (&Words)[N]) {
    std::string Word = ReadListString(Record, Key, "");
    for (size_t I = 0; I < N; ++I)
        if (Words[I] == Word) return E(I);
    return E(0);
}

// The attributes whose items a save never brings back.
bool NotRestored(int32_t AttrID) {
    return AttrID >= 1000 && AttrID < 2000;
}

} // namespace

std::vector<TStringList> SplitSaveRecords(const TStringList& Lines) {
    std::vector<TStringList> Records;
    TStringList Current;
    for (const std::string& Line : Lines) {
        if (Line == LayerBorder) {
            Records.push_back(std::move(Current));
            Current.clear();
        } else {
            Current.push_back(Line);
        }
    }
    if (!Current.empty()) Records.push_back(std::move(Current));
    return Records;
}

// -----------------------------------------------------------------------------------------
// [SECTION] Writing
// -----------------------------------------------------------------------------------------

namespace {

void AddLayerRecord(TStringList& Lines, const TLasLayer& Layer) {
    AddListString(Lines, "Layer.LayerName", Layer.LayerName);
    AddListBool(Lines, "Layer.Visible", Layer.Visible);
    AddListString(Lines, "Layer.FileName", Layer.FileName);
    AddListString(Lines, "Layer.Text", Layer.Graphic.OriginalText);
    AddListInteger(Lines, "Layer.Pos.Left", Layer.PosLeft);
    AddListInteger(Lines, "Layer.Pos.Top", Layer.PosTop);
    AddListInteger(Lines, "Layer.Size.Width", Layer.Width);
    AddListInteger(Lines, "Layer.Size.Height", Layer.Height);
    AddListInteger(Lines, "Layer.ViewPos.Left", Layer.ViewLeft);
    AddListInteger(Lines, "Layer.ViewPos.Top", Layer.ViewTop);
    Lines.emplace_back(LayerBorder);
}

void AddItemRecord(TStringList& Lines, const TDLProperty& P) {
    AddListInteger(Lines, "DynamicLayer.AttrID", P.AttrID);
    AddListInteger(Lines, "DynamicLayer.Area.Left", P.Left);
    AddListInteger(Lines, "DynamicLayer.Area.Top", P.Top);
    AddListInteger(Lines, "DynamicLayer.Area.Width", P.Width);
    AddListInteger(Lines, "DynamicLayer.Area.Height", P.Height);
    AddWord(Lines, "DynamicLayer.ActiveArea", ActiveAreaWords, P.ActiveArea);
    AddWord(Lines, "DynamicLayer.ActiveMode", ActiveModeWords, P.ActiveMode);
    AddListString(Lines, "DynamicLayer.Focus.BookName", P.Focus.BookName);
    AddListString(Lines, "DynamicLayer.Focus.PageName", P.Focus.PageName);
    AddListString(Lines, "DynamicLayer.Clickable.BookName", P.Clickable.BookName);
    AddListString(Lines, "DynamicLayer.Clickable.PageName", P.Clickable.PageName);
    AddListBool(Lines, "DynamicLayer.Clickable.AutoClear", P.Clickable.AutoClear);
    AddListBool(Lines, "DynamicLayer.Clickable.Cursor", P.Clickable.Cursor);
    AddWord(Lines, "DynamicLayer.Clickable.PageChange", PageChangeWords, P.Clickable.PageChange);
    AddListString(Lines, "DynamicLayer.Image.FileName", P.Image.FileName);
    AddListInteger(Lines, "DynamicLayer.Image.AnimeCount", P.Image.AnimeCount);
    AddListInteger(Lines, "DynamicLayer.Image.DivideCount", P.Image.DivideCount);
    AddListInteger(Lines, "DynamicLayer.ImageIndex.Disable", P.Image.IndexDisable);
    AddListInteger(Lines, "DynamicLayer.ImageIndex.Enable", P.Image.IndexEnable);
    AddListInteger(Lines, "DynamicLayer.ImageIndex.Active", P.Image.IndexActive);
    AddListInteger(Lines, "DynamicLayer.ImageIndex.Click", P.Image.IndexClick);
    AddWord(Lines, "DynamicLayer.Image.AnimeType", AnimeTypeWords, P.Image.AnimeType);
    AddListString(Lines, "DynamicLayer.Text.Text", P.Text.Text);
    AddListString(Lines, "DynamicLayer.Text.FontName", P.Text.FontName);
    AddListInteger(Lines, "DynamicLayer.Text.FontSize", P.Text.FontSize);
    AddListString(Lines, "DynamicLayer.Text.FontColor", ColourToText(P.Text.FontColor));
    AddWord(Lines, "DynamicLayer.Status", StatusWords, P.Status);
    AddListInteger(Lines, "DynamicLayer.AnimeIndex", P.AnimeIndex);
    AddListInteger(Lines, "DynamicLayer.FocusIndex", P.FocusIndex);
    Lines.emplace_back(LayerBorder);
}

} // namespace

bool TScreenControl::SaveInfo(PkgWriter& Writer, bool WithBackground) {
    TLasScreen* Screen = ScreenOf(0);
    if (!Screen) return false;
    TStringList Layers;
    for (const TLasLayer* Layer = Screen->BaseLayer; Layer; Layer = Layer->Next)
        AddLayerRecord(Layers, *Layer);
    bool Ok = pkg_write_strings(Writer, Layers, LayerInfoEntry);

    // Top item first. A screen without items writes an empty list: nothing is missing
    // from such a save, and reading it back clears the items as it should.
    TStringList Items;
    for (const TDynamicLayerList* Item = Screen->DynamicLayer.Items(); Item; Item = Item->Older)
        AddItemRecord(Items, Item->Property);
    Ok = pkg_write_strings(Writer, Items, DynamicLayerInfoEntry) && Ok;

    if (WithBackground) {
        const TLasGraphic& Base = Screen->BaseLayer->Graphic;
        std::string Bmp = Base.ColourPlane ? EncodeBmp32(*Base.ColourPlane) : std::string();
        Ok = !Bmp.empty() && pkg_write_stream(Writer, Bmp, BackgroundEntry) && Ok;
    }
    return Ok;
}

// -----------------------------------------------------------------------------------------
// [SECTION] Reading and checking
// -----------------------------------------------------------------------------------------

namespace {

// The dynamic item a record describes, with the defaults of a missing key; no picture.
std::unique_ptr<TDynamicLayerList> ItemOfRecord(const TStringList& R) {
    auto Item = std::make_unique<TDynamicLayerList>();
    TDLProperty& P = Item->Property;
    P.AttrID = ReadListInteger(R, "DynamicLayer.AttrID", 0);
    P.Left = ReadListInteger(R, "DynamicLayer.Area.Left", 0);
    P.Top = ReadListInteger(R, "DynamicLayer.Area.Top", 0);
    P.Width = ReadListInteger(R, "DynamicLayer.Area.Width", 0);
    P.Height = ReadListInteger(R, "DynamicLayer.Area.Height", 0);
    P.ActiveArea = ReadWord<TDLActiveArea>(R, "DynamicLayer.ActiveArea", ActiveAreaWords);
    P.ActiveMode = ReadWord<TDLActiveMode>(R, "DynamicLayer.ActiveMode", ActiveModeWords);
    P.Focus.BookName = ReadListString(R, "DynamicLayer.Focus.BookName", "");
    P.Focus.PageName = ReadListString(R, "DynamicLayer.Focus.PageName", "");
    P.Clickable.BookName = ReadListString(R, "DynamicLayer.Clickable.BookName", "");
    P.Clickable.PageName = ReadListString(R, "DynamicLayer.Clickable.PageName", "");
    P.Clickable.AutoClear = ReadListBool(R, "DynamicLayer.Clickable.AutoClear", false);
    P.Clickable.Cursor = ReadListBool(R, "DynamicLayer.Clickable.Cursor", true);
    P.Clickable.PageChange =
        ReadWord<TDLPageChange>(R, "DynamicLayer.Clickable.PageChange", PageChangeWords);
    P.Image.FileName = ReadListString(R, "DynamicLayer.Image.FileName", "");
    P.Image.AnimeCount = ReadListInteger(R, "DynamicLayer.Image.AnimeCount", 1);
    P.Image.DivideCount = ReadListInteger(R, "DynamicLayer.Image.DivideCount", 1);
    P.Image.IndexDisable = ReadListInteger(R, "DynamicLayer.ImageIndex.Disable", 0);
    P.Image.IndexEnable = ReadListInteger(R, "DynamicLayer.ImageIndex.Enable", 0);
    P.Image.IndexActive = ReadListInteger(R, "DynamicLayer.ImageIndex.Active", 0);
    P.Image.IndexClick = ReadListInteger(R, "DynamicLayer.ImageIndex.Click", 0);
    P.Image.AnimeType = ReadWord<TDLAnimeType>(R, "DynamicLayer.Image.AnimeType", AnimeTypeWords);
    P.Text.Text = ReadListString(R, "DynamicLayer.Text.Text", "");
    P.Text.FontName = ReadListString(R, "DynamicLayer.Text.FontName", P.Text.FontName);
    P.Text.FontSize = ReadListInteger(R, "DynamicLayer.Text.FontSize", 16);
    P.Text.FontColor =
        TextToColour(ReadListString(R, "DynamicLayer.Text.FontColor", "")).value_or(clBlack);
    P.Text.FontStyle = {};
    // A missing status is the idle one; a word that is none of the three disables.
    P.Status = FindListName(R, "DynamicLayer.Status") < 0
                   ? TDLStatus::Idle
                   : ReadWord<TDLStatus>(R, "DynamicLayer.Status", StatusWords);
    P.AnimeIndex = ReadListInteger(R, "DynamicLayer.AnimeIndex", 0);
    P.FocusIndex = ReadListInteger(R, "DynamicLayer.FocusIndex", 0);
    return Item;
}

// A text item's strip is its text laid out at the item's width: that width must be one
// the screen can hold, and the text must end within the tallest picture the screen
// makes, or rebuilding the item would make a picture of any size the record asks for.
TResult CheckTextItem(const TDLProperty& P) {
    if (P.Width < 1 || P.Width > MaxWindowSide)
        return TResult::Failure(TErrorCode::Damaged,
                                "a text item is " + std::to_string(P.Width) + " pixels wide");
    TLasGraphic Probe;
    Probe.Font.Size = P.Text.FontSize;
    Probe.Font.Name = P.Text.FontName;
    Probe.Text = P.Text.Text;
    Probe.LayoutTextFit(P.Width, MaxWindowSide);
    if (!Probe.Text.empty())
        return TResult::Failure(TErrorCode::Damaged, "a text item is taller than " +
                                                         std::to_string(MaxWindowSide) + " pixels");
    return TResult::Success();
}

TResult CheckDynamicRecords(const TStringList& Lines) {
    std::vector<TStringList> Records = SplitSaveRecords(Lines);
    if (Records.size() > MaxSavedDynamicItems)
        return TResult::Failure(TErrorCode::Damaged,
                                std::to_string(Records.size()) + " dynamic items");
    for (const TStringList& Record : Records) {
        std::unique_ptr<TDynamicLayerList> Item = ItemOfRecord(Record);
        const TDLProperty& P = Item->Property;
        if (NotRestored(P.AttrID) || !P.Image.FileName.empty() || P.Text.Text.empty()) continue;
        if (TResult Checked = CheckTextItem(P); !Checked) return Checked;
    }
    return TResult::Success();
}

} // namespace

TResult ReadScreenSaveInfo(PkgReader& Reader, bool WithBackground, TScreenSaveInfo& Info) {
    Info = TScreenSaveInfo();
    if (TResult Read = ReadSaveStrings(Reader, LayerInfoEntry, Info.Layers); !Read) return Read;
    TResult Items = ReadSaveStrings(Reader, DynamicLayerInfoEntry, Info.DynamicLayers);
    if (!Items && Items.Code() != TErrorCode::NotFound) return Items;
    if (TResult Checked = CheckDynamicRecords(Info.DynamicLayers); !Checked) return Checked;
    if (!WithBackground) return TResult::Success();

    std::string Bmp;
    if (TResult Read = ReadSaveEntry(Reader, BackgroundEntry, MaxSavePictureEntry, Bmp); !Read)
        return Read;
    TBitmap Background;
    if (TResult Decoded = Background.LoadFromStream(Bmp); !Decoded)
        return TResult::Failure(TErrorCode::Damaged,
                                std::string(BackgroundEntry) + ": " + Decoded.Message());
    if (Background.Width() > MaxWindowSide || Background.Height() > MaxWindowSide)
        return TResult::Failure(TErrorCode::TooLarge, std::string(BackgroundEntry) + " is " +
                                                          std::to_string(Background.Width()) +
                                                          " by " +
                                                          std::to_string(Background.Height()));
    Info.Background = std::move(Background);
    return TResult::Success();
}

bool TScreenControl::LoadInfo(PkgReader& Reader, bool WithBackground) {
    TScreenSaveInfo Info;
    if (!ReadScreenSaveInfo(Reader, WithBackground, Info)) return false;
    ApplyInfo(Info, true);
    return true;
}

// -----------------------------------------------------------------------------------------
// [SECTION] Putting a save on screen
// -----------------------------------------------------------------------------------------

void TScreenControl::ApplyInfo(const TScreenSaveInfo& Info, bool Repaint) {
    TLasScreen* Screen = ScreenOf(0);
    if (!Screen) return;

    // Records go to the layers by position, for as long as both last.
    std::vector<TStringList> Records = SplitSaveRecords(Info.Layers);
    TLasLayer* Layer = Screen->BaseLayer;
    for (size_t I = 0; I < Records.size() && Layer; ++I, Layer = Layer->Next) {
        const TStringList& R = Records[I];
        Layer->LayerName = ReadListString(R, "Layer.LayerName", "");
        Layer->Visible = ReadListBool(R, "Layer.Visible", false);
        Layer->FileName = ReadListString(R, "Layer.FileName", "");
        Layer->PosLeft = ReadListInteger(R, "Layer.Pos.Left", 0);
        Layer->PosTop = ReadListInteger(R, "Layer.Pos.Top", 0);
        Layer->Width = ReadListInteger(R, "Layer.Size.Width", 10);
        Layer->Height = ReadListInteger(R, "Layer.Size.Height", 10);
        // A view origin is never negative, whatever the record says.
        Layer->ViewLeft = std::max(ReadListInteger(R, "Layer.ViewPos.Left", 0), 0);
        Layer->ViewTop = std::max(ReadListInteger(R, "Layer.ViewPos.Top", 0), 0);
        if (Layer->LayerName.empty()) continue;
        if (Layer->FileName.empty()) {
            // A text is laid out whole at once; a message that was being revealed starts
            // again from the beginning of its page when play goes on.
            SetMessageText(0, Layer->LayerName, ReadListString(R, "Layer.Text", ""));
        } else {
            // Loaded as saved: a missing picture asks the reader, as any picture does.
            std::string File = Layer->FileName;
            LoadPicture(Layer->Graphic, File, false, false);
        }
    }

    // Top record first: added from the last record up, the first one ends on top.
    Screen->DynamicLayer.ClearItems();
    std::vector<TStringList> Items = SplitSaveRecords(Info.DynamicLayers);
    TDLPictureLoader Load = [this](std::string_view Name, TLasGraphic& Into) {
        return AccessControl && AccessControl->LoadImage(Name, Into);
    };
    for (auto It = Items.rbegin(); It != Items.rend(); ++It) {
        std::unique_ptr<TDynamicLayerList> Item = ItemOfRecord(*It);
        if (NotRestored(Item->Property.AttrID)) continue;
        if (!Item->LoadAndBuildPicture(Load)) {
            Platform_.Dialogs().MessageBox(
                TDialogKind::Plain, TDialogButtons::Ok,
                NARVO_SJIS("debug - Dynamic layer create fail "
                           "\r\nダイナミックレイヤーの生成に失敗しました"));
            continue;
        }
        Screen->DynamicLayer.AddItem(std::move(Item));
    }

    if (Info.Background) Screen->BaseLayer->Graphic.AssignGraphic(Info.Background->Picture);
    if (!Repaint) return;
    Compose(0);
    Paint(0);
}

} // namespace narvo
