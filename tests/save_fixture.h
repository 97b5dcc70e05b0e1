// A work opened by the player on the headless platform, for the tests of saving: the main
// window is created and shown but not run, so a test sets up the screen, variables and
// position directly, saves and loads through the save system, and looks at the result.
// `Run` then plays on from where the position stands.
#pragma once

#include "app/rtm_main.h"
#include "platform/encoding.h"
#include "platform/headless/headless_platform.h"
#include "test_support.h"

#include <string>

namespace narvo::test {

inline const std::string SaveTestLibrary = std::string(NARVO_BUILD_DIR) + "/narvort5.nvl";

// Shift-JIS scenario bytes (CR LF line ends) from readable UTF-8 lines.
inline std::string ScenarioBytes(const std::string& Utf8) {
    std::string Out;
    for (const std::string& Line : TextToStringList(Utf8)) Out += Sjis(Line) + "\r\n";
    return Out;
}

// Book "b": page "p" runs `Body`; page "reload" resumes nothing but returns (the save
// system's own "_reload" is in the runtime library). `Head` adds lines to the "Narvo"
// section, `Extra` whole blocks after it (a "LayerList", more books).
inline std::string SaveTestScenario(const std::string& Body, const std::string& Head = "",
                                    const std::string& Extra = "") {
    return "///\n<Head=\"Narvo\">\nFileType=NV5\nStartBook=b\nStartPage=p\n" + Head +
           "<Head End>\n" + Extra + "<Book=\"b\">\n<Page=\"p\">\n" + Body +
           "<Page End>\n<Page=\"q\">\n@rem\n@rem\n@rem\n<Page End>\n<Book End>\n";
}

class TOpenWork {
public:
    // Writes the scenario as `Dir`/story.nvf (an empty one: the file is there already)
    // and opens it; its data directory is `Dir`/story/ unless the scenario says otherwise.
    TOpenWork(const std::string& Dir, const std::string& ScenarioUtf8,
              THeadlessOptions Options = DefaultOptions())
        : Platform(Options), Main(Platform, Start(Dir)) {
        if (!ScenarioUtf8.empty()) WriteFile(Dir + "/story.nvf", ScenarioBytes(ScenarioUtf8));
        Main.FormCreate();
        Main.FormShow();
    }
    ~TOpenWork() { Main.FormDestroy(); }
    TOpenWork(const TOpenWork&) = delete;
    TOpenWork& operator=(const TOpenWork&) = delete;

    static THeadlessOptions DefaultOptions() {
        THeadlessOptions Options;
        Options.Until = 60000;
        return Options;
    }

    TSaveSystem& Save() { return *Main.SaveSystem; }
    TNarvoAccessControl& Access() { return *Main.AccessControl; }
    TScreenControl& Screen() { return *Main.ScreenControl; }
    TLasScreen& Window0() { return *Main.ScreenControl->GetWindow(0)->Screen; }
    std::string DataPath(const std::string& Name) { return Access().DataDirectory + Name; }

    // Plays from the current position until the work ends or the time limit.
    void Run() {
        Platform.Window().Show();
        Platform.App().Run();
    }

    THeadlessPlatform Platform;
    TfrmMain Main;

private:
    static TPlayerStart Start(const std::string& Dir) {
        TPlayerStart S;
        S.PlayerPath = "/nonexistent/narvo";
        S.PackagePath = Dir + "/story.nvf";
        S.LibraryPath = SaveTestLibrary;
        return S;
    }
};

} // namespace narvo::test
