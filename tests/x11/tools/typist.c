/* A typist on the display's own keyboard (Xvfb's "Xvfb keyboard"), a slave of the core keyboard
 * beside the XTest device the program's own keys come from, as a physical keyboard is: each
 * device keeps its own key state, and the master keyboard one more.
 *
 *   typist [-d MS] STEP...        types on it; each STEP is one of
 *     type:TEXT                   every character pressed and released, MS between characters
 *     key:NAME[+NAME...]          a chord (keysym names: Return, End, shift+Tab), MS after it
 *     down:NAME / up:NAME         one key pressed or released
 *     delay:MS                    MS from here on
 *   typist sources SECONDS        prints "source=ID keycode=KC" for each raw key press of a
 *                                 slave device, until SECONDS pass
 *   typist device                 prints the keyboard's id and name
 *
 * Timing as xdotool's: a character's press, half the delay, its release, half the delay. */
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <X11/extensions/XInput.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/select.h>
#include <time.h>

/* The first slave keyboard of the core keyboard that is not an XTest device. */
static int userKeyboard(Display* d, char* name, size_t size) {
  int n = 0, id = -1, core = -1;
  XIDeviceInfo* info = XIQueryDevice(d, XIAllDevices, &n);
  for (int i = 0; i < n && core < 0; ++i)
    if (info[i].use == XIMasterKeyboard) core = info[i].deviceid;
  for (int i = 0; i < n && id < 0; ++i)
    if (info[i].use == XISlaveKeyboard && info[i].attachment == core && !strstr(info[i].name, "XTEST")) {
      id = info[i].deviceid;
      snprintf(name, size, "%s", info[i].name);
    }
  XIFreeDeviceInfo(info);
  return id;
}

static void sleepMs(int ms) {
  if (ms <= 0) return;
  struct timespec t = {ms / 1000, (long)(ms % 1000) * 1000000L};
  nanosleep(&t, NULL);
}

static Display* gDisplay;
static XDevice* gDevice;

static void send(unsigned keycode, Bool down) {
  XTestFakeDeviceKeyEvent(gDisplay, gDevice, keycode, down, NULL, 0, CurrentTime);
  XFlush(gDisplay);
}

static unsigned keycodeNamed(const char* name) {
  char lower[64];
  snprintf(lower, sizeof lower, "%s", name);
  const char* alias = lower;
  if (strcasecmp(lower, "shift") == 0) alias = "Shift_L";
  if (strcasecmp(lower, "ctrl") == 0) alias = "Control_L";
  if (strcasecmp(lower, "alt") == 0) alias = "Alt_L";
  const KeySym sym = XStringToKeysym(alias);
  if (sym == NoSymbol) return 0;
  return XKeysymToKeycode(gDisplay, sym);
}

/* The key and whether it needs Shift, for a character of the current layout's first group. */
static int keyOfCharacter(unsigned ch, unsigned* keycode, int* shift) {
  KeySym sym = ch < 0x100 ? (KeySym)ch : (KeySym)(0x01000000 | ch);
  if (ch == '\n') sym = XK_Return;
  if (ch == '\t') sym = XK_Tab;
  int min = 0, max = 0;
  XDisplayKeycodes(gDisplay, &min, &max);
  for (int kc = min; kc <= max; ++kc)
    for (int level = 0; level < 2; ++level)
      if (XkbKeycodeToKeysym(gDisplay, (KeyCode)kc, 0, level) == sym) {
        *keycode = (unsigned)kc;
        *shift = level;
        return 1;
      }
  return 0;
}

static int typeText(const char* text, int delay) {
  const unsigned shiftKey = keycodeNamed("Shift_L");
  for (const unsigned char* p = (const unsigned char*)text; *p;) {
    unsigned ch = *p++;
    /* UTF-8 */
    int more = ch >= 0xF0 ? 3 : ch >= 0xE0 ? 2 : ch >= 0xC0 ? 1 : 0;
    if (more) ch &= 0x3F >> more;
    while (more-- > 0 && *p) ch = (ch << 6) | (*p++ & 0x3F);
    unsigned kc = 0;
    int shift = 0;
    if (!keyOfCharacter(ch, &kc, &shift)) {
      fprintf(stderr, "typist: no key types U+%04X\n", ch);
      return 1;
    }
    if (shift) send(shiftKey, True);
    send(kc, True);
    sleepMs(delay / 2);
    send(kc, False);
    if (shift) send(shiftKey, False);
    sleepMs(delay - delay / 2);
  }
  return 0;
}

