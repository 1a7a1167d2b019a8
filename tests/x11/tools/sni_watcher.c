/* sni_watcher: a StatusNotifierWatcher of our own for the tests, standing for a desktop's panel.
 *
 * It owns org.kde.StatusNotifierWatcher on the session bus (DBUS_SESSION_BUS_ADDRESS), takes item
 * registrations, and on request reads an item's properties and its menu (com.canonical.dbusmenu)
 * and clicks it, as a panel would. With --notifications it also owns
 * org.freedesktop.Notifications and prints every notification it is sent.
 *
 * Protocol: commands one per line on stdin, results one per line on stdout (flushed at once).
 *   printed unasked:
 *     ready                               the names are owned; commands are taken from now on
 *     registered SERVICE PATH MS          an item registered, MS ms after "ready"
 *     unregistered SERVICE                its bus name went away
 *     signal NAME                         a signal of the item (NewToolTip, NewIcon, ...)
 *     layout-updated REVISION             the item's menu changed
 *     notify ID SUMMARY|BODY              a notification (--notifications)
 *   commands (on the item registered last) and their answers:
 *     items                 -> items SERVICE...            (RegisteredStatusNotifierItems)
 *     props                 -> prop NAME VALUE ... then props-end   (VALUE in GVariant text form)
 *     layout                -> about-to-show TRUE|FALSE, then one line per row:
 *                              row ID PARENT type=standard|separator enabled=0|1 toggle=none|checkmark|radio
 *                                  state=0|1 submenu=0|1 label=TEXT
 *                              then layout-end REVISION
 *                              (AboutToShow(0) then GetLayout(0, -1, []), as a panel opening the menu)
 *     click ID              -> clicked ID                  (Event ID "clicked")
 *     click-label TEXT      -> clicked ID                  (the row of the last layout with that label)
 *     close                 -> closed                      (Event 0 "closed")
 *     activate X Y          -> called Activate
 *     context-menu X Y      -> called ContextMenu
 *     quit                  -> bye, and the program ends
 *   a failed command answers "error COMMAND: MESSAGE".
 */
#include <gio/gio.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Plays the panel's side of the tray protocol so that a test can drive a tray item through text
   lines. One GLib main loop carries everything: D-Bus calls and signals reach on_method, on_get
   and the two signal handlers, while stdin lines go through on_stdin to run_command. Registration
   stores the service and path that later commands use through call, which blocks until the item
   replies. A layout command also fills the label table that click-label searches. Stdin is read
   only once the wanted bus names are owned, so a test must wait for "ready" before it expects
   answers. */
static GDBusConnection *bus;
static GMainLoop *loop;
static gint64 ready_us;
/* Service and path of the item registered last; both are owned copies, replaced together by
   register_item. NULL until the first registration, which call takes as "no item". */
static char *item_service;
static char *item_path;
/* Owns its strings: removing an entry frees it. */
static GPtrArray *items;       /* registered services */
/* The index is the menu row's id, so ids that no printed row used hold NULL. Owns its strings. */
static GPtrArray *row_labels;  /* of the last layout, by row id */
/* Subscription id for the current item's signals; 0 means that nothing has been subscribed yet. */
static guint item_signals;

/* The order of the two interfaces matters: main registers them by index, 0 for the watcher and 1
   for the notifications. GDBus checks incoming calls against these signatures before on_method
   runs, so the format strings there must change together with the argument lists here. */
static const char watcher_xml[] =
    "<node><interface name='org.kde.StatusNotifierWatcher'>"
    " <method name='RegisterStatusNotifierItem'><arg type='s' direction='in'/></method>"
    " <method name='RegisterStatusNotifierHost'><arg type='s' direction='in'/></method>"
    " <property name='RegisteredStatusNotifierItems' type='as' access='read'/>"
    " <property name='IsStatusNotifierHostRegistered' type='b' access='read'/>"
    " <property name='ProtocolVersion' type='i' access='read'/>"
    " <signal name='StatusNotifierItemRegistered'><arg type='s'/></signal>"
    " <signal name='StatusNotifierItemUnregistered'><arg type='s'/></signal>"
    " <signal name='StatusNotifierHostRegistered'/>"
    "</interface>"
    "<interface name='org.freedesktop.Notifications'>"
    " <method name='Notify'>"
    "  <arg type='s' direction='in'/><arg type='u' direction='in'/><arg type='s' direction='in'/>"
    "  <arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='as' direction='in'/>"
    "  <arg type='a{sv}' direction='in'/><arg type='i' direction='in'/><arg type='u' direction='out'/>"
    " </method>"
    " <method name='GetCapabilities'><arg type='as' direction='out'/></method>"
    " <method name='GetServerInformation'>"
    "  <arg type='s' direction='out'/><arg type='s' direction='out'/><arg type='s' direction='out'/>"
    "  <arg type='s' direction='out'/>"
    " </method>"
    " <method name='CloseNotification'><arg type='u' direction='in'/></method>"
    "</interface></node>";

