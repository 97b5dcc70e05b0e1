#include "platform/headless/headless_platform.h"

#include "platform/headless/headless_devices.h"
#include "platform/timer_list.h"
#include "system/icm_sub.h"
#include "system/limits.h"

#include <algorithm>
#include <ctime>

namespace narvo {

namespace {

// A window without a screen: frames go to a picture that tests and replays read.
class THeadlessWindow final : public IWindow {
public:
    THeadlessWindow(int Width, int Height, bool RefuseFullScreen)
        : Back(Width, Height), Shown(Width, Height), RefuseFullScreen_(RefuseFullScreen) {}
    ~THeadlessWindow() override {
        if (OnDestroyed) OnDestroyed(this);
    }

    TWindowEvents Events;
    TPicture Back;
    TPicture Shown;
    int Presented = 0;
    bool PaintPending = false;
    // Set by the platform: the main window's frames go to the present listener, and a
    // tool window leaves the platform's list when it is destroyed.
    std::function<void(const TPicture&)> OnPresented;
    std::function<void(THeadlessWindow*)> OnDestroyed;
    // Set by the platform for the main window: each change of its cursor.
    std::function<void(TCursorKind)> OnCursorChanged;

    void SetEvents(TWindowEvents NewEvents) override { Events = std::move(NewEvents); }
    void SetCaption(std::string_view SjisCaption) override { Caption_ = std::string(SjisCaption); }
    void SetClientSize(int Width, int Height) override {
        // As a real window would, one outside the window limits keeps its size.
        if (!CheckWindowSize(Width, Height)) return;
        Back = TPicture(Width, Height);
        Shown = TPicture(Width, Height);
    }
    int ClientWidth() const override { return Back.Width; }
    int ClientHeight() const override { return Back.Height; }
    void Show() override {
        Visible_ = true;
        PaintPending = true;
    }
    void Hide() override { Visible_ = false; }
    bool Visible() const override { return Visible_; }
    TPicture& BackBuffer() override { return Back; }
    void Present() override {
        Shown = Back;
        ++Presented;
        if (OnPresented) OnPresented(Shown);
    }
    void PresentRect(int X, int Y, int W, int H) override {
        int L = std::max(X, 0), T = std::max(Y, 0);
        int R = int(std::min<int64_t>(int64_t(X) + W, Back.Width));
        int B = int(std::min<int64_t>(int64_t(Y) + H, Back.Height));
        for (int Row = T; Row < B && L < R; ++Row)
            std::copy(Back.Row(Row) + L, Back.Row(Row) + R, Shown.Row(Row) + L);
        ++Presented;
        if (OnPresented) OnPresented(Shown);
    }
    void RequestPaint() override { PaintPending = true; }
    TPicture ReadFrame() override { return Shown; }
    void SetBorderless(bool Value) override { Borderless_ = Value; }
    void SetStayOnTop(bool Value) override { StayOnTop_ = Value; }
    void SetPosition(int L, int T) override {
        Left_ = L;
        Top_ = T;
    }
    int Left() const override { return Left_; }
    int Top() const override { return Top_; }
    void SetCursor(TCursorKind Kind) override {
        if (Kind == Cursor_) return;
        Cursor_ = Kind;
        if (OnCursorChanged) OnCursorChanged(Kind);
    }
    TCursorKind Cursor() const override { return Cursor_; }
    TResult SetFullScreen(bool On) override {
        if (On && !FullScreen_ && RefuseFullScreen_)
            return TResult::Failure(TErrorCode::Refused, "the display refuses full screen");
        ++(On ? FullScreenEntries : FullScreenExits);
        FullScreen_ = On;
        return TResult::Success();
    }
    bool FullScreen() const override { return FullScreen_; }
    bool CanPlace() const override { return true; }

    // How often the window was asked to go to full screen and back, and agreed.
    int FullScreenEntries = 0;
    int FullScreenExits = 0;

    // The reader closes the window.
    void Close() {
        if (Events.OnClose)
            Events.OnClose();
        else
            Hide();
    }

