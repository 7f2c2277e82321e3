#pragma once
// The file system with faults to order: the n-th change of the disk (0-based: a create, a write,
// a flush, a rename, a delete, a directory made) fails, or it and every later one, or the process
// ends with SIGKILL there (a write cut in half first, as a process killed in the middle of a long
// write leaves it); files that cannot be opened or read, a folder flush that fails, a drive that
// looks write-protected, a shorter lock wait. The test hosts are built on it.
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/host.h"

namespace tvx::testing {

class FaultyFileSystem : public platform::FileSystem {
 public:
  using FileSystem::FileSystem;

  void FailChangesFrom(int64_t n) {
    failFrom_ = n;
    failUntil_ = -1;
  }
  // Only the n-th change fails (a write refused once, a bad sector); the others succeed.
  void FailOneChange(int64_t n) {
    failFrom_ = n;
    failUntil_ = n + 1;
  }
  void KillAtChange(int64_t n) { killAt_ = n; }
  int64_t changeCount() const { return changes_; }
  void SetWriteProtected(char letter, bool on) {
    if (on) {
      protected_.insert(Upper(letter));
    } else {
      protected_.erase(Upper(letter));
    }
  }
  // Every later Open of this file fails as a disk error would.
  void FailOpening(std::string_view dosPath) {
    if (auto path = HostPath(dosPath)) failOpening_.insert(*path);
  }
  // Every read of this file opened later fails as an unreadable sector would; it still opens and
  // has its size.
  void FailReading(std::string_view dosPath) {
    if (auto path = HostPath(dosPath)) failReading_.insert(*path);
  }
  // The folder's flush after the rename of every later whole write fails: the new content is in
  // place all the same.
  void FailFolderFlush(bool on) { failFolderFlush_ = on; }
  void SetLockWait(uint64_t micros) { lockWait_ = micros; }

 protected:
  Step NextChange() override {
    const int64_t n = changes_++;
    if (killAt_ >= 0 && n == killAt_) return Step::Kill;
    const bool fails = failFrom_ >= 0 && n >= failFrom_ && (failUntil_ < 0 || n < failUntil_);
    return fails ? Step::Fail : Step::Go;
  }
  bool OpenFails(const std::string& hostPath) const override { return failOpening_.count(hostPath) > 0; }
  bool ReadsFail(const std::string& hostPath) const override { return failReading_.count(hostPath) > 0; }
  bool FolderFlushFails() const override { return failFolderFlush_; }
  bool LooksWriteProtected(char letter) const override { return protected_.count(Upper(letter)) > 0; }

 private:
  static char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
  std::set<char> protected_;
  int64_t failFrom_ = -1;
  int64_t failUntil_ = -1;  // first change that succeeds again; -1: none
  int64_t changes_ = 0;
  int64_t killAt_ = -1;
  bool failFolderFlush_ = false;
  std::set<std::string> failOpening_;
  std::set<std::string> failReading_;
};

// The faults of a test host's file system (every test host is built on a FaultyFileSystem).
inline FaultyFileSystem& Faults(platform::Host& host) { return static_cast<FaultyFileSystem&>(host.files()); }

}  // namespace tvx::testing
