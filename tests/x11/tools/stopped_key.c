/* An editor slow to handle a key, for a moment only: the editor process is stopped (SIGSTOP),
 * one key is typed through XTest, and MS ms after the key reached the server the process goes on
 * (SIGCONT). A shell script cannot keep that moment short on a busy machine (each command is a
 * process start), so this does it in one process and says how long the key was left unhandled:
 * "resumed N ms after the key".
 *   stopped_key PID KEYSYM MS      (KEYSYM as xdotool names it: less, a, Return ...) */
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/types.h>
#include <time.h>

static double nowMs(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: stopped_key PID KEYSYM MS\n");
    return 2;
  }
  const pid_t pid = (pid_t)atoi(argv[1]);
  const KeySym sym = XStringToKeysym(argv[2]);
  const int ms = atoi(argv[3]);
  Display* d = XOpenDisplay(NULL);
  if (!d || sym == NoSymbol) {
    fprintf(stderr, "stopped_key: no display or no keysym %s\n", argv[2]);
    return 2;
  }
  /* The key and whether it needs Shift, in the first group of the keymap in use. */
  int min = 0, max = 0, shift = -1;
  KeyCode code = 0;
  XDisplayKeycodes(d, &min, &max);
  for (int kc = min; kc <= max && shift < 0; ++kc) {
    for (int level = 0; level < 2; ++level) {
      if (XkbKeycodeToKeysym(d, (KeyCode)kc, 0, level) == sym) {
        code = (KeyCode)kc;
        shift = level;
        break;
      }
    }
  }
  if (shift < 0) {
    fprintf(stderr, "stopped_key: no key types %s\n", argv[2]);
    return 2;
  }
  const KeyCode shiftCode = XKeysymToKeycode(d, XStringToKeysym("Shift_L"));
  if (kill(pid, SIGSTOP) != 0) {
    perror("stopped_key: SIGSTOP");
    return 1;
  }
  if (shift) XTestFakeKeyEvent(d, shiftCode, True, CurrentTime);
  XTestFakeKeyEvent(d, code, True, CurrentTime);
  XTestFakeKeyEvent(d, code, False, CurrentTime);
  if (shift) XTestFakeKeyEvent(d, shiftCode, False, CurrentTime);
  XSync(d, False);
  const double sent = nowMs();
  struct timespec wait = {ms / 1000, (long)(ms % 1000) * 1000000L};
  nanosleep(&wait, NULL);
  kill(pid, SIGCONT);
  printf("resumed %.0f ms after the key\n", nowMs() - sent);
  XCloseDisplay(d);
  return 0;
}