static void say(const char *format, ...) G_GNUC_PRINTF(1, 2);
/* Each call ends its line and flushes, because stdout to a pipe is block-buffered and a test
   waiting for the answer would otherwise hang. */
static void say(const char *format, ...) {
  va_list args;
  va_start(args, format);
  vprintf(format, args);
  va_end(args);
  putchar('\n');
  fflush(stdout);
}

/* The subscription filters by sender alone, so whatever signal the service emits arrives here;
   signals of interfaces other than the menu's and the item's are dropped without a line. */
static void on_item_signal(GDBusConnection *c, const char *sender, const char *path, const char *interface,
                           const char *name, GVariant *parameters, gpointer data) {
  (void)c, (void)sender, (void)path, (void)data;
  if (strcmp(interface, "com.canonical.dbusmenu") == 0 && strcmp(name, "LayoutUpdated") == 0) {
    guint32 revision = 0;
    gint32 parent = 0;
    /* The format has to cover the whole tuple, so parent is read although only the revision is
       printed. */
    g_variant_get(parameters, "(ui)", &revision, &parent);
    say("layout-updated %u", revision);
  } else if (strcmp(interface, "org.kde.StatusNotifierItem") == 0) {
    say("signal %s", name);
  }
}

/* Makes the caller the current item and announces it on the bus. For example, "/org/example/Item"
   from sender ":1.42" gives service ":1.42" with that path, while "org.example.Item" gives that
   service with "/StatusNotifierItem". Both strings may point into the message being handled, so
   they are copied before being kept. */
static void register_item(const char *sender, const char *arg) {
  /* Both forms: a bus name (the path is the usual one), or an object path of the sender. */
  const char *service = arg[0] == '/' ? sender : arg;
  const char *path = arg[0] == '/' ? arg : "/StatusNotifierItem";
  g_free(item_service);
  g_free(item_path);
  item_service = g_strdup(service);
  item_path = g_strdup(path);
  g_ptr_array_add(items, g_strdup(service));
  /* Only the newest item's signals are printed: the previous subscription goes before its id is
     overwritten, as the id is the only handle to it. Older items stay in the list and can still be
     reported as unregistered. */
  if (item_signals != 0) g_dbus_connection_signal_unsubscribe(bus, item_signals);
  item_signals = g_dbus_connection_signal_subscribe(bus, service, NULL, NULL, NULL, NULL, G_DBUS_SIGNAL_FLAGS_NONE,
                                                    on_item_signal, NULL, NULL);
  /* Its end comes as NameOwnerChanged (on_name_owner_changed). */
  g_dbus_connection_emit_signal(bus, NULL, "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
                                "StatusNotifierItemRegistered", g_variant_new("(s)", service), NULL);
  /* The monotonic clock counts microseconds, so the division gives whole milliseconds, rounded
     down: 2500 us after "ready" prints 2. */
  say("registered %s %s %" G_GINT64_FORMAT, service, path, (g_get_monotonic_time() - ready_us) / 1000);
}

/* Hears about every name on the bus and picks out the registered ones. The bus sends this signal
   for unique names such as ":1.42" as well as for well-known ones, so both forms of registration
   are covered. */
static void on_name_owner_changed(GDBusConnection *c, const char *sender, const char *path, const char *interface,
                                  const char *name, GVariant *parameters, gpointer data) {
  (void)c, (void)sender, (void)path, (void)interface, (void)name, (void)data;
  const char *who = NULL, *old_owner = NULL, *new_owner = NULL;
  g_variant_get(parameters, "(&s&s&s)", &who, &old_owner, &new_owner);
  /* An empty new owner means that the name has gone. A name that appears or passes to another
     connection is ignored. */
  if (new_owner[0] != '\0') return;
  for (guint i = 0; i < items->len; ++i)
    if (strcmp(g_ptr_array_index(items, i), who) == 0) {
      /* The name in who belongs to the signal's parameters and not to the list, so it stays valid
         after the entry is freed below. */
      g_dbus_connection_emit_signal(bus, NULL, "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
                                    "StatusNotifierItemUnregistered", g_variant_new("(s)", who), NULL);
      say("unregistered %s", who);
      g_ptr_array_remove_index(items, i);
      return;
    }
}

