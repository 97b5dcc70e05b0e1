#include "platform/sdl/sdl_window.h"

#include "platform/encoding.h"
#include "platform/sdl/sdl_select_cursor_art.h"
#include "system/limits.h"

namespace narvo {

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
    std::vector<uint32_t> Pixels = SelectCursorPixels();
    SDL_Surface* Art =
        SDL_CreateRGBSurfaceWithFormatFrom(Pixels.data(), SelectCursorSize, SelectCursorSize, 32,
                                           SelectCursorSize * 4, SDL_PIXELFORMAT_ARGB8888);
    SDL_Cursor* Cursor = nullptr;
    if (Art) {
        Cursor = SDL_CreateColorCursor(Art, SelectCursorHotX, SelectCursorHotY);
        SDL_FreeSurface(Art);
    }
    return Cursor ? Cursor : SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND);
}

} // namespace

TResultOr<std::unique_ptr<TSdlWindow>> TSdlWindow::Create(TSdlWindowKind Kind, int Width,
                                                          int Height) {
    if (TResult Fits = CheckWindowSize(Width, Height); !Fits) return Fits;
    std::unique_ptr<TSdlWindow> W(new TSdlWindow(Kind, Width, Height));
    Uint32 Flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
    if (Kind == TSdlWindowKind::Tool) Flags |= SDL_WINDOW_UTILITY;
    W->Window_ =
        SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, Width, Height, Flags);
    if (!W->Window_) return TResult::Failure(TErrorCode::Unavailable, SDL_GetError());
    W->Id_ = SDL_GetWindowID(W->Window_);
    W->Renderer_ = SDL_CreateRenderer(W->Window_, -1, SDL_RENDERER_ACCELERATED);
    if (!W->Renderer_) W->Renderer_ = SDL_CreateRenderer(W->Window_, -1, SDL_RENDERER_SOFTWARE);
    if (!W->Renderer_ || !W->CreateTexture())
        return TResult::Failure(TErrorCode::Unavailable, SDL_GetError());
    W->HandCursor_ = CreateSelectCursor();
    return W;
}

TSdlWindow::~TSdlWindow() {
    if (OnDestroyed) OnDestroyed(this);
    if (HandCursor_) SDL_FreeCursor(HandCursor_);
    if (Texture_) SDL_DestroyTexture(Texture_);
    if (Renderer_) SDL_DestroyRenderer(Renderer_);
    if (Window_) SDL_DestroyWindow(Window_);
}

bool TSdlWindow::CreateTexture() {
    if (Texture_) SDL_DestroyTexture(Texture_);
    Texture_ = SDL_CreateTexture(Renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                 Back_.Width, Back_.Height);
    // Scale the frame to the window with its aspect kept (high-DPI, full screen).
    SDL_RenderSetLogicalSize(Renderer_, Back_.Width, Back_.Height);
    return Texture_ != nullptr;
}

bool TSdlWindow::DeliverPaint() {
    if (!PaintPending_) return false;
    PaintPending_ = false;
    if (Events_.OnPaint) Events_.OnPaint();
    return true;
}

void TSdlWindow::HandleWindowEvent(const SDL_WindowEvent& Event) {
    switch (Event.event) {
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SIZE_CHANGED: PaintPending_ = true; break;
    case SDL_WINDOWEVENT_CLOSE: Close(); break;
    default: break;
    }
}

void TSdlWindow::Close() {
    if (Events_.OnClose)
        Events_.OnClose();
    else if (Kind_ == TSdlWindowKind::Tool)
        Hide();
}

void TSdlWindow::SetCaption(std::string_view SjisCaption) {
    SDL_SetWindowTitle(Window_, SjisToUtf8(SjisCaption).c_str());
}

void TSdlWindow::SetClientSize(int Width, int Height) {
    // A size the window limits refuse leaves the window as it was rather than asking for
    // a back buffer of gigabytes; the player reports such sizes before they get here.
    if (!CheckWindowSize(Width, Height)) return;
    Back_ = TPicture(Width, Height);
    SDL_SetWindowSize(Window_, Width, Height);
    CreateTexture();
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
    SDL_UpdateTexture(Texture_, nullptr, Back_.Pixels.data(), Back_.Width * 4);
    Render();
}

void TSdlWindow::PresentRect(int X, int Y, int W, int H) {
    SDL_Rect Whole{0, 0, Back_.Width, Back_.Height};
    SDL_Rect Part{X, Y, W, H};
    SDL_Rect Cut;
    if (!SDL_IntersectRect(&Whole, &Part, &Cut)) return;
    // Only the changed rows go to the texture; the texture keeps the rest of the frame.
    const uint32_t* First = Back_.Row(Cut.y) + Cut.x;
    SDL_UpdateTexture(Texture_, &Cut, First, Back_.Width * 4);
    Render();
}

void TSdlWindow::Render() {
    SDL_SetRenderDrawColor(Renderer_, 0, 0, 0, 255);
    SDL_RenderClear(Renderer_);
    SDL_RenderCopy(Renderer_, Texture_, nullptr, nullptr);
    SDL_RenderPresent(Renderer_);
}

TPicture TSdlWindow::ReadFrame() {
    // Read back what the renderer shows, at the logical size of the client area.
    TPicture Frame(Back_.Width, Back_.Height);
    SDL_Texture* Target = SDL_CreateTexture(Renderer_, SDL_PIXELFORMAT_ARGB8888,
                                            SDL_TEXTUREACCESS_TARGET, Back_.Width, Back_.Height);
    if (!Target) return Frame;
    SDL_SetRenderTarget(Renderer_, Target);
    SDL_RenderSetLogicalSize(Renderer_, 0, 0);
    SDL_RenderCopy(Renderer_, Texture_, nullptr, nullptr);
    SDL_RenderReadPixels(Renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, Frame.Pixels.data(),
                         Frame.Width * 4);
    SDL_SetRenderTarget(Renderer_, nullptr);
    SDL_RenderSetLogicalSize(Renderer_, Back_.Width, Back_.Height);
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
    SDL_SetWindowPosition(Window_, L, T);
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
    SDL_SetCursor(Kind == TCursorKind::Hand && HandCursor_ ? HandCursor_ : SDL_GetDefaultCursor());
}

} // namespace narvo