    // Delivers a pending paint; true when one was pending.
    bool DeliverPaint() {
        if (!PaintPending) return false;
        PaintPending = false;
        if (Events.OnPaint) Events.OnPaint();
        return true;
    }

private:
    std::string Caption_;
    bool Visible_ = false;
    bool Borderless_ = false;
    bool StayOnTop_ = false;
    int Left_ = 0, Top_ = 0;
    TCursorKind Cursor_ = TCursorKind::Default;
    bool RefuseFullScreen_ = false;
    bool FullScreen_ = false;
};

} // namespace

struct THeadlessPlatform::TImpl : IApplication, IDialogs, IClock {
    explicit TImpl(THeadlessOptions Opts)
        : Options(std::move(Opts)),
          Main(Options.Width, Options.Height, Options.RefuseDisplayChange),
          Media([this] { return Elapsed; }, Options.MediaDuration),
          Display(Options.DisplayModes, Options.RefuseDisplayChange) {
        Main.OnPresented = [this](const TPicture& Frame) {
            if (PresentListener) PresentListener(Frame);
        };
        Main.OnCursorChanged = [this](TCursorKind Kind) {
            if (CursorListener) CursorListener(Kind);
        };
    }

    THeadlessOptions Options;
    uint64_t Elapsed = 0; // virtual ms since the start of the run
    TTimerList Timers;
    std::string AppTitle;
    bool IsTerminated = false;
    bool UntilReached = false;
    TStopReason Stop = TStopReason::Running;
    std::function<void()> OnIdle;

    // Input events wait here until their time; dialog answers are taken in order by
    // the boxes that open.
    std::deque<TScriptEvent> Input;
    std::deque<TScriptEvent> Answers;

    THeadlessWindow Main;
    std::vector<THeadlessWindow*> Tools; // not owned: their owners destroy them
    THeadlessMedia Media;
    THeadlessDisplay Display;

    std::vector<TDialogRecord> Log;
    std::function<void(const TDialogRecord&)> DialogListener;
    std::function<void(const std::string&)> ShotHandler;
    std::function<void()> DumpHandler;
    std::function<void(const TScriptEvent&)> DebugHandler;
    std::function<void(const TPicture&)> PresentListener;
    std::function<void(TCursorKind)> CursorListener;

    // --- loop --------------------------------------------------------------------------

    std::optional<uint64_t> NextEventTime() const {
        std::optional<uint64_t> Next = Timers.NextDue();
        if (!Input.empty() && (!Next || Input.front().Time < *Next)) Next = Input.front().Time;
        if (std::optional<uint64_t> End = Media.NextEnd(); End && (!Next || *End < *Next))
            Next = End;
        return Next;
    }

    bool PaintPending() const {
        if (Main.PaintPending) return true;
        return std::any_of(Tools.begin(), Tools.end(),
                           [](const THeadlessWindow* W) { return W->PaintPending; });
    }

    // Script input goes to the main window, as a reader's mouse and keyboard would.
    void Dispatch(const TScriptEvent& Event) {
        const TWindowEvents& Events = Main.Events;
        switch (Event.Kind) {
        case TScriptEventKind::Click:
            if (Events.OnMouseMove) Events.OnMouseMove(Event.X, Event.Y);
            if (Events.OnMouseDown) Events.OnMouseDown(TMouseButton::Left, Event.X, Event.Y);
            if (Events.OnMouseUp) Events.OnMouseUp(TMouseButton::Left, Event.X, Event.Y);
            break;
        case TScriptEventKind::MouseDown:
            if (Events.OnMouseDown) Events.OnMouseDown(TMouseButton::Left, Event.X, Event.Y);
            break;
        case TScriptEventKind::MouseUp:
            if (Events.OnMouseUp) Events.OnMouseUp(TMouseButton::Left, Event.X, Event.Y);
            break;
        case TScriptEventKind::Move:
            if (Events.OnMouseMove) Events.OnMouseMove(Event.X, Event.Y);
            break;
        case TScriptEventKind::Key:
            if (Events.OnKeyDown) Events.OnKeyDown(Event.Key);
            if (Events.OnKeyUp) Events.OnKeyUp(Event.Key);
            break;
        case TScriptEventKind::Shot:
            if (ShotHandler) ShotHandler(Event.Text);
            break;
        case TScriptEventKind::Dump:
            if (DumpHandler) DumpHandler();
            break;
        case TScriptEventKind::Debug:
            if (DebugHandler) DebugHandler(Event);
            break;
        case TScriptEventKind::Close:
            if (Events.OnClose)
                Events.OnClose();
            else
                Terminate();
            break;
        case TScriptEventKind::Input:
        case TScriptEventKind::Answer: break;
        }
    }