/* Raised before use, so the first notification gets 1 and 0 is never the first id handed out. */
static guint32 notification_id;

/* Serves both interfaces and can go by the method name alone, as no name occurs in both. Each
   branch must answer the invocation exactly once, with a tuple that matches the out arguments in
   the XML. */
static void on_method(GDBusConnection *c, const char *sender, const char *path, const char *interface,
                      const char *method, GVariant *parameters, GDBusMethodInvocation *invocation, gpointer data) {
  (void)c, (void)path, (void)interface, (void)data;
  if (strcmp(method, "RegisterStatusNotifierItem") == 0) {
    const char *arg = NULL;
    g_variant_get(parameters, "(&s)", &arg);
    register_item(sender, arg);
    g_dbus_method_invocation_return_value(invocation, NULL);
  } else if (strcmp(method, "RegisterStatusNotifierHost") == 0) {
    g_dbus_method_invocation_return_value(invocation, NULL);
  } else if (strcmp(method, "Notify") == 0) {
    const char *summary = NULL, *body = NULL;
    /* NULL skips a field without allocating anything; the & forms borrow from parameters, so
       summary and body need no free. */
    g_variant_get(parameters, "(&su&s&s&sasa{sv}i)", NULL, NULL, NULL, &summary, &body, NULL, NULL, NULL);
    say("notify %u %s|%s", ++notification_id, summary, body);
    /* The replaced id in the request is not looked at: each notification gets a new number, even
       one meant to update an earlier one. */
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", notification_id));
  } else if (strcmp(method, "GetCapabilities") == 0) {
    const char *caps[] = {"body", NULL};
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", caps));
  } else if (strcmp(method, "GetServerInformation") == 0) {
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(ssss)", "sni_watcher", "tests", "1", "1.2"));
  } else {
    /* Reached for CloseNotification, which has no out arguments, so an empty reply fits. */
    g_dbus_method_invocation_return_value(invocation, NULL);
  }
}

static GVariant *on_get(GDBusConnection *c, const char *sender, const char *path, const char *interface,
                        const char *property, GError **error, gpointer data) {
  (void)c, (void)sender, (void)path, (void)interface, (void)error, (void)data;
  if (strcmp(property, "RegisteredStatusNotifierItems") == 0) {
    GVariantBuilder b;
    g_variant_builder_init(&b, G_VARIANT_TYPE("as"));
    /* Lists bare service names without their object paths, in order of registration. */
    for (guint i = 0; i < items->len; ++i) g_variant_builder_add(&b, "s", g_ptr_array_index(items, i));
    return g_variant_builder_end(&b);
  }
  /* TRUE from the start, with no host needing to register, since this program itself acts as the
     panel. */
  if (strcmp(property, "IsStatusNotifierHostRegistered") == 0) return g_variant_new_boolean(TRUE);
  if (strcmp(property, "ProtocolVersion") == 0) return g_variant_new_int32(0);
  return NULL;
}

/* No setter is needed: the properties in the XML are all read-only. */
static const GDBusInterfaceVTable vtable = {on_method, on_get, NULL, {0}};

/* Sends one call to the current item and waits up to 5 seconds. Returns a reply that the caller
   must unref, or NULL once the error line has been printed, so callers just return on NULL.
   Signals that arrive during the wait are handled later by the main loop, so their lines do not
   land inside a command's answer. */
