/*
 * Implements the SDL window behind the player's frames: each window owns an SDL window, a
 * renderer, a streaming texture the size of its back buffer `Back_`, and a colour hand cursor. The
 * player draws into `Back_`, then `Present` or `PresentRect` copies it to the texture, and `Draw`
 * scales the texture into the renderer's output with black bars around it. Window events only set
 * `PaintPending_`, and the platform loop later calls `DeliverPaint` to run `OnPaint`. Whenever
 * `Back_` is replaced, `CreateTexture` must follow so that the texture keeps the back buffer's
 * size.
 */
#include "platform/sdl/sdl_window.h"

#include "platform/encoding.h"
#include "platform/sdl/sdl_select_cursor_art.h"
#include "platform/sdl/sdl_x11.h"
#include "system/limits.h"

#include <algorithm>

#include <cstring>

namespace narvo {

// Row-major 32×32 ARGB pixels made from the art rows; a letter that matches no ink stays 0, which
// is fully transparent.
std::vector<uint32_t> SelectCursorPixels() {
    std::vector<uint32_t> Pixels;
    Pixels.reserve(size_t(SelectCursorSize) * SelectCursorSize);
    for (const char* Row : SelectCursorRows)
        for (int X = 0; X < SelectCursorSize; ++X) {
            uint32_t Colour = 0;
            for (const TSelectCursorInk& Ink : SelectCursorInks)
                if (Ink.Letter == Row[X]) Colour = Ink.Colour;
            Pixels.push_back(Colour);
        }
    return Pixels;
}

namespace {

// The player's own hand, in colour; the system's hand where colour cursors are not
// available.
SDL_Cursor* CreateSelectCursor() {
    // The surface below wraps this vector without copying it, so the vector must outlive the
    // surface; it does, because the surface is freed before return.
    std::vector<uint32_t> Pixels = SelectCursorPixels();
    SDL_Surface* Art =
        SDL_CreateRGBSurfaceWithFormatFrom(Pixels.data(), SelectCursorSize, SelectCursorSize, 32,
                                           SelectCursorSize * 4, SDL_PIXELFORMAT_ARGB8888);
    SDL_Cursor* Cursor = nullptr;
    if (Art) {
        Cursor = SDL_CreateColorCursor(Art, SelectCursorHotX, SelectCursorHotY);
        SDL_FreeSurface(Art);
    }
    // Falls back to the system hand if either the surface or the colour cursor could not be made.
    return Cursor ? Cursor : SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND);
}

} // namespace

TResultOr<std::unique_ptr<TSdlWindow>> TSdlWindow::Create(TSdlWindowKind Kind, int Width,
                                                          int Height) {
    // Sizes the window limits refuse are rejected before any SDL object exists.
    if (TResult Fits = CheckWindowSize(Width, Height); !Fits) return Fits;
    std::unique_ptr<TSdlWindow> W(new TSdlWindow(Kind, Width, Height));
    // The window starts hidden; `Show` makes it visible and asks for a paint.
    Uint32 Flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE;
    if (Kind == TSdlWindowKind::Tool) Flags |= SDL_WINDOW_UTILITY;
    W->Window_ =
        SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, Width, Height, Flags);
    if (!W->Window_) return TResult::Failure(TErrorCode::Unavailable, SDL_GetError());
    W->Id_ = SDL_GetWindowID(W->Window_);
    W->Renderer_ = SDL_CreateRenderer(W->Window_, -1, SDL_RENDERER_ACCELERATED);
    // A software renderer is tried when no accelerated one can be made.
    if (!W->Renderer_) W->Renderer_ = SDL_CreateRenderer(W->Window_, -1, SDL_RENDERER_SOFTWARE);
    // On any failure here, returning drops `W`, and the destructor frees whatever was already
    // created.
    if (!W->Renderer_ || !W->CreateTexture())
        return TResult::Failure(TErrorCode::Unavailable, SDL_GetError());
    W->HandCursor_ = CreateSelectCursor();
    return W;
}

TSdlWindow::~TSdlWindow() {
    // Runs first, so the platform removes this window from its tool list while the window is still
    // whole. The remaining steps free the texture before its renderer and the renderer before its
    // window.
    if (OnDestroyed) OnDestroyed(this);
    if (HandCursor_) SDL_FreeCursor(HandCursor_);
    if (Texture_) SDL_DestroyTexture(Texture_);
    if (Renderer_) SDL_DestroyRenderer(Renderer_);
    if (Window_) SDL_DestroyWindow(Window_);
}