static int chord(const char* names, int delay) {
  unsigned keys[8];
  int n = 0;
  char buf[256];
  snprintf(buf, sizeof buf, "%s", names);
  for (char* part = strtok(buf, "+"); part && n < 8; part = strtok(NULL, "+")) {
    if ((keys[n] = keycodeNamed(part)) == 0) {
      fprintf(stderr, "typist: no key named %s\n", part);
      return 1;
    }
    ++n;
  }
  for (int i = 0; i < n; ++i) send(keys[i], True);
  sleepMs(delay / 2);
  for (int i = n - 1; i >= 0; --i) send(keys[i], False);
  sleepMs(delay - delay / 2);
  return 0;
}

static int sources(Display* d, int seconds) {
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {0};
  XISetMask(bits, XI_RawKeyPress);
  XIEventMask mask = {XIAllDevices, sizeof bits, bits};
  XISelectEvents(d, DefaultRootWindow(d), &mask, 1);
  XSync(d, False);
  int opcode = 0, event = 0, error = 0;
  XQueryExtension(d, "XInputExtension", &opcode, &event, &error);
  printf("ready\n");
  fflush(stdout);
  const time_t end = time(NULL) + seconds;
  while (time(NULL) < end) {
    if (XPending(d) == 0) {
      fd_set fds;
      FD_ZERO(&fds);
      FD_SET(ConnectionNumber(d), &fds);
      struct timeval tv = {0, 100000};
      select(ConnectionNumber(d) + 1, &fds, NULL, NULL, &tv);
      continue;
    }
    XEvent e;
    XNextEvent(d, &e);
    if (e.type != GenericEvent || e.xcookie.extension != opcode || !XGetEventData(d, &e.xcookie)) continue;
    const XIRawEvent* raw = e.xcookie.data;
    /* Each key comes from its slave and again from the master: the slave's line names it. */
    if (raw->deviceid == raw->sourceid) printf("source=%d keycode=%d\n", raw->sourceid, raw->detail);
    fflush(stdout);
    XFreeEventData(d, &e.xcookie);
  }
  return 0;
}

int main(int argc, char** argv) {
  gDisplay = XOpenDisplay(NULL);
  if (!gDisplay) {
    fprintf(stderr, "typist: no display\n");
    return 2;
  }
  int major = 2, minor = 2;
  if (XIQueryVersion(gDisplay, &major, &minor) != Success) {
    fprintf(stderr, "typist: no XInput 2\n");
    return 2;
  }
  if (argc >= 3 && strcmp(argv[1], "sources") == 0) return sources(gDisplay, atoi(argv[2]));
  char name[256] = "";
  const int id = userKeyboard(gDisplay, name, sizeof name);
  if (id < 0) {
    fprintf(stderr, "typist: no keyboard but XTest's on this display\n");
    return 2;
  }
  if (argc >= 2 && strcmp(argv[1], "device") == 0) {
    printf("%d %s\n", id, name);
    return 0;
  }
  gDevice = XOpenDevice(gDisplay, (XID)id);
  if (!gDevice) {
    fprintf(stderr, "typist: %s cannot be opened\n", name);
    return 2;
  }
  int delay = 12;
  int rc = 0;
  for (int i = 1; i < argc && rc == 0; ++i) {
    const char* a = argv[i];
    if (strcmp(a, "-d") == 0 && i + 1 < argc) {
      delay = atoi(argv[++i]);
    } else if (strncmp(a, "type:", 5) == 0) {
      rc = typeText(a + 5, delay);
    } else if (strncmp(a, "key:", 4) == 0) {
      rc = chord(a + 4, delay);
    } else if (strncmp(a, "down:", 5) == 0 || strncmp(a, "up:", 3) == 0) {
      const int down = a[0] == 'd';
      const unsigned kc = keycodeNamed(a + (down ? 5 : 3));
      if (kc == 0) {
        fprintf(stderr, "typist: no key named %s\n", a);
        rc = 1;
      } else {
        send(kc, down ? True : False);
      }
    } else if (strncmp(a, "delay:", 6) == 0) {
      delay = atoi(a + 6);
    } else {
      fprintf(stderr, "typist: what is '%s'?\n", a);
      rc = 2;
    }
  }
  XSync(gDisplay, False);
  XCloseDevice(gDisplay, gDevice);
  XCloseDisplay(gDisplay);
  return rc;
}
