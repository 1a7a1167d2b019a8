// atspitext: an editor's text and caret read from outside through the accessibility bus, so
// that no test has to copy the editor's text through the clipboard it is testing.
//
//   atspitext text  [APP]   the whole text of APP's editable text object, as UTF-8, exactly
//   atspitext caret [APP]   "offset=N x=X y=Y w=W h=H": the caret offset and the screen
//                           rectangle of the character there (width 0 at a line's end)
//   atspitext sel   [APP]   "sel=START,END" of the first selection, "sel=none" without one
//   atspitext tree  [APP]   every object of APP: depth, role, name, states of interest
//
// APP is the application's accessible name (default mousepad). Exit status: 0 answered,
// 1 no such application or no editable text in it, 2 no accessibility bus or bad usage.
#include <atspi/atspi.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

AtspiAccessible* findApp(const char* name) {
  AtspiAccessible* desktop = atspi_get_desktop(0);
  if (!desktop) return nullptr;
  AtspiAccessible* found = nullptr;
  const gint n = atspi_accessible_get_child_count(desktop, nullptr);
  for (gint i = 0; i < n && !found; ++i) {
    AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, i, nullptr);
    if (!app) continue;
    gchar* appName = atspi_accessible_get_name(app, nullptr);
    if (appName && std::strcmp(appName, name) == 0) {
      found = app;
    } else {
      g_object_unref(app);
    }
    g_free(appName);
  }
  g_object_unref(desktop);
  return found;
}

bool hasState(AtspiAccessible* obj, AtspiStateType state) {
  AtspiStateSet* set = atspi_accessible_get_state_set(obj);
  if (!set) return false;
  const bool has = atspi_state_set_contains(set, state);
  g_object_unref(set);
  return has;
}

// Depth first, the first object that is editable and has a text: the editor's view. A window
// holds one (mousepad's find bar is not shown unless opened). Menus hold none and are most of
// the tree: skipped.
AtspiAccessible* findEditable(AtspiAccessible* obj, int depth) {
  if (depth > 40) return nullptr;
  const AtspiRole role = atspi_accessible_get_role(obj, nullptr);
  if (role == ATSPI_ROLE_MENU_BAR || role == ATSPI_ROLE_MENU || role == ATSPI_ROLE_TOOL_BAR) return nullptr;
  if (hasState(obj, ATSPI_STATE_EDITABLE)) {
    AtspiText* text = atspi_accessible_get_text_iface(obj);
    if (text) {
      g_object_unref(text);
      return static_cast<AtspiAccessible*>(g_object_ref(obj));
    }
  }
  const gint n = atspi_accessible_get_child_count(obj, nullptr);
  for (gint i = 0; i < n; ++i) {
    AtspiAccessible* child = atspi_accessible_get_child_at_index(obj, i, nullptr);
    if (!child) continue;
    AtspiAccessible* hit = findEditable(child, depth + 1);
    g_object_unref(child);
    if (hit) return hit;
  }
  return nullptr;
}

void dump(AtspiAccessible* obj, int depth) {
  if (depth > 40) return;
  gchar* role = atspi_accessible_get_role_name(obj, nullptr);
  gchar* name = atspi_accessible_get_name(obj, nullptr);
  std::string states;
  if (hasState(obj, ATSPI_STATE_FOCUSED)) states += " focused";
  if (hasState(obj, ATSPI_STATE_EDITABLE)) states += " editable";
  if (hasState(obj, ATSPI_STATE_SHOWING)) states += " showing";
  if (hasState(obj, ATSPI_STATE_SELECTED)) states += " selected";
  std::printf("%*s%s '%s'%s\n", depth * 2, "", role ? role : "?", name ? name : "", states.c_str());
  g_free(role);
  g_free(name);
  const gint n = atspi_accessible_get_child_count(obj, nullptr);
  for (gint i = 0; i < n; ++i) {
    AtspiAccessible* child = atspi_accessible_get_child_at_index(obj, i, nullptr);
    if (!child) continue;
    dump(child, depth + 1);
    g_object_unref(child);
  }
}

int usage() {
  std::fprintf(stderr, "usage: atspitext text|caret|sel|tree [APP]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string cmd = argv[1];
  const char* appName = argc > 2 ? argv[2] : "mousepad";
  if (cmd != "text" && cmd != "caret" && cmd != "sel" && cmd != "tree") return usage();
  if (atspi_init() > 1) {
    std::fprintf(stderr, "atspitext: no accessibility bus\n");
    return 2;
  }
  AtspiAccessible* app = findApp(appName);
  if (!app) {
    std::fprintf(stderr, "atspitext: no application '%s'\n", appName);
    return 1;
  }
  if (cmd == "tree") {
    dump(app, 0);
    g_object_unref(app);
    return 0;
  }
  AtspiAccessible* view = findEditable(app, 0);
  g_object_unref(app);
  if (!view) {
    std::fprintf(stderr, "atspitext: no editable text in '%s'\n", appName);
    return 1;
  }
  AtspiText* text = atspi_accessible_get_text_iface(view);
  int rc = 0;
  GError* err = nullptr;
  if (cmd == "text") {
    const gint count = atspi_text_get_character_count(text, &err);
    gchar* all = err ? nullptr : atspi_text_get_text(text, 0, count, &err);
    if (all) {
      std::fwrite(all, 1, std::strlen(all), stdout);
      g_free(all);
    } else {
      rc = 1;
    }
  } else if (cmd == "sel") {
    const gint n = atspi_text_get_n_selections(text, &err);
    AtspiRange* r = (err || n < 1) ? nullptr : atspi_text_get_selection(text, 0, &err);
    if (r) {
      std::printf("sel=%d,%d\n", r->start_offset, r->end_offset);
      g_free(r);
    } else if (!err) {
      std::printf("sel=none\n");
    }
  } else {
    const gint offset = atspi_text_get_caret_offset(text, &err);
    AtspiRect* r = err ? nullptr : atspi_text_get_character_extents(text, offset, ATSPI_COORD_TYPE_SCREEN, &err);
    if (r) {
      std::printf("offset=%d x=%d y=%d w=%d h=%d\n", offset, r->x, r->y, r->width, r->height);
      g_free(r);
    } else {
      rc = 1;
    }
  }
  if (err) {
    std::fprintf(stderr, "atspitext: %s\n", err->message);
    g_error_free(err);
    rc = 1;
  }
  g_object_unref(text);
  g_object_unref(view);
  return rc;
}
