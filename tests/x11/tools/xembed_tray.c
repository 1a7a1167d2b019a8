/* xembed_tray: a system tray of the XEmbed kind (_NET_SYSTEM_TRAY_S0) for the tests, standing
 * for a panel's notification area where no StatusNotifierWatcher is on the bus.
 *
 * It owns the tray selection of screen 0, announces itself (MANAGER on the root window), and
 * docks every icon that asks (SYSTEM_TRAY_REQUEST_DOCK): the icon's window goes into a strip of
 * its own at the top right of the screen, 24x24 each, and is told XEMBED_EMBEDDED_NOTIFY.
 *
 * Output, one line each, flushed:
 *   ready                         the selection is ours and the MANAGER message is out
 *   docked WINDOW X Y W H         an icon docked; its place on the screen (root coordinates)
 *   undocked WINDOW               it went away (destroyed, or taken out of the strip)
 * It ends on SIGTERM, or when another client takes the selection.
 */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <string.h>

#define SYSTEM_TRAY_REQUEST_DOCK 0
#define XEMBED_EMBEDDED_NOTIFY 0
#define ICON_SIZE 24
#define MAX_ICONS 16

static Window icons[MAX_ICONS];
static int icon_count;

static void say(const char *line) {
  fputs(line, stdout);
  fputc('\n', stdout);
  fflush(stdout);
}

int main(void) {
  Display *dpy = XOpenDisplay(NULL);
  if (dpy == NULL) {
    say("error start: no display");
    return 1;
  }
  const int screen = DefaultScreen(dpy);
  const Window root = RootWindow(dpy, screen);
  const Atom selection = XInternAtom(dpy, "_NET_SYSTEM_TRAY_S0", False);
  const Atom opcode = XInternAtom(dpy, "_NET_SYSTEM_TRAY_OPCODE", False);
  const Atom manager = XInternAtom(dpy, "MANAGER", False);
  const Atom xembed = XInternAtom(dpy, "_XEMBED", False);
  const Atom orientation = XInternAtom(dpy, "_NET_SYSTEM_TRAY_ORIENTATION", False);

  /* The strip: override-redirect, so that no window manager places or decorates it. */
  XSetWindowAttributes attrs;
  memset(&attrs, 0, sizeof attrs);
  attrs.override_redirect = True;
  attrs.background_pixel = 0x303030;
  attrs.event_mask = SubstructureNotifyMask;
  const int strip_w = ICON_SIZE * MAX_ICONS;
  const Window strip = XCreateWindow(dpy, root, DisplayWidth(dpy, screen) - strip_w, 0, strip_w, ICON_SIZE, 0,
                                     CopyFromParent, InputOutput, CopyFromParent,
                                     CWOverrideRedirect | CWBackPixel | CWEventMask, &attrs);
  const long horizontal = 0;
  XChangeProperty(dpy, strip, orientation, XA_CARDINAL, 32, PropModeReplace, (const unsigned char *)&horizontal, 1);
  XMapRaised(dpy, strip);

  XSetSelectionOwner(dpy, selection, strip, CurrentTime);
  if (XGetSelectionOwner(dpy, selection) != strip) {
    say("error start: the tray selection is taken");
    return 1;
  }
  XEvent m;
  memset(&m, 0, sizeof m);
  m.xclient.type = ClientMessage;
  m.xclient.window = root;
  m.xclient.message_type = manager;
  m.xclient.format = 32;
  m.xclient.data.l[0] = CurrentTime;
  m.xclient.data.l[1] = (long)selection;
  m.xclient.data.l[2] = (long)strip;
  XSendEvent(dpy, root, False, StructureNotifyMask, &m);
  XFlush(dpy);
  say("ready");

  char line[128];
  for (;;) {
    XEvent e;
    XNextEvent(dpy, &e);
    if (e.type == SelectionClear) return 0;
    if (e.type == ClientMessage && e.xclient.message_type == opcode && e.xclient.data.l[1] == SYSTEM_TRAY_REQUEST_DOCK) {
      const Window icon = (Window)e.xclient.data.l[2];
      if (icon_count == MAX_ICONS) continue;
      const int x = icon_count * ICON_SIZE;
      icons[icon_count++] = icon;
      XSelectInput(dpy, icon, StructureNotifyMask);
      XReparentWindow(dpy, icon, strip, x, 0);
      XResizeWindow(dpy, icon, ICON_SIZE, ICON_SIZE);
      XMapRaised(dpy, icon);
      XEvent n;
      memset(&n, 0, sizeof n);
      n.xclient.type = ClientMessage;
      n.xclient.window = icon;
      n.xclient.message_type = xembed;
      n.xclient.format = 32;
      n.xclient.data.l[0] = CurrentTime;
      n.xclient.data.l[1] = XEMBED_EMBEDDED_NOTIFY;
      n.xclient.data.l[3] = (long)strip;
      n.xclient.data.l[4] = 0;
      XSendEvent(dpy, icon, False, NoEventMask, &n);
      XSync(dpy, False);
      int rx = 0, ry = 0;
      Window child;
      XTranslateCoordinates(dpy, strip, root, x, 0, &rx, &ry, &child);
      snprintf(line, sizeof line, "docked 0x%lx %d %d %d %d", (unsigned long)icon, rx, ry, ICON_SIZE, ICON_SIZE);
      say(line);
    } else if (e.type == DestroyNotify || (e.type == ReparentNotify && e.xreparent.parent != strip)) {
      const Window gone = e.type == DestroyNotify ? e.xdestroywindow.window : e.xreparent.window;
      for (int i = 0; i < icon_count; ++i)
        if (icons[i] == gone) {
          icons[i] = icons[--icon_count];
          snprintf(line, sizeof line, "undocked 0x%lx", (unsigned long)gone);
          say(line);
          break;
        }
    }
  }
}
