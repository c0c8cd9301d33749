#pragma once
// Library functions that a call first reaches deep in its stack, bound when
// the door is loaded instead of at their first call: the first screen's
// send() and the first wait for a key's poll() are made under the kit, the
// game and the admission, and the loader's lazy binding saves the
// processor's whole register state on the stack (some 3 KB) before it looks
// the function up.  That frame was the deepest point of a call's stack, and
// every page of the stack a call reaches is private memory for the rest of
// it.  The lookup itself costs the same at load time.

#include <poll.h>
#include <sys/socket.h>

// GCC's attribute; another compiler calls them through the usual table.
#if defined(__GNUC__) && !defined(__clang__)
extern "C" {
__attribute__((noplt)) ssize_t send(int fd, const void* buf, size_t n, int flags);
__attribute__((noplt)) int poll(struct pollfd* fds, nfds_t nfds, int timeout);
}
#endif
