#pragma once
// Standard output as the batch face writes it: through a buffer of its own
// onto the file descriptor, keeping the errno of the first write that
// failed, so that "cannot write the output" can say why (a full disk, a
// closed pipe) however long before the end it happened.

#include <unistd.h>

#include <array>
#include <cerrno>
#include <streambuf>

namespace tonarc::cli {

class FdOutputBuffer final : public std::streambuf {
 public:
  explicit FdOutputBuffer(int fd) : fd_(fd) { setp(buffer_.data(), buffer_.data() + buffer_.size()); }
  ~FdOutputBuffer() override { sync(); }
  FdOutputBuffer(const FdOutputBuffer&) = delete;
  FdOutputBuffer& operator=(const FdOutputBuffer&) = delete;

  // 0 while every write went through; else the errno of the first that failed.
  int error() const { return error_; }

 protected:
  int_type overflow(int_type c) override {
    if (!drain()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override { return drain() ? 0 : -1; }

 private:
  bool drain() {
    const char* at = pbase();
    while (at < pptr()) {
      ssize_t n = ::write(fd_, at, static_cast<size_t>(pptr() - at));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        if (error_ == 0) error_ = n < 0 ? errno : EIO;
        setp(buffer_.data(), buffer_.data() + buffer_.size());  // what could not go is dropped
        return false;
      }
      at += n;
    }
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    return error_ == 0;
  }

  int fd_;
  int error_ = 0;
  // Not cleared: only the part written to is touched, so a command that
  // prints a line does not fault in 64 KB of stack first.
  std::array<char, 65536> buffer_;
};

}  // namespace tonarc::cli
