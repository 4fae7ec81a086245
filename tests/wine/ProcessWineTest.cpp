// The real platform's process-wide calls under Wine: the switch lock between
// two holders, a lock its holder left (Wine's fallback, the global mutex),
// the pause between two tries of the lock, and where DLLs load from.
#include "platform/Platform.h"

#include "WineRegistry.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

// A thread that takes the lock and keeps it until told, or ends holding it.
class OtherHolder {
 public:
  explicit OtherHolder(bool letGoAtTheEnd) {
    thread_ = std::thread([this, letGoAtTheEnd] {
      platform::SwitchLock lock{};
      taken_ = platform::TakeSwitchLock(0, &lock);
      SetEvent(holding_);
      if (taken_ != platform::kErrorSuccess) return;
      WaitForSingleObject(end_, INFINITE);
      if (letGoAtTheEnd) {
        platform::ReleaseSwitchLock(lock);
      } else {
        // Ends without letting go, as a killed program does.
        CloseHandle(reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(lock.mutex)));
      }
    });
    WaitForSingleObject(holding_, INFINITE);
  }
  ~OtherHolder() { End(); }
  OtherHolder(const OtherHolder&) = delete;
  OtherHolder& operator=(const OtherHolder&) = delete;

  platform::Status taken() const { return taken_; }
  void End() {
    if (!thread_.joinable()) return;
    SetEvent(end_);
    thread_.join();
    CloseHandle(holding_);
    CloseHandle(end_);
  }

 private:
  HANDLE holding_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE end_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  platform::Status taken_ = ~platform::Status{0};
  std::thread thread_;
};

// A real Windows has private namespaces: the lock is never the global
// mutex there (tests/windows takes it from a standard user's process).
TEST(ProcessWineTest, TheSwitchLockHasOneHolderAndIsTakenOverWhenLeft) {
  if (!wine_test::UnderWine()) {
    GTEST_SKIP() << "holds only under Wine: without private namespaces the lock is the mutex "
                    "Global\\Velmora.Switch";
  }
  {
    OtherHolder other(true);
    ASSERT_EQ(other.taken(), platform::kErrorSuccess);
    platform::UniqueSwitchLock lock;
    EXPECT_EQ(platform::TakeSwitchLock(200, lock.Put()), platform::kErrorTimeout);
    EXPECT_FALSE(lock);
    other.End();
    EXPECT_EQ(platform::TakeSwitchLock(0, lock.Put()), platform::kErrorSuccess);
  }
  {
    OtherHolder left(false);
    ASSERT_EQ(left.taken(), platform::kErrorSuccess);
    // Another program waiting keeps the lock alive past its holder's end.
    HANDLE waiter = OpenMutexW(SYNCHRONIZE, FALSE, L"Global\\Velmora.Switch");
    ASSERT_NE(waiter, nullptr);
    left.End();
    platform::UniqueSwitchLock lock;
    EXPECT_EQ(platform::TakeSwitchLock(0, lock.Put()), platform::kErrorSuccess)
        << "a lock its holder left is taken over";
    CloseHandle(waiter);
  }
}

// What the pause between two tries waited on, through the wait a window sets.
HANDLE g_waitedOn = nullptr;
std::uint32_t RecordingWait(void* handle, std::uint32_t milliseconds) {
  g_waitedOn = handle;
  return WaitForSingleObject(handle, milliseconds);
}

// The pause goes through the window's wait, so that the window answers
// meanwhile, and lasts about as long as asked: it waits on a handle that
// is not signalled before the process ends.
TEST(ProcessWineTest, ThePauseBetweenTwoTriesGoesThroughTheWindowsWait) {
  platform::SetHandleWait(&RecordingWait);
  const ULONGLONG start = GetTickCount64();
  platform::PauseBeforeRetry(60);
  const ULONGLONG spent = GetTickCount64() - start;
  platform::SetHandleWait(nullptr);
  EXPECT_EQ(g_waitedOn, GetCurrentProcess());
  EXPECT_GE(spent, 40u) << "the pause did not wait";
}

std::wstring Folder(const std::wstring& path) { return path.substr(0, path.rfind(L'\\') + 1); }

// Run on its own (see tests/CMakeLists.txt): the call changes the whole
// process.
TEST(DllSearchWineTest, AfterTheCallADllBesideTheProgramIsNotLoadedByName) {
  wchar_t program[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(nullptr, program, MAX_PATH), 0u);
  wchar_t system[MAX_PATH];
  ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
  const std::wstring planted = Folder(program) + L"velmora-planted.dll";
  ASSERT_TRUE(CopyFileW((std::wstring(system) + L"\\version.dll").c_str(), planted.c_str(), FALSE));
  const bool set = platform::LoadDllsFromSystemFolderOnly();
  HMODULE loaded = LoadLibraryW(L"velmora-planted.dll");
  EXPECT_TRUE(set);
  EXPECT_EQ(loaded, nullptr) << "a DLL beside the program was loaded";
  if (loaded != nullptr) FreeLibrary(loaded);
  DeleteFileW(planted.c_str());
}

}  // namespace
