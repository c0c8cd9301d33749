#pragma once
// The sysop's console library (ncursesw), reached the first time a console
// starts: a call without a console never reads its pages, nor those of the
// terminfo library it brings (linked into the static door, or opened at run
// time where the door is built against the shared library).  The console's
// calls keep their usual names: after this header each one goes through the
// table of entry points, which `curses::load` fills once.  Include it in
// place of <curses.h>, and only in the console's own source.

#include <curses.h>

#include <string>

// Every function the console calls, resolved by name.
#define VORDA_CURSES_FUNCTIONS(X)                                                                    \
  X(newterm) X(set_term) X(delscreen) X(endwin) X(raw) X(noecho) X(nonl) X(intrflush) X(keypad)       \
  X(typeahead) X(scrollok) X(leaveok) X(clearok) X(has_colors) X(start_color) X(init_pair) X(tigetstr) \
  X(setcchar) X(wmove) X(wadd_wch) X(wrefresh) X(resizeterm) X(beep) X(def_prog_mode) X(reset_prog_mode) \
  X(werase) X(waddnstr)

namespace vorda::curses {

struct Library {
#define VORDA_CURSES_ENTRY(name) decltype(&::name) name = nullptr;
  VORDA_CURSES_FUNCTIONS(VORDA_CURSES_ENTRY)
#undef VORDA_CURSES_ENTRY
  // The library's variables.
  WINDOW** stdscrVar = nullptr;
  WINDOW** curscrVar = nullptr;
  int* colorsVar = nullptr;
  int* colorPairsVar = nullptr;
  int* linesVar = nullptr;
  int* colsVar = nullptr;
};

// Opens the library the first time; false, with the reason in `error`,
// when it or one of its entry points cannot be had.
bool load(std::string& error);
// The table, once load has succeeded.
const Library& loaded();

}  // namespace vorda::curses

#ifndef VORDA_CURSES_TABLE_ONLY
#undef mvwadd_wch
#define mvwadd_wch(win, y, x, c) (wmove(win, y, x) == ERR ? ERR : wadd_wch(win, c))
#define VORDA_CURSES_CALL(name) ::vorda::curses::loaded().name
#define newterm(...) VORDA_CURSES_CALL(newterm)(__VA_ARGS__)
#define set_term(...) VORDA_CURSES_CALL(set_term)(__VA_ARGS__)
#define delscreen(...) VORDA_CURSES_CALL(delscreen)(__VA_ARGS__)
#define endwin(...) VORDA_CURSES_CALL(endwin)(__VA_ARGS__)
#define raw(...) VORDA_CURSES_CALL(raw)(__VA_ARGS__)
#define noecho(...) VORDA_CURSES_CALL(noecho)(__VA_ARGS__)
#define nonl(...) VORDA_CURSES_CALL(nonl)(__VA_ARGS__)
#define intrflush(...) VORDA_CURSES_CALL(intrflush)(__VA_ARGS__)
#define keypad(...) VORDA_CURSES_CALL(keypad)(__VA_ARGS__)
#define typeahead(...) VORDA_CURSES_CALL(typeahead)(__VA_ARGS__)
#define scrollok(...) VORDA_CURSES_CALL(scrollok)(__VA_ARGS__)
#define leaveok(...) VORDA_CURSES_CALL(leaveok)(__VA_ARGS__)
#define clearok(...) VORDA_CURSES_CALL(clearok)(__VA_ARGS__)
#define has_colors(...) VORDA_CURSES_CALL(has_colors)(__VA_ARGS__)
#define start_color(...) VORDA_CURSES_CALL(start_color)(__VA_ARGS__)
#define init_pair(...) VORDA_CURSES_CALL(init_pair)(__VA_ARGS__)
#define tigetstr(...) VORDA_CURSES_CALL(tigetstr)(__VA_ARGS__)
#define setcchar(...) VORDA_CURSES_CALL(setcchar)(__VA_ARGS__)
#define wmove(...) VORDA_CURSES_CALL(wmove)(__VA_ARGS__)
#define wadd_wch(...) VORDA_CURSES_CALL(wadd_wch)(__VA_ARGS__)
#define wrefresh(...) VORDA_CURSES_CALL(wrefresh)(__VA_ARGS__)
#define resizeterm(...) VORDA_CURSES_CALL(resizeterm)(__VA_ARGS__)
#define beep(...) VORDA_CURSES_CALL(beep)(__VA_ARGS__)
#define def_prog_mode(...) VORDA_CURSES_CALL(def_prog_mode)(__VA_ARGS__)
#define reset_prog_mode(...) VORDA_CURSES_CALL(reset_prog_mode)(__VA_ARGS__)
#define werase(...) VORDA_CURSES_CALL(werase)(__VA_ARGS__)
#define waddnstr(...) VORDA_CURSES_CALL(waddnstr)(__VA_ARGS__)
#undef stdscr
#undef curscr
#undef COLORS
#undef COLOR_PAIRS
#undef LINES
#undef COLS
#define stdscr (*::vorda::curses::loaded().stdscrVar)
#define curscr (*::vorda::curses::loaded().curscrVar)
#define COLORS (*::vorda::curses::loaded().colorsVar)
#define COLOR_PAIRS (*::vorda::curses::loaded().colorPairsVar)
#define LINES (*::vorda::curses::loaded().linesVar)
#define COLS (*::vorda::curses::loaded().colsVar)
#endif  // VORDA_CURSES_TABLE_ONLY
