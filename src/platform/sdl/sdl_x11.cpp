#include "platform/sdl/sdl_x11.h"

#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace narvo {

#if defined(SDL_VIDEO_DRIVER_X11)

namespace {

// The window that `Property` of `Owner` names, or None.
::Window WindowProperty(Display* D, ::Window Owner, Atom Property) {
    Atom Type = None;
    int Format = 0;
    unsigned long Count = 0, After = 0;
    unsigned char* Data = nullptr;
    ::Window Found = None;
    if (XGetWindowProperty(D, Owner, Property, 0, 1, False, XA_WINDOW, &Type, &Format, &Count,
                           &After, &Data) == Success &&
        Data && Type == XA_WINDOW && Format == 32 && Count == 1)
        Found = ::Window(*reinterpret_cast<unsigned long*>(Data));
    if (Data) XFree(Data);
    return Found;
}

} // namespace

bool LacksWindowManager(SDL_Window* Sdl) {
    SDL_SysWMinfo Info;
    SDL_VERSION(&Info.version);
    if (!SDL_GetWindowWMInfo(Sdl, &Info) || Info.subsystem != SDL_SYSWM_X11) return false;
    Display* D = Info.info.x11.display;
    // A window manager names a window of its own on the root window, and that window
    // names itself: a name left behind by one that has gone does not count.
    Atom Check = XInternAtom(D, "_NET_SUPPORTING_WM_CHECK", True);
    if (Check == None) return true;
    ::Window Own = WindowProperty(D, DefaultRootWindow(D), Check);
    return Own == None || WindowProperty(D, Own, Check) != Own;
}

#else

bool LacksWindowManager(SDL_Window*) {
    return false;
}

#endif

} // namespace narvo
