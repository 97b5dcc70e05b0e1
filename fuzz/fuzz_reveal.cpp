// A message from untrusted bytes revealed to its end through the screen control: the
// layer placed anywhere (partly or wholly off the window, at the ends of the coordinate
// range), in either display mode, with dynamic items over the text. Every cell, marker
// and page must keep to the buffers, and the reveal must always come to its end.
//
// Input: 4 bytes left, 4 bytes top (little-endian, signed), 1 byte of flags (bit 0: the
// direct display), then the message's text.
#include "data/ca_ctrl.h"
#include "graphics/scrnctrl.h"
#include "platform/headless/headless_platform.h"
#include "system/random.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using namespace narvo;

// One screen control on a 160 by 60 headless window for the whole run.
struct TFixture {
    THeadlessPlatform Platform;
    TRandom Random{1};
    TNarvoAccessControl Access{Platform, Random};
    TScreenControl Screen{Platform, Random};

    TFixture() {
        std::string Path = "/tmp/narvo-fuzz-reveal.nvf";
        if (FILE* F = std::fopen(Path.c_str(), "wb")) {
            std::fputs("///\r\n<Head=\"Narvo\">\r\nFileType=NV5\r\nImageWidth=160\r\n"
                       "ImageHeight=60\r\nStartBook=b\r\nStartPage=p\r\n<Head End>\r\n"
                       "<Book=\"b\">\r\n<Page=\"p\">\r\n@rem\r\n<Page End>\r\n<Book End>\r\n",
                       F);
            std::fclose(F);
        }
        if (!Access.OpenPackage(Path)) std::abort();
        Screen.AccessControl = &Access;
        Screen.InitWindows();
        Platform.Window().SetClientSize(160, 60);
        Screen.SetCanvas(TScreenCanvas(Platform, Random), 0);
        for (int I = 0; I < 2; ++I) {
            auto Item = std::make_unique<TDynamicLayerList>();
            TLasGraphic Picture;
            Picture.SetAlphaMode(I ? amMask : amAlpha);
            Picture.SetSize(70, 30);
            Picture.FillRect(0, 0, 50, 20, 0x336699);
            Item->Property.Image.FileName = "item.png";
            Item->Property.Left = -20 + I * 100;
            Item->Property.Top = 10 + I * 30;
            Item->BuildPicture(&Picture);
            Screen.AddDynamicLayer(0, std::move(Item));
        }
    }
};

int32_t Int32At(const uint8_t* Data) {
    uint32_t V = 0;
    for (int I = 3; I >= 0; --I) V = V << 8 | Data[I];
    int32_t Out;
    std::memcpy(&Out, &V, sizeof Out);
    return Out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    static TFixture Fixture;
    if (Size < 9 || Size > 4096) return 0;
    TScreenControl& Screen = Fixture.Screen;
    TNarvoProcess& Process = Fixture.Access.Process;
    const std::string& Layer = TScreenControl::TextLayerName();

    Screen.MessageDisplayMode = (Data[8] & 1) ? mdDirect : mdEffect;
    Screen.RemoveDynamicLayers(0, DLAttrWaitMarker);
    Screen.ResetLayerImage(0, Layer, 160, 60);
    Screen.SetLayerPos(0, Layer, Int32At(Data), Int32At(Data + 4));
    Screen.SetLayerSize(0, Layer, 160, 60);
    Screen.SetMessageText(0, Layer, std::string(reinterpret_cast<const char*>(Data + 9), Size - 9));
    Screen.Compose(0);
    Process.StartMessageEffect(0, Layer);
    // Every pass reads at least one event, and each page takes some of the text: a
    // reveal that does not end within this many passes makes no progress.
    long Limit = 4 * long(MaxTextEvents) * long(Size + 2);
    for (long Pass = 0;; ++Pass) {
        if (Pass > Limit) std::abort();
        if (!Screen.MessageStep(0, Layer)) break;
        Process.PlayerMode = pmMessageEffect; // the pause has run out, or the key came
    }
    Process.EndMessageEffect();
    return 0;
}
