// The X11 headers of this folder, included in one place: Xlib's macro None would otherwise
// replace WindowHandle::None wherever both are seen. Include this instead of the X11 headers.
#pragma once

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

#ifdef None
#undef None
#endif
// Xlib's None, under a name that does not clash.
inline constexpr unsigned long XNone = 0L;
