/* The least a full-screen ncurses program holds while it waits for a key:
   the screen set up, a line drawn, one getch(). The idle-memory benchmark
   runs it beside the full-screen tonarc. */

#include <curses.h>
#include <locale.h>

int main(void) {
  setlocale(LC_ALL, "");
  initscr();
  cbreak();
  noecho();
  keypad(stdscr, TRUE);
  mvaddstr(0, 0, "idle");
  refresh();
  getch();
  endwin();
  return 0;
}