static GVariant *call(const char *interface, const char *method, GVariant *args, const char *reply_type,
                      const char *command) {
  if (item_service == NULL) {
    /* New variants are floating, and the call below would have consumed args; sinking and then
       dropping the reference frees them on this path too. */
    if (args != NULL) g_variant_unref(g_variant_ref_sink(args));
    say("error %s: no item", command);
    return NULL;
  }
  GError *error = NULL;
  /* The interface decides the path: menu calls go to the fixed "/MenuBar", everything else to the
     path the item registered with. */
  const char *path = strcmp(interface, "com.canonical.dbusmenu") == 0 ? "/MenuBar" : item_path;
  /* With a reply type given, a reply of another shape becomes an error here, so callers can unpack
     it without checking. A NULL type accepts whatever comes back. */
  GVariant *reply = g_dbus_connection_call_sync(bus, item_service, path, interface, method, args,
                                                reply_type != NULL ? G_VARIANT_TYPE(reply_type) : NULL,
                                                G_DBUS_CALL_FLAGS_NONE, 5000, NULL, &error);
  if (reply == NULL) {
    say("error %s: %s", command, error->message);
    g_error_free(error);
  }
  return reply;
}

/* Prints a menu node and then its children, depth first, so a parent's line precedes those of its
   rows. The root comes in with parent -1 and is not printed itself; its children show its id as
   their parent. */
static void print_rows(GVariant *layout, int parent) {
  gint32 id = 0;
  GVariant *props = NULL, *children = NULL;
  g_variant_get(layout, "(i@a{sv}@av)", &id, &props, &children);
  if (parent >= 0) {
    /* These values stand when the item leaves a property out or sends it with another type, since
       g_variant_lookup then leaves the variable alone. A separator with only its type set prints
       enabled=1 toggle=none state=0 submenu=0 and an empty label. */
    const char *type = "standard", *label = "", *toggle = "none", *display = "";
    gboolean enabled = TRUE;
    gint32 state = 0;
    g_variant_lookup(props, "type", "&s", &type);
    g_variant_lookup(props, "label", "&s", &label);
    g_variant_lookup(props, "enabled", "b", &enabled);
    g_variant_lookup(props, "toggle-type", "&s", &toggle);
    g_variant_lookup(props, "toggle-state", "i", &state);
    g_variant_lookup(props, "children-display", "&s", &display);
    say("row %d %d type=%s enabled=%d toggle=%s state=%d submenu=%d label=%s", id, parent, type, enabled ? 1 : 0,
        toggle, state, strcmp(display, "submenu") == 0 ? 1 : 0, label);
    while ((gint32)row_labels->len <= id) g_ptr_array_add(row_labels, NULL);
    /* Frees the earlier label if the id has been seen in this layout; for a fresh slot this is
       g_free(NULL), which does nothing. */
    g_free(g_ptr_array_index(row_labels, id));
    g_ptr_array_index(row_labels, id) = g_strdup(label);
  }
  GVariantIter it;
  GVariant *child = NULL;
  g_variant_iter_init(&it, children);
  while (g_variant_iter_next(&it, "v", &child)) {
    /* Each child is wrapped in a variant; the "v" format unwraps it, giving a new reference that
       must be dropped after the recursion. */
    print_rows(child, id);
    g_variant_unref(child);
  }
  /* Must come after the printing and copying above, since the looked-up strings point into props. */
  g_variant_unref(props);
  g_variant_unref(children);
}

static void menu_event(int id, const char *event, const char *command) {
  GVariant *r = call("com.canonical.dbusmenu", "Event",
                     g_variant_new("(isvu)", id, event, g_variant_new_int32(0), (guint32)(g_get_real_time() / 1000)),
                     NULL, command);
  if (r == NULL) return;
  g_variant_unref(r);
  if (strcmp(event, "clicked") == 0)
    say("clicked %d", id);
  else
    say("closed");
}

/* Runs one command and prints its answer; line is trimmed in place. Words without arguments must
   match exactly, and a blank line gets no answer. */
