// The sysop's console library's entry points, found once: in a door that
// has the library linked in, they are its own functions; otherwise the
// library is opened by its Debian soname.  Kept apart from the console so
// that the console's code reads as plain curses.

#ifndef VORDA_CURSES_LINKED
#include <dlfcn.h>
#endif

#include <string>

#include <curses.h>

// The table's declaration without the call macros.
#define VORDA_CURSES_TABLE_ONLY
#include "platform/curses_library.h"

namespace vorda::curses {

namespace {

Library table;
bool isLoaded = false;
std::string failure;

#ifdef VORDA_CURSES_LINKED

bool open() {
#define VORDA_CURSES_TAKE(name) table.name = &::name;
  VORDA_CURSES_FUNCTIONS(VORDA_CURSES_TAKE)
#undef VORDA_CURSES_TAKE
  table.stdscrVar = &stdscr;
  table.curscrVar = &curscr;
  table.colorsVar = &COLORS;
  table.colorPairsVar = &COLOR_PAIRS;
  table.linesVar = &LINES;
  table.colsVar = &COLS;
  return true;
}

#else

constexpr const char* kLibraryName = "libncursesw.so.6";

bool resolve(void* handle, const char* name, void*& slot) {
  slot = ::dlsym(handle, name);
  if (slot) return true;
  failure = std::string("the console library ") + kLibraryName + " has no " + name;
  return false;
}

bool open() {
  void* handle = ::dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = ::dlerror();
    failure = std::string("cannot load the console library ") + kLibraryName + (why ? std::string(": ") + why : "");
    return false;
  }
  void* slot = nullptr;
#define VORDA_CURSES_RESOLVE(name)                                    \
  if (!resolve(handle, #name, slot)) return false;                  \
  table.name = reinterpret_cast<decltype(table.name)>(slot);
  VORDA_CURSES_FUNCTIONS(VORDA_CURSES_RESOLVE)
#undef VORDA_CURSES_RESOLVE
  struct Variable {
    const char* name;
    void** slot;
  };
  const Variable variables[] = {
      {"stdscr", reinterpret_cast<void**>(&table.stdscrVar)},
      {"curscr", reinterpret_cast<void**>(&table.curscrVar)},
      {"COLORS", reinterpret_cast<void**>(&table.colorsVar)},
      {"COLOR_PAIRS", reinterpret_cast<void**>(&table.colorPairsVar)},
      {"LINES", reinterpret_cast<void**>(&table.linesVar)},
      {"COLS", reinterpret_cast<void**>(&table.colsVar)},
  };
  for (const Variable& v : variables)
    if (!resolve(handle, v.name, *v.slot)) return false;
  return true;
}

#endif

}  // namespace

bool load(std::string& error) {
  static const bool ok = [] { return isLoaded = open(); }();
  if (!ok) error = failure;
  return ok;
}

const Library& loaded() { return table; }

}  // namespace vorda::curses
