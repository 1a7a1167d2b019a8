// passwordentry: stands for an application with a password field (a GTK 3 entry that hides what
// is typed) above a plain one. Prints "READY" once its window is shown.
#include <gtk/gtk.h>

#include <cstdio>

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "passwordentry");
  gtk_window_move(GTK_WINDOW(window), 300, 200);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
  GtkWidget* secret = gtk_entry_new();
  gtk_entry_set_visibility(GTK_ENTRY(secret), FALSE);
  GtkWidget* plain = gtk_entry_new();
  gtk_box_pack_start(GTK_BOX(box), secret, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), plain, FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(window), box);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  gtk_widget_grab_focus(secret);
  std::printf("READY\n");
  std::fflush(stdout);
  gtk_main();
  return 0;
}
