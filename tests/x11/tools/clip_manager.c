/* A clipboard manager, as a desktop session runs one: owns CLIPBOARD_MANAGER, and on a SAVE_TARGETS
 * request of the CLIPBOARD's owner (about to end) converts every target the owner offers (INCR
 * received), takes CLIPBOARD over and serves what it saved, then answers the request. Prints:
 *   ready                              CLIPBOARD_MANAGER is owned
 *   saved N TARGET=BYTES ...           a hand-over done (then the SelectionNotify went out)
 *   refused REASON                     a hand-over that could not be done (answered with None)
 *   served TARGET                      a request for CLIPBOARD answered from what was saved
 *   cleared                            someone else took CLIPBOARD; the saved content is dropped
 *   clip_manager */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/select.h>

#define MAX_TARGETS 64

typedef struct {
  Atom target, type;
  int format;
  unsigned char* data;
  unsigned long bytes;
} Saved;

static Display* d;
static Window w;
static Atom aManager, aClipboard, aSave, aTargets, aIncr, aProp, aMultiple, aTimestamp, aDelete;
static Saved saved[MAX_TARGETS];
static int nSaved;

static void dropSaved(void) {
  for (int i = 0; i < nSaved; ++i) free(saved[i].data);
  nSaved = 0;
}

/* Waits for an event of this window that pred accepts; the others are put back. */
static int waitEvent(int type, Atom atom, XEvent* out) {
  for (int spins = 0; spins < 2000; ++spins) {
    if (XCheckTypedWindowEvent(d, w, type, out)) {
      if (type != PropertyNotify || (out->xproperty.atom == atom && out->xproperty.state == PropertyNewValue))
        return 1;
      continue;
    }
    struct timeval tv = {0, 5000};
    fd_set fds;
    FD_ZERO(&fds);
    FD_SET(ConnectionNumber(d), &fds);
    select(ConnectionNumber(d) + 1, &fds, NULL, NULL, &tv);
  }
  return 0; /* 10 s without it */
}

/* Converts CLIPBOARD to target into our property; the whole value (INCR gathered). */
static int convert(Atom target, Time time, Saved* out) {
  XEvent e;
  XDeleteProperty(d, w, aProp);
  XConvertSelection(d, aClipboard, target, aProp, w, time);
  if (!waitEvent(SelectionNotify, None, &e) || e.xselection.property == None) return 0;
  Atom type;
  int format;
  unsigned long n, after;
  unsigned char* v = NULL;
  if (XGetWindowProperty(d, w, aProp, 0, 0x7fffffff, True, AnyPropertyType, &type, &format, &n, &after, &v) != Success)
    return 0;
  out->target = target;
  if (type != aIncr) {
    out->type = type;
    out->format = format;
    out->bytes = n * (format == 32 ? sizeof(long) : (unsigned long)format / 8);
    out->data = malloc(out->bytes + 1);
    memcpy(out->data, v, out->bytes);
    XFree(v);
    return 1;
  }
  XFree(v);
  /* INCR: each chunk is a new value of the property, taken by deleting it; the empty one ends. */
  out->data = NULL;
  out->bytes = 0;
  for (;;) {
    if (!waitEvent(PropertyNotify, aProp, &e)) return 0;
    if (XGetWindowProperty(d, w, aProp, 0, 0x7fffffff, True, AnyPropertyType, &type, &format, &n, &after, &v) != Success)
      return 0;
    const unsigned long bytes = n * (format == 32 ? sizeof(long) : (unsigned long)format / 8);
    if (bytes == 0) {
      XFree(v);
      return 1;
    }
    out->type = type;
    out->format = format;
    out->data = realloc(out->data, out->bytes + bytes + 1);
    memcpy(out->data + out->bytes, v, bytes);
    out->bytes += bytes;
    XFree(v);
  }
}

static void answer(XSelectionRequestEvent* r, Atom property) {
  XSelectionEvent n;
  memset(&n, 0, sizeof n);
  n.type = SelectionNotify;
  n.requestor = r->requestor;
  n.selection = r->selection;
  n.target = r->target;
  n.property = property;
  n.time = r->time;
  XSendEvent(d, r->requestor, False, 0, (XEvent*)&n);
  XFlush(d);
}