static void run_command(char *line) {
  g_strstrip(line);
  if (line[0] == '\0') return;
  int x = 0, y = 0, id = 0;
  if (strcmp(line, "quit") == 0) {
    say("bye");
    g_main_loop_quit(loop);
  } else if (strcmp(line, "items") == 0) {
    GString *s = g_string_new("items");
    for (guint i = 0; i < items->len; ++i) g_string_append_printf(s, " %s", (char *)g_ptr_array_index(items, i));
    say("%s", s->str);
    g_string_free(s, TRUE);
  } else if (strcmp(line, "props") == 0) {
    GVariant *r = call("org.freedesktop.DBus.Properties", "GetAll", g_variant_new("(s)", "org.kde.StatusNotifierItem"),
                       "(a{sv})", "props");
    /* The error line is the whole answer in this case; no props-end follows. */
    if (r == NULL) return;
    GVariantIter *it = NULL;
    const char *name = NULL;
    GVariant *value = NULL;
    g_variant_get(r, "(a{sv})", &it);
    /* The name is borrowed, but value is a new reference on each round and is dropped at the end
       of the loop body. */
    while (g_variant_iter_next(it, "{&sv}", &name, &value)) {
      /* Pixmaps are long: their sizes say enough. */
      gchar *text = NULL;
      if (g_variant_is_of_type(value, G_VARIANT_TYPE("a(iiay)"))) {
        GString *s = g_string_new("[");
        GVariantIter pix;
        gint32 w = 0, h = 0;
        GVariant *bytes = NULL;
        g_variant_iter_init(&pix, value);
        while (g_variant_iter_next(&pix, "(ii@ay)", &w, &h, &bytes)) {
          /* Gives width, height and byte count, with a space before all but the first: icons of
             16x16 and 32x32 at four bytes a pixel print as [16x16:1024 32x32:4096]. */
          g_string_append_printf(s, "%s%dx%d:%zu", s->len > 1 ? " " : "", w, h, g_variant_n_children(bytes));
          g_variant_unref(bytes);
        }
        g_string_append(s, "]");
        text = g_string_free(s, FALSE);
      } else if (g_variant_is_of_type(value, G_VARIANT_TYPE("(sa(iiay)ss)"))) {
        const char *icon = NULL, *title = NULL, *body = NULL;
        g_variant_get(value, "(&s@a(iiay)&s&s)", &icon, NULL, &title, &body);
        /* A tooltip is cut down to its title and body; its icon name and pixmaps are left out. */
        text = g_strdup_printf("%s|%s", title, body);
      } else {
        /* Printed without type annotations, so a string keeps its quotes: 'Active'. */
        text = g_variant_print(value, FALSE);
      }
      say("prop %s %s", name, text);
      g_free(text);
      g_variant_unref(value);
    }
    /* This iterator was allocated by g_variant_get and needs freeing, unlike pix, which lives on
       the stack. */
    g_variant_iter_free(it);
    g_variant_unref(r);
    say("props-end");
  } else if (strcmp(line, "layout") == 0) {
    /* Comes first because an item may build or refresh its menu only when told that it is about to
       be shown. */
    GVariant *r = call("com.canonical.dbusmenu", "AboutToShow", g_variant_new("(i)", 0), "(b)", "layout");
    if (r == NULL) return;
    gboolean update = FALSE;
    g_variant_get(r, "(b)", &update);
    g_variant_unref(r);
    say("about-to-show %s", update ? "TRUE" : "FALSE");
    /* Parent 0 and depth -1 ask for the whole tree, and the empty name list for all properties.
       The array is built explicitly because "@as" takes a ready-made variant. */
    r = call("com.canonical.dbusmenu", "GetLayout", g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(NULL, 0)),
             "(u(ia{sv}av))", "layout");
    if (r == NULL) return;
    guint32 revision = 0;
    GVariant *layout = NULL;
    g_variant_get(r, "(u@(ia{sv}av))", &revision, &layout);
    /* Frees the old labels only once the new layout has arrived, so a failed request leaves the
       previous table usable, while rows that have since vanished can't be clicked by label. */
    g_ptr_array_set_size(row_labels, 0);
    print_rows(layout, -1);
    say("layout-end %u", revision);
    g_variant_unref(layout);
    g_variant_unref(r);
  } else if (sscanf(line, "click %d", &id) == 1 && strncmp(line, "click-label", 11) != 0) {
    menu_event(id, "clicked", "click");
  } else if (strncmp(line, "click-label ", 12) == 0) {
    /* Skips the 12 characters of the command and its space; the rest is the label, which may
       contain spaces itself. */
    const char *label = line + 12;
    /* Goes by rising id and not by position in the menu: if ids 4 and 9 share a label, 4 is
       clicked. NULL entries are ids without a printed row, such as an unprinted root. */
    for (guint i = 0; i < row_labels->len; ++i) {
      const char *l = g_ptr_array_index(row_labels, i);
      if (l != NULL && strcmp(l, label) == 0) {
        menu_event((int)i, "clicked", "click-label");
        return;
      }
    }
    say("error click-label: no row \"%s\" in the last layout", label);
  } else if (strcmp(line, "close") == 0) {
    menu_event(0, "closed", "close");
  } else if (sscanf(line, "activate %d %d", &x, &y) == 2) {
    GVariant *r = call("org.kde.StatusNotifierItem", "Activate", g_variant_new("(ii)", x, y), NULL, "activate");
    if (r != NULL) say("called Activate"), g_variant_unref(r);
  } else if (sscanf(line, "context-menu %d %d", &x, &y) == 2) {
    GVariant *r = call("org.kde.StatusNotifierItem", "ContextMenu", g_variant_new("(ii)", x, y), NULL, "context-menu");
    if (r != NULL) say("called ContextMenu"), g_variant_unref(r);
  } else {
    say("error %s: unknown command", line);
  }
}