    // Delivers what is due at the current time: input in script order, the ends of
    // media files, then timers, then pending paints, as a message queue would.
    void DeliverDue() {
        while (!IsTerminated && !Input.empty() && Input.front().Time <= Elapsed) {
            TScriptEvent Event = std::move(Input.front());
            Input.pop_front();
            Dispatch(Event);
        }
        Media.DeliverEnds();
        if (!IsTerminated) Timers.FireDue(Elapsed);
        if (!IsTerminated) Main.DeliverPaint();
        // A paint handler may close a tool window: walk a copy of the list.
        std::vector<THeadlessWindow*> ToolsNow = Tools;
        for (THeadlessWindow* Tool : ToolsNow)
            if (!IsTerminated && std::find(Tools.begin(), Tools.end(), Tool) != Tools.end())
                Tool->DeliverPaint();
    }

    // Moves the clock to `Time`, unless that passes the run's time limit: then the run
    // ends at the limit. False in that case.
    bool AdvanceTo(uint64_t Time) {
        if (Options.Until && Time > *Options.Until) {
            Elapsed = std::max(Elapsed, *Options.Until);
            UntilReached = true;
            return false;
        }
        Elapsed = std::max(Elapsed, Time);
        return true;
    }

    // A modal box waits until `Time`: timers go on ticking (the owner's re-entrancy flag
    // decides what they do) while input to the main window waits.
    void ModalWaitUntil(uint64_t Time) {
        while (!IsTerminated) {
            std::optional<uint64_t> Due = Timers.NextDue();
            if (!Due || *Due > Time) break;
            Elapsed = std::max(Elapsed, *Due);
            Timers.FireDue(Elapsed);
        }
        Elapsed = std::max(Elapsed, Time);
    }

    // IApplication
    void SetTitle(std::string_view SjisTitle) override { AppTitle = std::string(SjisTitle); }
    const std::string& Title() const override { return AppTitle; }

    void Run() override {
        Stop = TStopReason::Running;
        while (!IsTerminated && !UntilReached) {
            DeliverDue();
            if (IsTerminated) break;
            if (OnIdle) OnIdle();
            if (IsTerminated) break;
            if (PaintPending()) continue;
            std::optional<uint64_t> Next = NextEventTime();
            if (!Next) {
                Stop = TStopReason::Exhausted;
                return;
            }
            AdvanceTo(*Next);
        }
        Stop = UntilReached ? TStopReason::Until : TStopReason::Terminated;
    }

    // A handler that keeps the loop busy without ever waiting (a page that moves to
    // itself) would stop the virtual clock, and with it every scripted close and the
    // run's time limit. So after `BusyDeliveries` deliveries at one virtual time, each
    // further one lets the clock run on to the next thing due (a timer tick, scripted
    // input or the limit), as time passes for a busy program on a real machine. Works
    // that wait now and then never get that far, and their times do not change.
    static constexpr uint32_t BusyDeliveries = 10000;
    uint64_t DeliveriesAt = 0;
    uint32_t Deliveries = 0;

    void ProcessMessages() override {
        if (Elapsed != DeliveriesAt) {
            DeliveriesAt = Elapsed;
            Deliveries = 0;
        }
        if (++Deliveries > BusyDeliveries) {
            std::optional<uint64_t> Next = NextEventTime();
            if (!AdvanceTo(Next && *Next > Elapsed ? *Next : Elapsed + 1)) {
                IsTerminated = true;
                return;
            }
        }
        DeliverDue();
    }

    bool WaitUntilTick(uint32_t DueTick) override {
        for (;;) {
            DeliverDue();
            if (IsTerminated || UntilReached) return false;
            uint32_t Now = TickCount();
            if (TickReached(Now, DueTick)) return true;
            uint64_t DueTime = Elapsed + uint32_t(DueTick - Now);
            std::optional<uint64_t> Next = NextEventTime();
            if (!AdvanceTo(Next ? std::min(*Next, DueTime) : DueTime)) {
                // The run ends at its time limit, even inside a handler's wait.
                IsTerminated = true;
                return false;
            }
        }
    }

