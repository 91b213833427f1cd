#include "RunLock.h"

#include "KMsgBox.h"

const char* const kAnotherRunText =
    "Another setup or uninstall is running on this computer.<p><p>Wait until it has ended, then click Retry. "
    "Cancel ends this one; nothing has been changed.";

TRunLock::~TRunLock() { Release(); }

std::string RunLockName() {
  // Windows before 2000 knows no namespaces, and takes no backslash in the name.
  OSVERSIONINFOA v{};
  v.dwOSVersionInfoSize = sizeof v;
  const bool spaces = GetVersionExA(&v) && v.dwPlatformId == VER_PLATFORM_WIN32_NT && v.dwMajorVersion >= 5;
  return std::string(spaces ? "Global\\" : "") + "Kelvane Setup Run";
}

bool TRunLock::TryTake() {
  if (mutex_) return true;
  // One made by a run with other rights may not open here: that run holds it.
  const HANDLE mutex = CreateMutexA(nullptr, FALSE, RunLockName().c_str());
  if (!mutex) return false;
  const DWORD got = WaitForSingleObject(mutex, 0);
  // Abandoned: its run ended without letting it go (killed); the recovery that follows
  // undoes what that run left.
  if (got == WAIT_OBJECT_0 || got == WAIT_ABANDONED) {
    mutex_ = mutex;
    return true;
  }
  // Not kept while waiting: the mutex lasts only while some run has it.
  CloseHandle(mutex);
  return false;
}

void TRunLock::Release() {
  if (!mutex_) return;
  ReleaseMutex(mutex_);
  CloseHandle(mutex_);
  mutex_ = nullptr;
}

bool TakeRunLock(TRunLock& lock, const std::function<bool()>& ask) {
  while (!lock.TryTake())
    if (!ask()) return false;
  return true;
}

bool AskRetryWhileAnotherRuns(const std::string& caption) {
  // Past the silent teller on purpose: a silent run cannot go on, and must not end unseen.
  return ShowMessageBoxEx(KMSG_OWNER_TITLED, kAnotherRunText, caption, kDefaultBtnText, 0, MB_RETRYCANCEL | 48) ==
         IDRETRY;
}
