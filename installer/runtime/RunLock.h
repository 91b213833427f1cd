// One run of Setup or an uninstaller at a time on the machine: a run holds a named mutex
// from before its first change (its recovery of earlier runs included) to its end. The
// system releases it at any end of the process, a kill too; one left so counts as free.
#pragma once
#include <windows.h>

#include <functional>
#include <string>

class TRunLock {
 public:
  TRunLock() = default;
  ~TRunLock();
  TRunLock(const TRunLock&) = delete;
  TRunLock& operator=(const TRunLock&) = delete;
  // Takes the lock if no other run holds it; true when this run holds it now.
  bool TryTake();
  bool Held() const { return mutex_ != nullptr; }
  void Release();

 private:
  HANDLE mutex_ = nullptr;
};

// The lock's name: in the namespace all sessions share where the system has one.
std::string RunLockName();

// Takes the lock; while another run holds it, `ask` tells the user so and returns true for
// another try (Retry), false to give up (Cancel). False when given up.
bool TakeRunLock(TRunLock& lock, const std::function<bool()>& ask);

// The box of a run that waits for another: Retry and Cancel, shown in a silent run too, for
// only the user can end the other run. True for Retry.
bool AskRetryWhileAnotherRuns(const std::string& caption);

extern const char* const kAnotherRunText;
