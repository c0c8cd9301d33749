#include "platform/text_out.h"

#include <unistd.h>

#include <cerrno>

namespace vorda {

TextOut& TextOut::operator<<(std::string_view text) {
  if (kept_) {
    kept_->append(text);
    return *this;
  }
  while (ok_ && !text.empty()) {
    const ssize_t n = ::write(fd_, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok_ = false;
      break;
    }
    text.remove_prefix(size_t(n));
  }
  return *this;
}

}  // namespace vorda