    void Terminate() override { IsTerminated = true; }
    bool Terminated() const override { return IsTerminated; }
    void SetIdleHandler(std::function<void()> Handler) override { OnIdle = std::move(Handler); }
    TTimerId CreateTimer(uint32_t IntervalMs, std::function<void()> OnTimer) override {
        return Timers.Create(IntervalMs, std::move(OnTimer));
    }
    void SetTimerEnabled(TTimerId Id, bool Enabled) override {
        Timers.SetEnabled(Id, Enabled, Elapsed);
    }
    void SetTimerInterval(TTimerId Id, uint32_t IntervalMs) override {
        Timers.SetInterval(Id, IntervalMs, Elapsed);
    }
    bool TimerEnabled(TTimerId Id) const override { return Timers.Enabled(Id); }

    // IDialogs
    TDialogResult DefaultAnswer(TDialogButtons Buttons) const {
        std::vector<TDialogResult> List = DialogButtonList(Buttons);
        if (Options.DefaultAnswer &&
            std::find(List.begin(), List.end(), *Options.DefaultAnswer) != List.end())
            return *Options.DefaultAnswer;
        return List.front();
    }

    void Record(TDialogRecord Entry) {
        Entry.Time = Elapsed;
        Log.push_back(std::move(Entry));
        if (DialogListener) DialogListener(Log.back());
    }

    TDialogResult MessageBox(TDialogKind Kind, TDialogButtons Buttons, std::string_view Text,
                             std::string_view DialogCaption) override {
        TDialogRecord Entry;
        Entry.Kind = Kind;
        Entry.Buttons = Buttons;
        Entry.Caption = DialogCaption.empty() ? AppTitle : std::string(DialogCaption);
        Entry.Text = std::string(Text);
        Entry.Answer = DefaultAnswer(Buttons);
        if (!Answers.empty() && Answers.front().Kind == TScriptEventKind::Answer) {
            std::vector<TDialogResult> List = DialogButtonList(Buttons);
            if (std::find(List.begin(), List.end(), Answers.front().Answer) != List.end()) {
                ModalWaitUntil(Answers.front().Time);
                Entry.Answer = Answers.front().Answer;
                Answers.pop_front();
            }
        }
        Record(Entry);
        return Entry.Answer;
    }

    std::optional<std::string> InputBox(std::string_view DialogCaption, std::string_view Prompt,
                                        std::string_view Proposed) override {
        TDialogRecord Entry;
        Entry.Kind = TDialogKind::Plain;
        Entry.IsInput = true;
        Entry.Buttons = TDialogButtons::Ok;
        Entry.Caption = std::string(DialogCaption);
        Entry.Text = std::string(Prompt);
        Entry.Answer = TDialogResult::Ok;
        // The box holds what a real one would: no more than its limit, no half character.
        Entry.InputText = SjisTruncate(Proposed, InputMaxBytes);
        if (!Answers.empty()) {
            const TScriptEvent& Next = Answers.front();
            bool Fits = Next.Kind == TScriptEventKind::Input || Next.Answer == TDialogResult::Ok ||
                        Next.Answer == TDialogResult::Cancel;
            if (Fits) {
                ModalWaitUntil(Next.Time);
                if (Next.Kind == TScriptEventKind::Input)
                    Entry.InputText = SjisTruncate(Next.Text, InputMaxBytes);
                else
                    Entry.Answer = Next.Answer;
                Answers.pop_front();
            }
        }
        if (Entry.Answer == TDialogResult::Cancel) Entry.InputText.clear();
        Record(Entry);
        if (Entry.Answer == TDialogResult::Cancel) return std::nullopt;
        return Entry.InputText;
    }

