// The state of one parse that is not the parser's stack: the text in memory
// the scanner reads (a chunk at a time, so a large script is not copied
// whole), an arena for token texts and the larger values (kept out of the
// stack entries so that those stay small), what the parse carries from one
// command to the next (LangCarriedState.h), and an exception an action let
// out, held until the parser has cleaned its stack.
//
// The parse entry installs its context for the running thread; the scanner
// and the actions reach it through `current`.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <exception>
#include <memory>
#include <type_traits>
#include <vector>

#include "lang/LangCarriedState.h"
#include "qrelfw/FWPyxPort.h"

namespace QrelFirewall {

class LangParseContext {
 public:
  LangParseContext();
  LangParseContext(const LangParseContext&) = delete;
  LangParseContext& operator=(const LangParseContext&) = delete;

  // The context of the parse running on this thread, or null.
  static LangParseContext* current() { return tCurrent; }

  // Installs a context for the running thread while it lives.
  class Scope {
   public:
    explicit Scope(LangParseContext& context);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    LangParseContext* mSaved;
  };

  // A NUL-terminated copy of `length` bytes, alive as long as the context.
  const char* keepText(const char* text, size_t length) {
    char* copy = static_cast<char*>(allocate(length + 1));
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
  }

  template <typename T>
  T* keep(const T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    void* slot = allocate(sizeof(T));
    std::memcpy(slot, &value, sizeof(T));
    return static_cast<T*>(slot);
  }

  // The text the scanner reads; it must outlive the parse.
  void setInput(const char* text, size_t size) {
    mInputNext = text;
    mInputEnd = text + size;
    mHasInput = true;
  }
  // The same for text that ends at its first NUL, found as it is copied
  // instead of by a pass of its own over the whole text first.
  void setInputUpToNul(const char* text) {
    mInputNext = text;
    mInputEnd = nullptr;
    mHasInput = true;
  }
  // The same for the bytes [begin, end) of an open file, read as the scan
  // goes (an end of -1 reads to the file's end).  The input ends early, and
  // `inputFailed` says so, when a read fails, the file ends before `end`, or
  // `stop` is set.
  void setInputFromFile(int fd, off_t begin, off_t end, const std::atomic<bool>* stop) {
    mInputFd = fd;
    mFileNext = begin;
    mFileEnd = end;
    mStop = stop;
    mHasInput = true;
  }
  bool inputFailed() const { return mInputFailed; }
  bool hasInput() const { return mHasInput; }
  // Copies up to `room` bytes of the rest of the text; 0 at its end.
  size_t readInput(char* buffer, size_t room) {
    if (mInputFd >= 0) return readFilePart(buffer, room);
    if (mInputEnd == nullptr) return readInputUpToNul(buffer, room);
    const size_t rest = static_cast<size_t>(mInputEnd - mInputNext);
    const size_t count = rest < room ? rest : room;
    std::memcpy(buffer, mInputNext, count);
    mInputNext += count;
    return count;
  }

  // The errno of a failed read of the parse's stream, 0 while none failed.
  void noteReadError(int error) { mReadError = error; }
  int readError() const { return mReadError; }

  const LangCarriedState& carried() const { return mCarried; }
  pyx_port_t& defaultPort() { return mCarried.defaultPort; }

  // The designator of the command being read: the address sets made for the
  // ranges of its rules go to the same port.  Null before any designator.
  void setCarrierPort(const pyx_port_t* port) { mCarrierPort = port; }
  const pyx_port_t* carrierPort() {
    if (mCarrierPort == nullptr) mCarrierReadUnset = true;
    return mCarrierPort;
  }
  // Whether the designator was asked for before any command of this parse
  // gave one: the text then leans on what came before it.
  bool carrierReadUnset() const { return mCarrierReadUnset; }

  // Whether the scanner takes the common tokens by its quick path (on unless
  // a test compares the two ways).
  void setQuickScan(bool on) { mQuickScan = on; }
  bool quickScan() const { return mQuickScan; }

  void holdException(std::exception_ptr error) { mPending = std::move(error); }
  const std::exception_ptr& heldException() const { return mPending; }

 private:
  static constexpr size_t kAlign = alignof(std::max_align_t);

  // Every token text comes here: the common case stays inline.
  void* allocate(size_t size) {
    size = (size + kAlign - 1) / kAlign * kAlign;
    if (mChunks.empty() || mUsed + size > mChunkSize) return allocateChunk(size);
    void* slot = mChunks.back().get() + mUsed;
    mUsed += size;
    return slot;
  }
  void* allocateChunk(size_t size);

  static inline thread_local LangParseContext* tCurrent = nullptr;

  size_t readInputUpToNul(char* buffer, size_t room) {
    if (mInputNext == nullptr || room == 0) return 0;
    const void* past = memccpy(buffer, mInputNext, '\0', room);
    if (past == nullptr) {
      mInputNext += room;
      return room;
    }
    mInputNext = nullptr;  // the NUL is read: nothing follows
    return static_cast<size_t>(static_cast<const char*>(past) - buffer) - 1;
  }

  size_t readFilePart(char* buffer, size_t room);

  const char* mInputNext = nullptr;
  const char* mInputEnd = nullptr;  // null: up to the first NUL
  int mInputFd = -1;
  off_t mFileNext = 0;
  off_t mFileEnd = -1;
  const std::atomic<bool>* mStop = nullptr;
  bool mInputFailed = false;
  bool mHasInput = false;
  bool mQuickScan = true;
  int mReadError = 0;
  const pyx_port_t* mCarrierPort = nullptr;
  bool mCarrierReadUnset = false;
  std::vector<std::unique_ptr<unsigned char[]>> mChunks;
  size_t mUsed;
  size_t mChunkSize;
  LangCarriedState mCarried;
  std::exception_ptr mPending;
};

}  // namespace QrelFirewall
