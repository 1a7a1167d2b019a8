/* A desktop's settings manager, as GNOME's or XFCE's settings daemon is one: owns _XSETTINGS_S0 and
 * publishes Xft/DPI (and Gdk/WindowScalingFactor when given), then takes lines on stdin:
 *   dpi N      Xft/DPI becomes N (GTK clients see the change at once)
 * Says "ready" once the settings are published and "dpi N" after each change.
 *   xsettings_owner DPI [SCALE] */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static unsigned char buf[256];
static size_t len;

static void put32(unsigned int v) {
  memcpy(buf + len, &v, 4);
  len += 4;
}

static void putInt(const char* name, int value, unsigned int serial) {
  const unsigned short n = (unsigned short)strlen(name);
  buf[len++] = 0; /* integer */
  buf[len++] = 0;
  memcpy(buf + len, &n, 2);
  len += 2;
  memcpy(buf + len, name, n);
  len += (n + 3u) & ~3u;
  put32(serial);
  put32((unsigned int)value);
}

static void publish(Display* d, Window w, Atom prop, unsigned int serial, int dpi, int scale) {
  memset(buf, 0, sizeof buf);
  len = 0;
  const int one = 1;
  buf[len] = *(const char*)&one ? LSBFirst : MSBFirst;
  len += 4;
  put32(serial);
  put32(scale > 0 ? 2 : 1);
  putInt("Xft/DPI", dpi * 1024, serial);
  if (scale > 0) putInt("Gdk/WindowScalingFactor", scale, serial);
  XChangeProperty(d, w, prop, prop, 8, PropModeReplace, buf, (int)len);
  XSync(d, False);
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: xsettings_owner DPI [SCALE]\n");
    return 2;
  }
  int dpi = atoi(argv[1]);
  const int scale = argc > 2 ? atoi(argv[2]) : 0;
  Display* d = XOpenDisplay(NULL);
  if (!d) {
    fprintf(stderr, "xsettings_owner: no display\n");
    return 2;
  }
  char name[32];
  snprintf(name, sizeof name, "_XSETTINGS_S%d", DefaultScreen(d));
  const Atom selection = XInternAtom(d, name, False);
  const Atom prop = XInternAtom(d, "_XSETTINGS_SETTINGS", False);
  const Window root = DefaultRootWindow(d);
  const Window w = XCreateSimpleWindow(d, root, 0, 0, 1, 1, 0, 0, 0);
  XSelectInput(d, w, PropertyChangeMask);
  unsigned int serial = 1;
  publish(d, w, prop, serial, dpi, scale);
  /* A server time for the ownership: the property change just made. */
  XEvent e;
  XWindowEvent(d, w, PropertyChangeMask, &e);
  const Time t = e.xproperty.time;
  XSetSelectionOwner(d, selection, w, t);
  if (XGetSelectionOwner(d, selection) != w) {
    fprintf(stderr, "xsettings_owner: another manager owns %s\n", name);
    return 1;
  }
  XClientMessageEvent m;
  memset(&m, 0, sizeof m);
  m.type = ClientMessage;
  m.window = root;
  m.message_type = XInternAtom(d, "MANAGER", False);
  m.format = 32;
  m.data.l[0] = (long)t;
  m.data.l[1] = (long)selection;
  m.data.l[2] = (long)w;
  XSendEvent(d, root, False, StructureNotifyMask, (XEvent*)&m);
  XSync(d, False);
  printf("ready\n");
  fflush(stdout);
  char line[64];
  while (fgets(line, sizeof line, stdin)) {
    if (sscanf(line, "dpi %d", &dpi) == 1) {
      publish(d, w, prop, ++serial, dpi, scale);
      printf("dpi %d\n", dpi);
      fflush(stdout);
    }
  }
  XCloseDisplay(d);
  return 0;
}
