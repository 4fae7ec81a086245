// One move-only owner for every handle the program holds: registry keys, the
// LSA policy, a logon token, GDI objects, icons. Free is a function object
// that releases a handle; Handle{} means none.
#pragma once

#include <utility>

namespace platform {

template <typename Handle, typename Free>
class Unique {
 public:
  Unique() = default;
  explicit Unique(Handle handle) : handle_(handle) {}
  Unique(const Unique&) = delete;
  Unique& operator=(const Unique&) = delete;
  Unique(Unique&& other) noexcept : handle_(other.Release()) {}
  Unique& operator=(Unique&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  ~Unique() { Reset(); }

  Handle Get() const { return handle_; }
  explicit operator bool() const { return handle_ != Handle{}; }
  // For calls that hand out a handle through a pointer: what was held is
  // released first.
  Handle* Put() {
    Reset();
    return &handle_;
  }
  Handle Release() { return std::exchange(handle_, Handle{}); }
  void Reset(Handle handle = Handle{}) {
    if (handle_ != Handle{}) Free()(handle_);
    handle_ = handle;
  }

 private:
  Handle handle_{};
};

}  // namespace platform
