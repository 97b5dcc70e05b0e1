// One SDL2 window of the player with its renderer: the back buffer is uploaded to a
// streaming texture and drawn into the window with its aspect kept and bars around it
// (sharp at whole factors, smoothed otherwise), and mouse positions are mapped back
// through the same fit. The main window may be resized and put in full screen while its
// client size stays the work's; a tool window's client size follows its window. The
// platform routes each event to the window it happened in by the window's id.
#pragma once

#include "platform/frame_fit.h"
#include "platform/platform.h"

#include <SDL.h>

#include <vector>

namespace narvo {

enum class TSdlWindowKind { Main, Tool };

// The hand shown over clickable items, "SELECTCURSOR": its 32 by 32 pixels, 0xAARRGGBB,
// rows top-down (the art is drawn by make_select_cursor.py beside this file).
std::vector<uint32_t> SelectCursorPixels();

class TSdlWindow final : public IWindow {
public:
    ~TSdlWindow() override;
    // A hidden window of the given client size, or why it could not be made.
    static TResultOr<std::unique_ptr<TSdlWindow>> Create(TSdlWindowKind Kind, int Width,
                                                         int Height);

    Uint32 Id() const { return Id_; }
    SDL_Window* Handle() const { return Window_; }
    TSdlWindowKind Kind() const { return Kind_; }
    const TWindowEvents& Events() const { return Events_; }
    bool PaintPending() const { return PaintPending_; }
    // Delivers a pending paint; true when one was pending.
    bool DeliverPaint();
    // Events of this window, already routed here by id.
    void HandleWindowEvent(const SDL_WindowEvent& Event);
    void Close();
    // The client pixel under a point of the window (SDL's mouse coordinates).
    TFramePoint MapPoint(int X, int Y) const;
    // Where the frame shows in the window's drawable pixels now.
    TFrameFit OutputFit() const;
    // The whole window as drawn now, bars and scaled frame (the frame as presented last).
    TPicture ReadOutput();
    // Called when the window is destroyed (the platform drops it from its routing).
    std::function<void(TSdlWindow*)> OnDestroyed;

    void SetEvents(TWindowEvents Events) override { Events_ = std::move(Events); }
    void SetCaption(std::string_view SjisCaption) override;
    void SetClientSize(int Width, int Height) override;
    int ClientWidth() const override { return Back_.Width; }
    int ClientHeight() const override { return Back_.Height; }
    void Show() override;
    void Hide() override;
    bool Visible() const override;
    TPicture& BackBuffer() override { return Back_; }
    void Present() override;
    void PresentRect(int X, int Y, int W, int H) override;
    void RequestPaint() override { PaintPending_ = true; }
    TPicture ReadFrame() override;
    void SetBorderless(bool Borderless) override;
    void SetStayOnTop(bool StayOnTop) override;
    void SetPosition(int Left, int Top) override;
    int Left() const override;
    int Top() const override;
    void SetCursor(TCursorKind Cursor) override;
    TCursorKind Cursor() const override { return Cursor_; }
    TResult SetFullScreen(bool FullScreen) override;
    bool FullScreen() const override;
    bool CanPlace() const override;

private:
    TSdlWindow(TSdlWindowKind Kind, int Width, int Height) : Kind_(Kind), Back_(Width, Height) {}
    bool CreateTexture();
    // Draws the texture into its fit; `Render` also shows it.
    void Draw();
    void Render();
    // The whole factor a first main window of this client size is enlarged by on a
    // high-density display (1 where the desktop scales windows itself).
    int InitialScale(int Width, int Height) const;
    // A tool window takes the size the reader gave it.
    void FollowWindowSize();

    TSdlWindowKind Kind_;
    SDL_Window* Window_ = nullptr;
    SDL_Renderer* Renderer_ = nullptr;
    SDL_Texture* Texture_ = nullptr;
    SDL_Cursor* HandCursor_ = nullptr;
    Uint32 Id_ = 0;
    TPicture Back_;
    TWindowEvents Events_;
    TCursorKind Cursor_ = TCursorKind::Default;
    bool PaintPending_ = false;
    // The client size has been set once: later sizes of the same frame keep the size
    // the reader gave the window.
    bool Sized_ = false;
    // Where the window stood and how large it was before full screen.
    SDL_Rect Windowed_{0, 0, 0, 0};
    // In full screen by covering the screen itself, where no window manager would act.
    bool Covering_ = false;
};

} // namespace narvo
