// Command handlers of the main window for the screen: "@MessageDraw" writes a message into
// a layer, shown at once or revealed piece by piece; "@GraphicDraw" loads a picture into a
// layer, with a transition when asked; "@LayerCtrl" shows, hides, loads, moves, sizes and
// scrolls a layer. All of them work on window 0 and find layers by name.
//
// A layer name that window 0 does not have is reported once per command (the screen
// control's plain box), and the steps on that layer are left out; the steps that do not
// need it (hiding the text layer, composing and painting) still run.
#include "app/rtm_main.h"

#include "platform/encoding.h"

namespace narvo {

uint8_t TfrmMain::Exec_MessageDraw(TNarvoCommand& Command) {
    TScreenControl& Screen = *ScreenControl;
    const std::string& TextLayer = TScreenControl::TextLayerName();
    std::string Text = Command.ReadString("MessageDraw.Text", "");
    std::string Layer = Command.ReadString("MessageDraw.Layer", TextLayer);
    std::string Effect = Command.ReadString("MessageDraw.Effect", "Auto");
    bool Move = Command.ReadBool("MessageDraw.Layer.Move", false);
    int Left = 0, Top = 0, Width = 0, Height = 0;
    if (Move) {
        Left = Command.ReadInteger("MessageDraw.Area.Left", 0);
        Top = Command.ReadInteger("MessageDraw.Area.Top", 0);
        Width = Command.ReadInteger("MessageDraw.Area.Width", 0);
        Height = Command.ReadInteger("MessageDraw.Area.Height", 0);
    }

    if (Screen.GetLayerVisible(0, TextLayer)) Screen.SetLayerVisible(0, TextLayer, false);
    Text = AccessControl->Variables.Get_Text(Text);
    const TNarvoWindow& Main = *Screen.GetWindow(0);
    if (Width < 1) Width = Main.ImageWidth;
    if (Height < 1) Height = Main.ImageHeight;

    if (!Screen.FindLayer(0, Layer)) {
        Screen.Compose(0);
        Screen.Paint(0);
        return 1;
    }
    // A message into the text layer fills the whole window unless an area is given.
    if (Move || Layer == TextLayer) {
        Screen.ResetLayerImage(0, Layer, Width, Height);
        Screen.SetLayerPos(0, Layer, Left, Top);
        Screen.SetLayerSize(0, Layer, Width, Height);
    }
    Screen.SetMessageText(0, Layer, Text);
    if (OnMessage) OnMessage(Layer, Text);
    if (LegacyMode && Layer == TScreenControl::BackgroundLayerName()) Screen.FlattenBackground(0);

    if (Effect == "None") {
        Screen.SetLayerVisible(0, Layer, true);
        Screen.Compose(0);
        Screen.Paint(0);
        return 1;
    }
    // Revealed from the next step on; no command runs until the message is finished.
    Screen.SetLayerVisible(0, Layer, false);
    Screen.Compose(0);
    Screen.Paint(0);
    Screen.SetLayerVisible(0, Layer, true);
    AccessControl->Process.StartMessageEffect(0, Layer);
    return 1;
}

uint8_t TfrmMain::Exec_GraphicDraw(TNarvoCommand& Command) {
    TScreenControl& Screen = *ScreenControl;
    std::string File = Command.ReadString("GraphicDraw.FileName", "");
    bool Refresh = Command.ReadBool("GraphicDraw.ScrnRefresh", true);
    std::string EffectType = Command.ReadString("GraphicDraw.EffectType", "None");
    std::string Layer =
        Command.ReadString("GraphicDraw.Layer", TScreenControl::BackgroundLayerName());
    bool Move = Command.ReadBool("GraphicDraw.Layer.Move", false);
    int Left = Command.ReadInteger("GraphicDraw.Area.Left", 0);
    int Top = Command.ReadInteger("GraphicDraw.Area.Top", 0);
    int Width = Command.ReadInteger("GraphicDraw.Area.Width", 0);
    int Height = Command.ReadInteger("GraphicDraw.Area.Height", 0);
    bool AutoSize = Command.ReadBool("GraphicDraw.AutoSize", true);
    bool Transparent = Command.ReadBool("GraphicDraw.Transparent", false);
    bool Translucent = Command.ReadBool("GraphicDraw.Translucent", false);
    bool AreaLimit = Command.ReadBool("GraphicDraw.EffectAreaLimit", false);

    // Without the layer there is nothing to load into: its report is enough.
    if (!Screen.FindLayer(0, Layer)) return 1;
    if (!Screen.LoadLayerImage(0, Layer, File, Transparent, Translucent)) {
        // A reader who chose to end the player has been told enough.
        if (Platform.App().Terminated()) return 0;
        Platform.Dialogs().MessageBox(TDialogKind::Error, TDialogButtons::Ok,
                                      NARVO_SJIS("画像「") + File +
                                          NARVO_SJIS("」の読み込みができません"));
        return 1;
    }
    if (Move) {
        Screen.SetLayerPos(0, Layer, Left, Top);
        // A size of 0 by 0 shows the picture at its own size.
        if (AutoSize) Width = Height = 0;
        Screen.SetLayerSize(0, Layer, Width, Height);
    }
    // The older drawing puts the background into the window's base layer and leaves
    // every layer's visibility alone.
    if (LegacyMode) {
        if (Layer == TScreenControl::BackgroundLayerName()) Screen.FlattenBackground(0);
    } else {
        Screen.SetLayerVisible(0, Layer, true);
    }

    TPixelRect Area; // all 0: the whole window
    if (AreaLimit) {
        if (Move)
            Area = {Left, Top, Width, Height};
        else
            Screen.GetLayerRect(0, Layer, Area);
    }
    int Effect = EffectNumberOfName(EffectType);
    if (Effect >= 0) Screen.StartTransition(0, Effect, Area.X, Area.Y, Area.W, Area.H);
    if (Refresh) {
        Screen.SetLayerVisible(0, TScreenControl::TextLayerName(), false);
        Screen.Compose(0);
        Screen.Paint(0);
    }
    return 1;
}

uint8_t TfrmMain::Exec_LayerCtrl(TNarvoCommand& Command) {
    TScreenControl& Screen = *ScreenControl;
    TVariableCtrl& Variables = AccessControl->Variables;
    std::string Layer = Command.ReadString("Layer.Name", "");
    if (Screen.FindLayer(0, Layer)) {
        if (Command.ReadBool("Layer.Visible.Change", false))
            Screen.SetLayerVisible(0, Layer, Command.ReadBool("Layer.Visible.Show", true));
        if (Command.ReadBool("Layer.Image.Change", false)) {
            std::string File = Command.ReadString("Layer.Image.FileName", "Clear");
            if (File == "Clear") {
                Screen.ClearLayerImage(0, Layer);
            } else {
                // The loading reports a failure itself; the layer shows the picture (or
                // what is left) at its own size either way.
                Screen.LoadLayerImage(0, Layer, File, false, false);
                Screen.SetLayerSize(0, Layer, 0, 0);
            }
        }
        auto Operand = [&](const char* Key, const char* Default) {
            return Variables.Get_Value(Command.ReadString(Key, Default));
        };
        if (Command.ReadBool("Layer.Pos.Change", false))
            Screen.SetLayerPos(0, Layer, Operand("Layer.Pos.Left", "0"),
                               Operand("Layer.Pos.Top", "0"));
        if (Command.ReadBool("Layer.Size.Change", false))
            Screen.SetLayerSize(0, Layer, Operand("Layer.Size.Width", ""),
                                Operand("Layer.Size.Height", ""));
        if (Command.ReadBool("Layer.ViewPos.Change", false))
            Screen.SetLayerViewPos(0, Layer, Operand("Layer.ViewPos.Left", "0"),
                                   Operand("Layer.ViewPos.Top", "0"));
    }
    if (Command.ReadBool("Layer.ScrnRefresh", true)) {
        Screen.SetLayerVisible(0, TScreenControl::TextLayerName(), false);
        Screen.Compose(0);
        Screen.Paint(0);
    }
    return 1;
}

} // namespace narvo
