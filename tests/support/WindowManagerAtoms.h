#pragma once

#include <cstdlib>
#include <initializer_list>

#include <dlfcn.h>

/** Creates, on the X display named by DISPLAY, the window-manager atoms that JUCE 7.0.5 looks up
    without creating them when it runs outside a JUCE application. A bare Xvfb has never heard of
    them, and the first window put on the desktop then dies with BadAtom.

    JUCE looks the atoms up once, when it first opens the display, so this must run before
    anything in the process touches the desktop. Atoms outlive the connection that made them.
    Without DISPLAY, or when the display or libX11 cannot be opened, nothing is done.
*/
inline void internWindowManagerAtoms()
{
    const char* name = std::getenv ("DISPLAY");

    if (name == nullptr || *name == 0)
        return;

    // libX11 is loaded at run time, as JUCE itself loads it; nothing links it.
    void* x11 = ::dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);

    if (x11 == nullptr)
        return;

    using OpenDisplay = void* (*) (const char*);
    using InternAtom = unsigned long (*) (void*, const char*, int);
    using CloseDisplay = int (*) (void*);

    const auto open = reinterpret_cast<OpenDisplay> (::dlsym (x11, "XOpenDisplay"));
    const auto intern = reinterpret_cast<InternAtom> (::dlsym (x11, "XInternAtom"));
    const auto close = reinterpret_cast<CloseDisplay> (::dlsym (x11, "XCloseDisplay"));

    if (open != nullptr && intern != nullptr && close != nullptr)
    {
        if (void* display = open (name))
        {
            for (const auto* atom : { "WM_PROTOCOLS", "WM_STATE", "WM_CHANGE_STATE", "WM_TAKE_FOCUS",
                                      "WM_DELETE_WINDOW", "_NET_WM_PING" })
                intern (display, atom, 0); // only_if_exists = False: create it

            close (display);
        }
    }

    ::dlclose (x11);
}