static void saveTargets(XSelectionRequestEvent* r) {
  dropSaved();
  Saved list;
  memset(&list, 0, sizeof list);
  if (!convert(aTargets, r->time, &list) || list.format != 32) {
    printf("refused no TARGETS\n");
    answer(r, None);
    free(list.data);
    return;
  }
  const Atom* targets = (const Atom*)list.data;
  const unsigned long count = list.bytes / sizeof(long);
  char line[2048];
  size_t at = 0;
  line[0] = 0;
  for (unsigned long i = 0; i < count && nSaved < MAX_TARGETS; ++i) {
    const Atom t = targets[i];
    if (t == aTargets || t == aMultiple || t == aTimestamp || t == aSave || t == aDelete) continue;
    Saved s;
    memset(&s, 0, sizeof s);
    if (!convert(t, r->time, &s)) continue;
    saved[nSaved++] = s;
    char* name = XGetAtomName(d, t);
    at += (size_t)snprintf(line + at, sizeof line - at, " %s=%lu", name, s.bytes);
    XFree(name);
    if (at >= sizeof line) at = sizeof line - 1;
  }
  free(list.data);
  XSetSelectionOwner(d, aClipboard, w, r->time);
  if (XGetSelectionOwner(d, aClipboard) != w) {
    printf("refused CLIPBOARD not taken\n");
    dropSaved();
    answer(r, None);
    return;
  }
  printf("saved %d%s\n", nSaved, line);
  fflush(stdout);
  answer(r, r->property);
}

static void serve(XSelectionRequestEvent* r) {
  Atom property = r->property != None ? r->property : r->target;
  if (r->target == aTargets) {
    Atom list[MAX_TARGETS + 1];
    int n = 0;
    list[n++] = aTargets;
    for (int i = 0; i < nSaved; ++i) list[n++] = saved[i].target;
    XChangeProperty(d, r->requestor, property, XA_ATOM, 32, PropModeReplace, (unsigned char*)list, n);
    answer(r, property);
    return;
  }
  for (int i = 0; i < nSaved; ++i) {
    if (saved[i].target != r->target) continue;
    const int units = (int)(saved[i].bytes / (saved[i].format == 32 ? sizeof(long) : (unsigned)saved[i].format / 8));
    XChangeProperty(d, r->requestor, property, saved[i].type, saved[i].format, PropModeReplace, saved[i].data, units);
    answer(r, property);
    char* name = XGetAtomName(d, r->target);
    printf("served %s\n", name);
    fflush(stdout);
    XFree(name);
    return;
  }
  answer(r, None);
}

int main(void) {
  d = XOpenDisplay(NULL);
  if (!d) {
    fprintf(stderr, "clip_manager: no display\n");
    return 2;
  }
  aManager = XInternAtom(d, "CLIPBOARD_MANAGER", False);
  aClipboard = XInternAtom(d, "CLIPBOARD", False);
  aSave = XInternAtom(d, "SAVE_TARGETS", False);
  aTargets = XInternAtom(d, "TARGETS", False);
  aIncr = XInternAtom(d, "INCR", False);
  aProp = XInternAtom(d, "TLW_MANAGER_DATA", False);
  aMultiple = XInternAtom(d, "MULTIPLE", False);
  aTimestamp = XInternAtom(d, "TIMESTAMP", False);
  aDelete = XInternAtom(d, "DELETE", False);
  w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  XSelectInput(d, w, PropertyChangeMask);
  XSetSelectionOwner(d, aManager, w, CurrentTime);
  if (XGetSelectionOwner(d, aManager) != w) {
    fprintf(stderr, "clip_manager: another manager runs\n");
    return 1;
  }
  printf("ready\n");
  fflush(stdout);
  for (;;) {
    XEvent e;
    XNextEvent(d, &e);
    if (e.type == SelectionRequest) {
      XSelectionRequestEvent* r = &e.xselectionrequest;
      if (r->selection == aManager && r->target == aSave)
        saveTargets(r);
      else if (r->selection == aClipboard)
        serve(r);
      else
        answer(r, None);
      fflush(stdout);
    } else if (e.type == SelectionClear && e.xselectionclear.selection == aClipboard) {
      dropSaved();
      printf("cleared\n");
      fflush(stdout);
    }
  }
}