/* Reads one line per wake-up and stays installed until the input ends. End of input stops the
   program as quit does, but without "bye". */
static gboolean on_stdin(GIOChannel *channel, GIOCondition condition, gpointer data) {
  (void)condition, (void)data;
  gchar *line = NULL;
  GIOStatus status = g_io_channel_read_line(channel, &line, NULL, NULL, NULL);
  if (status == G_IO_STATUS_EOF || status == G_IO_STATUS_ERROR) {
    g_main_loop_quit(loop);
    return G_SOURCE_REMOVE;
  }
  if (line != NULL) run_command(line);
  g_free(line);
  return G_SOURCE_CONTINUE;
}

static int names_wanted, names_owned;

/* Called once per name acquired. With --notifications the first call counts 1 of 2 and returns;
   the second starts the clock and the reading of stdin. Commands written earlier wait in the pipe
   until then. */
static void on_acquired(GDBusConnection *c, const char *name, gpointer data) {
  (void)c, (void)name, (void)data;
  if (++names_owned < names_wanted) return;
  ready_us = g_get_monotonic_time();
  GIOChannel *in = g_io_channel_unix_new(0);
  g_io_add_watch(in, G_IO_IN | G_IO_HUP | G_IO_ERR, on_stdin, NULL);
  say("ready");
}

/* Not getting a name ends the program at once, since the tests would otherwise talk to whichever
   process holds it. */
static void on_lost(GDBusConnection *c, const char *name, gpointer data) {
  (void)c, (void)data;
  say("error start: the name %s is taken", name);
  exit(1);
}

int main(int argc, char **argv) {
  const gboolean notifications = argc > 1 && strcmp(argv[1], "--notifications") == 0;
  GError *error = NULL;
  bus = g_bus_get_sync(G_BUS_TYPE_SESSION, NULL, &error);
  if (bus == NULL) {
    say("error start: %s", error->message);
    return 1;
  }
  items = g_ptr_array_new_with_free_func(g_free);
  row_labels = g_ptr_array_new_with_free_func(g_free);
  GDBusNodeInfo *info = g_dbus_node_info_new_for_xml(watcher_xml, NULL);
  /* The objects are registered before the names are requested, so a client that reacts to the name
     appearing finds them already there. */
  g_dbus_connection_register_object(bus, "/StatusNotifierWatcher", info->interfaces[0], &vtable, NULL, NULL, NULL);
  if (notifications)
    g_dbus_connection_register_object(bus, "/org/freedesktop/Notifications", info->interfaces[1], &vtable, NULL, NULL,
                                      NULL);
  /* Subscribed before any item can register, so that an item's exit is not missed. */
  g_dbus_connection_signal_subscribe(bus, "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged",
                                     "/org/freedesktop/DBus", NULL, G_DBUS_SIGNAL_FLAGS_NONE, on_name_owner_changed,
                                     NULL, NULL);
  /* Must be set before the loop runs, because on_acquired compares its count with it. */
  names_wanted = notifications ? 2 : 1;
  /* Without queueing, a name that is already taken leads to on_lost instead of a silent wait for
     its owner to leave. */
  g_bus_own_name_on_connection(bus, "org.kde.StatusNotifierWatcher", G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE, on_acquired,
                               on_lost, NULL, NULL);
  if (notifications)
    g_bus_own_name_on_connection(bus, "org.freedesktop.Notifications", G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
                                 on_acquired, on_lost, NULL, NULL);
  /* Created after the names are requested, which works because the callbacks that use it run only
     from within g_main_loop_run. */
  loop = g_main_loop_new(NULL, FALSE);
  g_main_loop_run(loop);
  /* Outgoing messages are queued for a worker thread; flushing gets the last replies and signals
     out before the process ends. */
  g_dbus_connection_flush_sync(bus, NULL, NULL);
  return 0;
}
