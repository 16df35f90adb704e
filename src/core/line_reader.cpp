/*
 * Cuts a file's text into lines from one fixed buffer, refilled only once it is used up. The
 * unread bytes lie between pos_ and len_; the line methods search them for a line feed and move
 * pos_ past what they took. Only fill() reads the file, so end_ and status_ are settled there.
 */
#include "core/line_reader.h"

#include <algorithm>
#include <cstring>

namespace kez {

bool LineReader::fill() {
  if (end_) return false;
  pos_ = len_ = 0;
  status_ = in_.read({buf_.data(), buf_.size()}, len_);
  if (!status_.ok()) {
    len_ = 0;
    end_ = true;
    return false;
  }
  if (len_ == 0) {
    end_ = true;
    return false;
  }
  // Ctrl-Z ends the text: keep what stands before it and read no further.
  len_ = text_.take({buf_.data(), len_}).size();
  // Bytes before the Ctrl-Z are still handed out; the next refill then stops at end_.
  if (text_.ended()) end_ = true;
  return len_ > 0;
}

bool LineReader::next(std::string_view& line, bool* newline) {
  if (pos_ < len_) {
    const char* begin = buf_.data() + pos_;
    if (const void* lf = std::memchr(begin, '\n', len_ - pos_)) {
      const char* end = static_cast<const char*>(lf);
      pos_ += static_cast<std::size_t>(end - begin) + 1;
      line = line_content({begin, static_cast<std::size_t>(end - begin)});
      if (newline) *newline = true;
      return true;
    }
  }
  // The line runs past what is buffered: copy it whole.
  const bool got = getline(carry_, newline);
  line = carry_;
  return got;
}

bool LineReader::getline(std::string& line, bool* newline) {
  line.clear();
  if (newline) *newline = false;
  bool got = false;
  for (;;) {
    if (pos_ == len_ && !fill()) break;
    got = true;
    const char* begin = buf_.data() + pos_;
    const void* lf = std::memchr(begin, '\n', len_ - pos_);
    if (lf) {
      const char* end = static_cast<const char*>(lf);
      line.append(begin, end);
      pos_ += static_cast<std::size_t>(end - begin) + 1;
      // Done on the joined line, since the carriage return may have ended the previous buffer and
      // the line feed begun this one.
      drop_line_end(line);
      if (newline) *newline = true;
      return true;
    }
    line.append(begin, len_ - pos_);
    pos_ = len_;
  }
  return got;
}

bool LineReader::skip_line() {
  for (;;) {
    // Text ending without a line feed gives false, even if bytes were skipped.
    if (pos_ == len_ && !fill()) return false;
    const char* begin = buf_.data() + pos_;
    if (const void* lf = std::memchr(begin, '\n', len_ - pos_)) {
      pos_ += static_cast<std::size_t>(static_cast<const char*>(lf) - begin) + 1;
      return true;
    }
    pos_ = len_;
  }
}

}  // namespace kez