bool TSdlWindow::CreateTexture() {
    if (Texture_) SDL_DestroyTexture(Texture_);
    // The texture always matches `Back_`, and `Back_` rows are 4 bytes per pixel.
    Texture_ = SDL_CreateTexture(Renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                 Back_.Width, Back_.Height);
    return Texture_ != nullptr;
}

bool TSdlWindow::DeliverPaint() {
    if (!PaintPending_) return false;
    // The flag is cleared before `OnPaint`, so a paint requested during the handler stays pending
    // for the next pass.
    PaintPending_ = false;
    if (Events_.OnPaint) Events_.OnPaint();
    return true;
}

void TSdlWindow::HandleWindowEvent(const SDL_WindowEvent& Event) {
    switch (Event.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        // A tool window's frame follows its window's size; the main window keeps its frame size
        // and scales it instead.
        if (Kind_ == TSdlWindowKind::Tool) FollowWindowSize();
        PaintPending_ = true;
        break;
    case SDL_WINDOWEVENT_EXPOSED: PaintPending_ = true; break;
    case SDL_WINDOWEVENT_CLOSE: Close(); break;
    default: break;
    }
}

void TSdlWindow::FollowWindowSize() {
    int W = 0, H = 0;
    SDL_GetWindowSize(Window_, &W, &H);
    // Zero sizes, such as a minimised window, and unchanged sizes keep the current buffer and
    // texture.
    if (W <= 0 || H <= 0 || (W == Back_.Width && H == Back_.Height)) return;
    Back_ = TPicture(W, H);
    CreateTexture();
}

// The owner's `OnClose` decides what closing means; without one a tool window only hides, and the
// main window does nothing.
void TSdlWindow::Close() {
    if (Events_.OnClose)
        Events_.OnClose();
    else if (Kind_ == TSdlWindowKind::Tool)
        Hide();
}

TFramePoint TSdlWindow::MapPoint(int X, int Y) const {
    int W = 0, H = 0;
    SDL_GetWindowSize(Window_, &W, &H);
    // Mouse coordinates come in window units, so the fit is computed from the window size, not
    // from the renderer's pixel size.
    return WindowToFrame(FitFrame(W, H, Back_.Width, Back_.Height), Back_.Width, Back_.Height, X,
                         Y);
}

TFrameFit TSdlWindow::OutputFit() const {
    int W = 0, H = 0;
    // The renderer's output can be larger than the window on high-DPI desktops; the window size is
    // used only when the output size cannot be read.
    if (SDL_GetRendererOutputSize(Renderer_, &W, &H) != 0) SDL_GetWindowSize(Window_, &W, &H);
    return FitFrame(W, H, Back_.Width, Back_.Height);
}

void TSdlWindow::SetCaption(std::string_view SjisCaption) {
    SDL_SetWindowTitle(Window_, SjisToUtf8(SjisCaption).c_str());
}

int TSdlWindow::InitialScale(int Width, int Height) const {
    int WinW = 0, WinH = 0, OutW = 0, OutH = 0;
    SDL_GetWindowSize(Window_, &WinW, &WinH);
    // Where drawables are larger than windows the desktop enlarges windows itself.
    if (SDL_GetRendererOutputSize(Renderer_, &OutW, &OutH) != 0 || OutW != WinW) return 1;
    int Display = std::max(SDL_GetWindowDisplayIndex(Window_), 0);
    float Dpi = 0;
    // A display whose DPI cannot be read passes 0 to `InitialWindowScale`.
    if (SDL_GetDisplayDPI(Display, nullptr, &Dpi, nullptr) != 0) Dpi = 0;
    SDL_Rect Usable{0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(Display, &Usable) != 0) return 1;
    return InitialWindowScale(Dpi, Width, Height, Usable.w, Usable.h);
}

void TSdlWindow::SetClientSize(int Width, int Height) {
    // A size the window limits refuse leaves the window as it was rather than asking for
    // a back buffer of gigabytes; the player reports such sizes before they get here.
    if (!CheckWindowSize(Width, Height)) return;
    bool Changed = Width != Back_.Width || Height != Back_.Height;
    if (Changed) {
        Back_ = TPicture(Width, Height);
        CreateTexture();
    }
    // The first size of a frame sets the window's; after that the window keeps the size
    // the reader chose (a full screen left, a frame set again at the same size).
    if (Changed || !Sized_ || Kind_ == TSdlWindowKind::Tool) {
        // Only the main window is enlarged for the screen; tool windows get exactly the asked
        // size.
        int Scale = Kind_ == TSdlWindowKind::Main ? InitialScale(Width, Height) : 1;
        SDL_SetWindowSize(Window_, Width * Scale, Height * Scale);
    }
    Sized_ = true;
    PaintPending_ = true;
}

