/* Another client's keyboard grab, as an open menu holds one: an override-redirect window takes
 * the whole keyboard, says "grabbed", and lets it go at a line on stdin (or its end), saying
 * "released".   kbgrab */
#include <X11/Xlib.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

int main(void) {
  Display* d = XOpenDisplay(NULL);
  if (!d) {
    fprintf(stderr, "kbgrab: no display\n");
    return 2;
  }
  XSetWindowAttributes a;
  memset(&a, 0, sizeof a);
  a.override_redirect = True;
  Window w = XCreateWindow(d, DefaultRootWindow(d), 5, 5, 10, 10, 0, CopyFromParent, InputOutput, CopyFromParent,
                           CWOverrideRedirect, &a);
  XMapRaised(d, w);
  XSync(d, False);
  int tries = 0;
  while (XGrabKeyboard(d, w, False, GrabModeAsync, GrabModeAsync, CurrentTime) != GrabSuccess) {
    if (++tries > 200) {
      fprintf(stderr, "kbgrab: the keyboard could not be grabbed\n");
      return 1;
    }
    struct timespec t = {0, 10 * 1000 * 1000};
    nanosleep(&t, NULL);
  }
  XSync(d, False);
  printf("grabbed\n");
  fflush(stdout);
  char line[64];
  (void)fgets(line, sizeof line, stdin);
  XUngrabKeyboard(d, CurrentTime);
  XSync(d, False);
  printf("released\n");
  fflush(stdout);
  XCloseDisplay(d);
  return 0;
}
