// narvo-tool replay: plays a work headless on the virtual clock, through the same code
// the player runs, and prints what happens, one event per line (UTF-8).
#include "tool_commands.h"

#include "app/rtm_lists.h"
#include "app/rtm_main.h"
#include "graphics/png_io.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "platform/headless/headless_platform.h"
#include "platform/mixer/mixer_probe.h"

#include <charconv>
#include <cstdio>

namespace narvo::tool {

namespace {

// Printed to stderr whenever ParseOptions fails.
constexpr const char* Usage =
    "usage: narvo-tool replay [--library FILE] [--script FILE] [--until MS] [--answer WORD]\n"
    "                         [--trace] [--vars] [--messages] [--screen] [--media]\n"
    "                         [--shot MS:FILE.png] [--final-shot FILE.png] [--start-tick N]\n"
    "                         [--refuse-full-screen] WORK\n"
    "Plays WORK headless on a virtual clock. Without --until a run stops after one hour\n"
    "of virtual time. --messages prints each message as it is put in place, --screen the\n"
    "position, layers and dynamic items at the end (a script's \"MS dump\" prints them at\n"
    "that moment); --trace prints each command and each change of the cursor over the\n"
    "window. Music and sounds last as long as the window plays them (decoded once,\n"
    "silently); --media prints each call to the two media channels and each end of a\n"
    "file. With a debug window (\"DebugMode\"), \"MS debug play|step|pause\", \"MS debug tab\n"
    "N\" and \"MS debug close\" press its buttons, pick its tab and close it, and \"MS dump\"\n"
    "begins with its state. With\n"
    "--refuse-full-screen the display refuses full screen. Exit status: 0 finished, 3\n"
    "stopped by --until, 1 the work could not be opened, 2 usage.\n";

// A run that nothing ends (a wait no script answers) stops here.
constexpr uint64_t DefaultUntil = 3600 * 1000;

// Filled by ParseOptions. Unset optionals fall back to defaults in RunReplayTool: DefaultUntil,
// the library beside the tool, and no default dialog answer.
struct TReplayOptions {
    std::optional<std::string> Library;
    std::optional<std::string> Script;
    std::optional<uint64_t> Until;
    std::optional<TDialogResult> Answer;
    bool Trace = false;
    bool Vars = false;
    bool Messages = false;
    bool Screen = false;
    bool Media = false;
    bool RefuseFullScreen = false;
    // Pairs of virtual milliseconds and PNG path, one per --shot, kept in the order given.
    std::vector<std::pair<uint64_t, std::string>> Shots;
    std::optional<std::string> FinalShot;
    // Passed to the headless platform as its start tick unless --start-tick replaces it.
    uint32_t StartTick = 0x10000;
    std::string Work;
};

// Succeeds only when the whole text is a decimal number that fits T. "12x", "", "+5", "-1" for an
// unsigned type and values out of range all fail.
template <typename T> bool ParseNumber(const std::string& Text, T& Value) {
    auto [Ptr, Ec] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
    return Ec == std::errc() && Ptr == Text.data() + Text.size();
}

// Matches Word against the names DialogResultName gives for the six results. An unknown word gives
// nullopt, which ParseOptions treats as a usage error.
std::optional<TDialogResult> AnswerWord(const std::string& Word) {
    for (TDialogResult R : {TDialogResult::Ok, TDialogResult::Abort, TDialogResult::Ignore,
                            TDialogResult::Yes, TDialogResult::No, TDialogResult::Cancel})
        if (Word == DialogResultName(R)) return R;
    return std::nullopt;
}

// Options may come in any order around WORK. A repeated --shot adds another shot, and any other
// repeated option keeps its last value. An unknown option (a lone "-" included), an option without
// its value, a second WORK or no WORK returns false.
bool ParseOptions(const TArgs& Args, TReplayOptions& Options) {
    for (size_t I = 0; I < Args.size(); ++I) {
        const std::string& Arg = Args[I];
        // Takes the next argument as the option's value by advancing the outer I, so the value is
        // not read again as an argument.
        auto Value = [&](std::string& Out) {
            if (I + 1 >= Args.size()) return false;
            Out = Args[++I];
            return true;
        };
        std::string Text;
        if (Arg == "--trace") {
            Options.Trace = true;
        } else if (Arg == "--vars") {
            Options.Vars = true;
        } else if (Arg == "--messages") {
            Options.Messages = true;
        } else if (Arg == "--screen") {
            Options.Screen = true;
        } else if (Arg == "--media") {
            Options.Media = true;
        } else if (Arg == "--refuse-full-screen") {
            Options.RefuseFullScreen = true;
        } else if (Arg == "--library") {
            if (!Value(Text)) return false;
            Options.Library = Text;
        } else if (Arg == "--script") {
            if (!Value(Text)) return false;
            Options.Script = Text;
        } else if (Arg == "--until") {
            uint64_t Ms;
            if (!Value(Text) || !ParseNumber(Text, Ms)) return false;
            Options.Until = Ms;
        } else if (Arg == "--answer") {
            // The assignment doubles as the test: an unknown word stores nullopt, and the
            // condition fails.
            if (!Value(Text) || !(Options.Answer = AnswerWord(Text))) return false;
        } else if (Arg == "--start-tick") {
            if (!Value(Text) || !ParseNumber(Text, Options.StartTick)) return false;
        } else if (Arg == "--final-shot") {
            if (!Value(Text)) return false;
            Options.FinalShot = Text;
        } else if (Arg == "--shot") {
            uint64_t Ms;
            size_t Colon;
            // The text is split at its first colon, so "1500:out/a.png" gives 1500 ms and
            // "out/a.png", and any later colon stays in the path. A missing colon, a bad number or
            // an empty path rejects the option.
            if (!Value(Text) || (Colon = Text.find(':')) == std::string::npos ||
                !ParseNumber(Text.substr(0, Colon), Ms) || Colon + 1 == Text.size())
                return false;
            Options.Shots.emplace_back(Ms, Text.substr(Colon + 1));
        } else if (!Arg.empty() && Arg[0] == '-') {
            return false;
        } else if (Options.Work.empty()) {
            Options.Work = Arg;
        } else {
            return false;
        }
    }
    return !Options.Work.empty();
}

// The player and the default runtime library are looked for in this folder.
std::string ToolDirectory() {
    return ExtractFileDir(ExecutablePath(""));
}

// An input dialog prints its prompt and then either "answer cancel" or "answer ok" with the text
// entered. Any other dialog prints its kind, buttons, text and answer. The flush puts the lines
// out at once, even when stdout is a pipe.
void PrintDialog(const TDialogRecord& Record) {
    if (Record.IsInput) {
        std::printf("dialog input ok/cancel: %s\n", SjisToUtf8Line(Record.Text).c_str());
        if (Record.Answer == TDialogResult::Cancel)
            std::printf("answer cancel\n");
        else
            std::printf("answer ok %s\n", SjisToUtf8Line(Record.InputText).c_str());
    } else {
        std::printf("dialog %s %s: %s\n", DialogKindName(Record.Kind),
                    DialogButtonsName(Record.Buttons), SjisToUtf8Line(Record.Text).c_str());
        std::printf("answer %s\n", DialogResultName(Record.Answer));
    }
    std::fflush(stdout);
}

// The debug window's state: "debug run|step|pause TAB SELECTED".
void PrintDebugState(const TfrmDebugInfo& Debug) {
    static const char* const States[] = {"run", "step", "pause"};
    // RunState values above 2 print as "pause".
    std::printf("debug %s %d %d\n", States[std::min<int>(Debug.RunState, 2)], Debug.TabIndex(),
                Debug.ItemIndex());
}

// What the debug window would list: the position and call stack, the layers and the
// dynamic items, each from the top.
void PrintLists(TfrmMain& Main) {
    TDebugLists Lists;
    // CollectDebugLists gathers the lines from the access and screen controls; they are Shift-JIS
    // and converted line by line.
    CollectDebugLists(*Main.AccessControl, *Main.ScreenControl, Lists);
    for (const std::string& Line : Lists.ProcessLines)
        std::printf("process %s\n", SjisToUtf8Line(Line).c_str());
    for (const std::string& Line : Lists.LayerLines)
        std::printf("layer %s\n", SjisToUtf8Line(Line).c_str());
    for (const std::string& Line : Lists.DynamicLayerLines)
        std::printf("dynamic %s\n", SjisToUtf8Line(Line).c_str());
}

// Numeric variables come first, each as "value ...", then text variables, each as "string ...".
void PrintVariables(TfrmMain& Main) {
    TStringList Values, Texts;
    Main.AccessControl->Variables.Copy_Values(Values);
    Main.AccessControl->Variables.Copy_Texts(Texts);
    for (const std::string& Line : Values) std::printf("value %s\n", SjisToUtf8Line(Line).c_str());
    for (const std::string& Line : Texts) std::printf("string %s\n", SjisToUtf8Line(Line).c_str());
}

// "media TIME CHANNEL EVENT [ARG]", at the virtual time of the call or of the end.
void PrintMedia(const TMediaRecord& Record) {
    std::printf("media %llu %s\n", static_cast<unsigned long long>(Record.Time),
                MediaRecordText(Record).c_str());
    std::fflush(stdout);
}

void WriteShot(IWindow& Window, const std::string& Path) {
    // Saves the window's current frame. A failure is only reported, and the run goes on.
    TResult Saved = SavePngFile(Path, Window.ReadFrame(), nullptr);
    if (!Saved) std::fprintf(stderr, "narvo-tool replay: %s\n", Saved.Message().c_str());
}

} // namespace

// Parses the options, reads the input script, builds the headless platform, runs the player, then
// prints the end line and turns the stop reason into the exit status.
int RunReplayTool(const TArgs& Args) {
    TReplayOptions Options;
    if (!ParseOptions(Args, Options)) {
        std::fputs(Usage, stderr);
        return 2;
    }

    std::vector<TScriptEvent> Script;
    if (Options.Script) {
        // The script is read with the text-file size limit; a read or parse failure returns 2, as
        // a usage error does.
        TResultOr<std::string> Text = ReadWholeFile(*Options.Script, MaxTextFileBytes);
        if (!Text) {
            std::fprintf(stderr, "narvo-tool replay: %s\n", Text.Error().Message().c_str());
            return 2;
        }
        TResultOr<std::vector<TScriptEvent>> Parsed = ParseInputScript(*Text);
        if (!Parsed) {
            std::fprintf(stderr, "narvo-tool replay: %s: %s\n", Options.Script->c_str(),
                         Parsed.Error().Message().c_str());
            return 2;
        }
        Script = std::move(Parsed).TakeValue();
    }
    // Each --shot becomes a Shot event added after the script's own events. The sort below then
    // puts it into time order.
    for (const auto& [Ms, File] : Options.Shots) {
        TScriptEvent Shot;
        Shot.Time = Ms;
        Shot.Kind = TScriptEventKind::Shot;
        Shot.Text = File;
        Script.push_back(Shot);
    }

    // Outlives the platform, whose media players ask it.
    TMixerProbe Probe;
    THeadlessOptions Headless;
    Headless.MediaDuration = [&Probe](const std::string& Path) { return Probe.Duration(Path); };
    Headless.StartTick = Options.StartTick;
    Headless.Until = Options.Until ? *Options.Until : DefaultUntil;
    Headless.DefaultAnswer = Options.Answer;
    Headless.RefuseDisplayChange = Options.RefuseFullScreen;
    THeadlessPlatform Platform(Headless);
    // The sort is stable, so events with the same time keep their order. A script event at 1000 ms
    // stays ahead of a "--shot 1000:a.png", and lines of the script keep their file order.
    std::stable_sort(Script.begin(), Script.end(),
                     [](const TScriptEvent& A, const TScriptEvent& B) { return A.Time < B.Time; });
    Platform.SetScript(std::move(Script));
    Platform.SetDialogListener(PrintDialog);
    if (Options.Media) Platform.SetMediaListener(PrintMedia);
    // "cursor TIME hand|default" each time the cursor over the window changes.
    if (Options.Trace)
        Platform.SetCursorListener([&Platform](TCursorKind Kind) {
            std::printf("cursor %llu %s\n", static_cast<unsigned long long>(Platform.Elapsed()),
                        Kind == TCursorKind::Hand ? "hand" : "default");
        });
    Platform.SetShotHandler([&](const std::string& File) { WriteShot(Platform.Window(), File); });

    TPlayerStart Start;
    // Both the player and the default library are looked for beside the running tool.
    Start.PlayerPath = JoinPath(ToolDirectory(), "narvo");
    Start.PackagePath = Options.Work;
    Start.LibraryPath =
        Options.Library ? *Options.Library : JoinPath(ToolDirectory(), "narvort5.nvl");

    bool Opened = false;
    // RunPlayer calls this with its main form. The dump and debug handlers capture Main by
    // reference, which is why Finish clears them.
    auto Prepare = [&](TfrmMain& Main) {
        Platform.SetDumpHandler([&Main, &Options] {
            // Before the work is open there is nothing to list.
            if (!Main.PackageOpened()) return;
            if (Main.DebugInfo) PrintDebugState(*Main.DebugInfo);
            PrintLists(Main);
            if (Options.Vars) PrintVariables(Main);
            std::printf("dump end\n");
            std::fflush(stdout);
        });
        Platform.SetDebugHandler([&Main](const TScriptEvent& Event) {
            // Without a debug window the word is ignored.
            if (Main.DebugInfo) RunDebugScriptWord(*Main.DebugInfo, Event.Text, Event.X);
        });
        if (Options.Messages)
            Main.OnMessage = [&Platform](const std::string& Layer, const std::string& Text) {
                std::printf("message %llu %s: %s\n",
                            static_cast<unsigned long long>(Platform.Elapsed()),
                            SjisToUtf8Line(Layer).c_str(), SjisToUtf8Line(Text).c_str());
            };
        // Without --trace, OnCommand is left unset, so no "cmd" lines are printed.
        if (!Options.Trace) return;
        // Prints "cmd TIME BOOK/PAGE INDEX MARKER" for each command, with book and page taken from
        // the command controller at that moment.
        Main.OnCommand = [&Main, &Platform](int32_t Index, const std::string& Marker) {
            const TCommandCtrl& Commands = Main.AccessControl->CommandCtrl;
            std::printf(
                "cmd %llu %s/%s %d %s\n", static_cast<unsigned long long>(Platform.Elapsed()),
                SjisToUtf8Line(Commands.BookName()).c_str(),
                SjisToUtf8Line(Commands.PageName()).c_str(), Index, SjisToUtf8Line(Marker).c_str());
        };
    };
    // Clears the handlers that capture Main, so no later dump or debug event reaches it. The final
    // shot is written even when the work did not open; the lists and variables only when it did.
    auto Finish = [&](TfrmMain& Main) {
        Platform.SetDumpHandler({});
        Platform.SetDebugHandler({});
        Opened = Main.PackageOpened();
        if (Options.FinalShot) WriteShot(Platform.Window(), *Options.FinalShot);
        if (!Opened) return;
        if (Options.Screen) PrintLists(Main);
        if (Options.Vars) PrintVariables(Main);
    };
    RunPlayer(Platform, Start, Prepare, Finish);

    // Opened is set only inside Finish; it stays false if the work never opened.
    if (!Opened) {
        std::fprintf(stderr, "narvo-tool replay: cannot open %s\n", Options.Work.c_str());
        return 1;
    }
    // Anything but the program ending by itself (a limit, or nothing left that could
    // ever happen) is a stop from outside.
    bool Until = Platform.StopReason() != THeadlessPlatform::TStopReason::Terminated;
    std::printf("end %s %llu\n", Until ? "until" : "finished",
                static_cast<unsigned long long>(Platform.Elapsed()));
    // Status 3 for a stop from outside, such as --until; 0 when the work ended by itself.
    return Until ? 3 : 0;
}

} // namespace narvo::tool