    // IClock
    uint32_t TickCount() const override {
        return static_cast<uint32_t>(Options.StartTick + Elapsed);
    }
    TLocalTime Now() const override {
        std::tm Start{};
        Start.tm_year = Options.StartTime.Year - 1900;
        Start.tm_mon = Options.StartTime.Month - 1;
        Start.tm_mday = Options.StartTime.Day;
        Start.tm_hour = Options.StartTime.Hour;
        Start.tm_min = Options.StartTime.Minute;
        Start.tm_sec = Options.StartTime.Second;
        // Calendar arithmetic in UTC so that the virtual date does not depend on the
        // machine's time zone.
        uint64_t Ms = uint64_t(Options.StartTime.Millisecond) + Elapsed;
        std::time_t Seconds = timegm(&Start) + std::time_t(Ms / 1000);
        std::tm Out{};
        gmtime_r(&Seconds, &Out);
        return TLocalTime{Out.tm_year + 1900, Out.tm_mon + 1, Out.tm_mday,    Out.tm_hour,
                          Out.tm_min,         Out.tm_sec,     int(Ms % 1000), Out.tm_wday};
    }
    void Sleep(uint32_t Ms) override { Elapsed += Ms; }
};

THeadlessPlatform::THeadlessPlatform(THeadlessOptions Options)
    : Impl_(std::make_unique<TImpl>(std::move(Options))) {}
THeadlessPlatform::~THeadlessPlatform() = default;

IApplication& THeadlessPlatform::App() {
    return *Impl_;
}
IWindow& THeadlessPlatform::Window() {
    return Impl_->Main;
}
IDialogs& THeadlessPlatform::Dialogs() {
    return *Impl_;
}
IClock& THeadlessPlatform::Clock() {
    return *Impl_;
}
IMedia& THeadlessPlatform::Media() {
    return Impl_->Media;
}
IDisplay& THeadlessPlatform::Display() {
    return Impl_->Display;
}

TResultOr<std::unique_ptr<IWindow>> THeadlessPlatform::CreateToolWindow(int Width, int Height) {
    if (TResult Fits = CheckWindowSize(Width, Height); !Fits) return Fits;
    auto Tool = std::make_unique<THeadlessWindow>(Width, Height, true);
    Impl_->Tools.push_back(Tool.get());
    TImpl* Impl = Impl_.get();
    Tool->OnDestroyed = [Impl](THeadlessWindow* Gone) { std::erase(Impl->Tools, Gone); };
    return std::unique_ptr<IWindow>(std::move(Tool));
}

void THeadlessPlatform::SetScript(std::vector<TScriptEvent> Events) {
    Impl_->Input.clear();
    Impl_->Answers.clear();
    for (TScriptEvent& Event : Events) {
        if (Event.Kind == TScriptEventKind::Input || Event.Kind == TScriptEventKind::Answer)
            Impl_->Answers.push_back(std::move(Event));
        else
            Impl_->Input.push_back(std::move(Event));
    }
}

uint64_t THeadlessPlatform::Elapsed() const {
    return Impl_->Elapsed;
}
THeadlessPlatform::TStopReason THeadlessPlatform::StopReason() const {
    return Impl_->Stop;
}
const std::vector<TDialogRecord>& THeadlessPlatform::DialogLog() const {
    return Impl_->Log;
}
void THeadlessPlatform::SetDialogListener(std::function<void(const TDialogRecord&)> Listener) {
    Impl_->DialogListener = std::move(Listener);
}
void THeadlessPlatform::SetShotHandler(std::function<void(const std::string&)> Handler) {
    Impl_->ShotHandler = std::move(Handler);
}
void THeadlessPlatform::SetDumpHandler(std::function<void()> Handler) {
    Impl_->DumpHandler = std::move(Handler);
}
void THeadlessPlatform::SetDebugHandler(std::function<void(const TScriptEvent&)> Handler) {
    Impl_->DebugHandler = std::move(Handler);
}
THeadlessPlatform::TDisplayCounts THeadlessPlatform::DisplayCounts() const {
    return {Impl_->Display.Changes(), Impl_->Display.Restores(), Impl_->Main.FullScreenEntries,
            Impl_->Main.FullScreenExits};
}
int THeadlessPlatform::PresentCount() const {
    return Impl_->Main.Presented;
}
void THeadlessPlatform::SetPresentListener(std::function<void(const TPicture&)> Listener) {
    Impl_->PresentListener = std::move(Listener);
}
void THeadlessPlatform::SetCursorListener(std::function<void(TCursorKind)> Listener) {
    Impl_->CursorListener = std::move(Listener);
}
void THeadlessPlatform::SetMediaListener(std::function<void(const TMediaRecord&)> Listener) {
    Impl_->Media.SetListener(std::move(Listener));
}

} // namespace narvo