void TSdlWindow::Show() {
    SDL_ShowWindow(Window_);
    PaintPending_ = true;
}

void TSdlWindow::Hide() {
    SDL_HideWindow(Window_);
}

bool TSdlWindow::Visible() const {
    return (SDL_GetWindowFlags(Window_) & SDL_WINDOW_SHOWN) != 0;
}

void TSdlWindow::Present() {
    // Uploads the whole frame; the pitch is a full row of 4-byte pixels.
    SDL_UpdateTexture(Texture_, nullptr, Back_.Pixels.data(), Back_.Width * 4);
    Render();
}

void TSdlWindow::PresentRect(int X, int Y, int W, int H) {
    SDL_Rect Whole{0, 0, Back_.Width, Back_.Height};
    SDL_Rect Part{X, Y, W, H};
    SDL_Rect Cut;
    // For example, X=-10, Y=5, W=20, H=10 on a 640×480 frame is cut to {0, 5, 10, 10}. A part
    // wholly outside the frame presents nothing.
    if (!SDL_IntersectRect(&Whole, &Part, &Cut)) return;
    // Only the changed rows go to the texture; the texture keeps the rest of the frame.
    const uint32_t* First = Back_.Row(Cut.y) + Cut.x;
    // `First` points into row `Cut.y`, and the pitch stays the full frame row.
    SDL_UpdateTexture(Texture_, &Cut, First, Back_.Width * 4);
    Render();
}

