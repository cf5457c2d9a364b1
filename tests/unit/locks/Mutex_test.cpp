/*
 * Checks that the mutex shuts out other threads, refuses a second lock by its holder, and comes
 * free when a scoped lock ends, by an exception or not. The mutex tests take it through the scoped
 * lock and join their helper threads before they judge what those wrote. Errors are checked
 * through the exception's stored error number and through its text.
 */
#include "locks/Mutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

#include "locks/LockException.h"
#include "locks/ScopedLock.h"

namespace {

TEST(LockException, MessageNamesSystemErrorAndIsAStandardException) {
  Locks::LockException e(EINVAL);
  EXPECT_EQ(e.getError(), EINVAL);
  EXPECT_EQ(std::string(e.what()), std::string("LockException: ") + std::strerror(EINVAL));
  try {
    throw Locks::LockException(EDEADLK);
  } catch (const std::exception& caught) {
    EXPECT_EQ(std::string(caught.what()).rfind("LockException: ", 0), 0u);
  }
}

TEST(ScopedLock, SerialisesThreadsAndReleasesOnException) {
  Locks::Mutex mutex;
  long counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        Locks::ScopedLock lock(mutex);
        // A plain increment: without the mutex, updates would be lost and the total would miss 4 x
        // 20000 = 80000.
        ++counter;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 80000);

  // A region left by an exception must not keep the mutex.
  EXPECT_THROW(
      {
        Locks::ScopedLock lock(mutex);
        throw std::runtime_error("inside");
      },
      std::runtime_error);
  bool reacquired = false;
  // The check needs a second thread, which would block here for good if the exception had left the
  // mutex held.
  std::thread other([&] {
    Locks::ScopedLock lock(mutex);
    reacquired = true;
  });
  other.join();
  EXPECT_TRUE(reacquired);
}

// A thread that locks what it holds is told at once, and only that thread:
// another one waits until the holder lets go.
TEST(Mutex, LockingItAgainOnTheSameThreadThrowsAtOnce) {
  Locks::Mutex mutex;
  EXPECT_FALSE(mutex.heldByCurrentThread());
  // Held to the end of the test, so both refused attempts below meet a mutex that this thread
  // owns.
  Locks::ScopedLock lock(mutex);
  EXPECT_TRUE(mutex.heldByCurrentThread());
  EXPECT_THROW(mutex.lock(), Locks::ReentryException);
  try {
    Locks::ScopedLock again(mutex);
    FAIL() << "locked twice";
  } catch (const Locks::LockException& e) {
    EXPECT_EQ(e.getError(), EDEADLK);
  }
  EXPECT_TRUE(mutex.heldByCurrentThread()) << "the refused lock released nothing";

  bool heldThere = true;
  std::thread other([&] { heldThere = mutex.heldByCurrentThread(); });
  other.join();
  EXPECT_FALSE(heldThere);
}

TEST(Mutex, AnotherThreadWaitsForTheHolder) {
  Locks::Mutex mutex;
  std::atomic<bool> otherHolds{false};
  std::thread other;
  {
    Locks::ScopedLock lock(mutex);
    // Started while the mutex is held, so the thread cannot pass its own lock before this block
    // ends. The join has to come after the block, or both threads would wait for ever.
    other = std::thread([&] {
      Locks::ScopedLock lock(mutex);
      otherHolds = mutex.heldByCurrentThread();
    });
    // Still ours, whatever the other thread has reached.
    EXPECT_TRUE(mutex.heldByCurrentThread());
  }
  other.join();
  EXPECT_TRUE(otherHolds);
  EXPECT_FALSE(mutex.heldByCurrentThread());
}

}  // namespace
