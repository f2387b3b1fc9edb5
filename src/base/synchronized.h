// synchronized.h: a value that is reached only through its lock, so that "only under the lock"
// shows in the types.
#pragma once
#include <mutex>
#include <utility>

template <class T>
class Synchronized {
 public:
  // The value, held locked for as long as this lives.
  class Locked {
   public:
    T* operator->() const { return v_; }
    T& operator*() const { return *v_; }

   private:
    friend class Synchronized;
    Locked(std::mutex& mu, T& v) : lock_(mu), v_(&v) {}
    std::unique_lock<std::mutex> lock_;
    T* v_;
  };

  Locked lock() { return Locked(mu_, v_); }

 private:
  std::mutex mu_;
  T v_;
};