void TSdlWindow::Draw() {
    // The whole output, measured now: a window that has just changed its size may not
    // have told the renderer yet.
    SDL_RenderSetViewport(Renderer_, nullptr);
    TFrameFit Fit = OutputFit();
    SDL_SetRenderDrawColor(Renderer_, 0, 0, 0, 255);
    SDL_RenderClear(Renderer_);
    // A fit with no area leaves only the black clear.
    if (Fit.W > 0 && Fit.H > 0) {
        SDL_SetTextureScaleMode(Texture_,
                                Fit.WholeFactor ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
        SDL_Rect Target{Fit.X, Fit.Y, Fit.W, Fit.H};
        SDL_RenderCopy(Renderer_, Texture_, nullptr, &Target);
    }
}

void TSdlWindow::Render() {
    Draw();
    SDL_RenderPresent(Renderer_);
}

TPicture TSdlWindow::ReadOutput() {
    // Pixels are read after drawing and before presenting, while the renderer still holds this
    // frame.
    Draw();
    int W = 0, H = 0;
    if (SDL_GetRendererOutputSize(Renderer_, &W, &H) != 0 || W <= 0 || H <= 0) return {};
    TPicture Output(W, H);
    SDL_RenderReadPixels(Renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, Output.Pixels.data(), W * 4);
    SDL_RenderPresent(Renderer_);
    // The alpha byte is cleared, so pixels compare as plain RGB.
    for (uint32_t& Pixel : Output.Pixels) Pixel &= 0x00FFFFFF;
    return Output;
}

TPicture TSdlWindow::ReadFrame() {
    // Read back what the renderer shows, at the client size.
    TPicture Frame(Back_.Width, Back_.Height);
    SDL_Texture* Target = SDL_CreateTexture(Renderer_, SDL_PIXELFORMAT_ARGB8888,
                                            SDL_TEXTUREACCESS_TARGET, Back_.Width, Back_.Height);
    // If no render target can be made, the frame is returned as it was constructed, without being
    // read.
    if (!Target) return Frame;
    SDL_SetRenderTarget(Renderer_, Target);
    // Nearest sampling at 1:1 copies texels unchanged. `Draw` sets the scale mode again each time,
    // so this does not leak into the screen.
    SDL_SetTextureScaleMode(Texture_, SDL_ScaleModeNearest);
    SDL_RenderCopy(Renderer_, Texture_, nullptr, nullptr);
    SDL_RenderReadPixels(Renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, Frame.Pixels.data(),
                         Frame.Width * 4);
    // The renderer is pointed back at the window before the temporary target is destroyed.
    SDL_SetRenderTarget(Renderer_, nullptr);
    SDL_DestroyTexture(Target);
    for (uint32_t& Pixel : Frame.Pixels) Pixel &= 0x00FFFFFF;
    return Frame;
}

void TSdlWindow::SetBorderless(bool Borderless) {
    SDL_SetWindowBordered(Window_, Borderless ? SDL_FALSE : SDL_TRUE);
}

void TSdlWindow::SetStayOnTop(bool StayOnTop) {
    SDL_SetWindowAlwaysOnTop(Window_, StayOnTop ? SDL_TRUE : SDL_FALSE);
}

void TSdlWindow::SetPosition(int L, int T) {
    if (!CanPlace()) return;
    // A place remembered from another arrangement of screens may lie off every screen
    // now: the window then stays where the desktop put it, where the reader can reach it.
    int W = 0, H = 0;
    SDL_GetWindowSize(Window_, &W, &H);
    SDL_Rect Wanted{L, T, std::max(W, 1), std::max(H, 1)};
    int Need = 32;
    bool Reachable = false;
    for (int I = 0, N = SDL_GetNumVideoDisplays(); I < N && !Reachable; ++I) {
        SDL_Rect Bounds, Seen;
        if (SDL_GetDisplayBounds(I, &Bounds) != 0) continue;
        // A place counts only if, on some display, at least 32 pixels (or the whole window, if it
        // is smaller) show each way and the top is not above that display's top. For example, a
        // 640-wide window at L=1900 on a single 1920-wide display shows 20 pixels and stays put.
        Reachable = SDL_IntersectRect(&Wanted, &Bounds, &Seen) &&
                    Seen.w >= std::min(Need, Wanted.w) && Seen.h >= std::min(Need, Wanted.h) &&
                    T >= Bounds.y;
    }
    if (Reachable) SDL_SetWindowPosition(Window_, L, T);
}

int TSdlWindow::Left() const {
    int X = 0, Y = 0;
    SDL_GetWindowPosition(Window_, &X, &Y);
    return X;
}

int TSdlWindow::Top() const {
    int X = 0, Y = 0;
    SDL_GetWindowPosition(Window_, &X, &Y);
    return Y;
}

void TSdlWindow::SetCursor(TCursorKind Kind) {
    Cursor_ = Kind;
    // SDL's cursor applies to the whole application, not to this window alone; without the colour
    // hand the default cursor is shown.
    SDL_SetCursor(Kind == TCursorKind::Hand && HandCursor_ ? HandCursor_ : SDL_GetDefaultCursor());
}

TResult TSdlWindow::SetFullScreen(bool On) {
    bool Was = FullScreen();
    if (On == Was) return TResult::Success();
    if (On) {
        // The windowed place and size are read before any change and kept only once full screen
        // has succeeded.
        SDL_Rect Windowed{0, 0, 0, 0};
        SDL_GetWindowPosition(Window_, &Windowed.x, &Windowed.y);
        SDL_GetWindowSize(Window_, &Windowed.w, &Windowed.h);
        // Without a window manager, the window covers its display itself, borderless at the
        // display's bounds, and `Covering_` records that this path was taken.
        if (LacksWindowManager(Window_)) {
            // Nobody would act on the request: the window covers its screen itself.
            SDL_Rect Screen;
            if (SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(Window_), 0), &Screen) != 0)
                return TResult::Failure(TErrorCode::Refused, SDL_GetError());
            SDL_SetWindowBordered(Window_, SDL_FALSE);
            SDL_SetWindowPosition(Window_, Screen.x, Screen.y);
            SDL_SetWindowSize(Window_, Screen.w, Screen.h);
            SDL_RaiseWindow(Window_);
            Covering_ = true;
        } else if (SDL_SetWindowFullscreen(Window_, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
            return TResult::Failure(TErrorCode::Refused, SDL_GetError());
        }
        Windowed_ = Windowed;
    } else {
        if (Covering_) {
            Covering_ = false;
            SDL_SetWindowBordered(Window_, SDL_TRUE);
        } else if (SDL_SetWindowFullscreen(Window_, 0) != 0) {
            return TResult::Failure(TErrorCode::Refused, SDL_GetError());
        }
        // Not every desktop gives a window back its size and place when it leaves full
        // screen: the window asks for them itself.
        if (Windowed_.w > 0) {
            SDL_SetWindowSize(Window_, Windowed_.w, Windowed_.h);
            if (CanPlace()) SDL_SetWindowPosition(Window_, Windowed_.x, Windowed_.y);
        }
    }
    PaintPending_ = true;
    return TResult::Success();
}

bool TSdlWindow::FullScreen() const {
    // The `SDL_WINDOW_FULLSCREEN` bit is also set in desktop full screen, so this one test covers
    // both SDL modes.
    return Covering_ || (SDL_GetWindowFlags(Window_) & SDL_WINDOW_FULLSCREEN) != 0;
}

bool TSdlWindow::CanPlace() const {
    // Wayland leaves the placing of windows to the compositor alone.
    const char* Driver = SDL_GetCurrentVideoDriver();
    return !(Driver && std::strcmp(Driver, "wayland") == 0);
}

} // namespace narvo
