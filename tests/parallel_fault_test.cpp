// The parallel engine's failure paths: a source or an output that throws,
// memory that runs out in a worker, threads or buffers that cannot be had.
// A failure under way ends the run through the engine's error path (what
// was thrown comes back to the caller) with every thread ended and nothing
// written after it; a run that cannot get its threads or buffers goes on with
// fewer, down to one, and writes the same bytes.
//
// operator new is replaced here, so that allocations fail where a test
// says: past a budget of bytes held, or from a size on the engine's threads.
#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <limits>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "core/engine/parallel_translator.h"
#include "parallel_test_support.h"

namespace {

constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();
/// The bytes operator new may hold in all; past them it throws.
std::atomic<std::size_t> budget{kNoLimit};
/// The bytes it holds.
std::atomic<std::size_t> held{0};
/// On this thread, an allocation of this many bytes or more throws.
thread_local std::size_t fail_from = kNoLimit;

}  // namespace

void* operator new(std::size_t n) {
  const std::size_t size = n ? n : 1;
  if (size >= fail_from || held.load() + size > budget.load()) throw std::bad_alloc();
  void* p = std::malloc(size);
  if (!p) throw std::bad_alloc();
  held += malloc_usable_size(p);
  return p;
}
void* operator new[](std::size_t n) {
  return ::operator new(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return ::operator new(n);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, const std::nothrow_t& nothrow) noexcept {
  return ::operator new(n, nothrow);
}
void operator delete(void* p) noexcept {
  if (!p) return;
  held -= malloc_usable_size(p);
  std::free(p);
}
void operator delete[](void* p) noexcept {
  ::operator delete(p);
}
void operator delete(void* p, std::size_t) noexcept {
  ::operator delete(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  ::operator delete(p);
}

namespace kez {
namespace {

using test::edge_dictionary;
using test::InjectedFailure;
using test::MemoryOutput;
using test::MemorySource;
using test::one_engine;

/// The threads of this process now. The first thread a process starts may
/// bring a thread of a sanitizer's runtime: one is started and ended first.
std::size_t running_threads() {
  std::thread([] {}).join();
  const std::filesystem::directory_iterator tasks("/proc/self/task");
  return static_cast<std::size_t>(std::distance(begin(tasks), end(tasks)));
}

/// The threads of this process once those that have been joined are gone:
/// a joined thread may still be listed for a moment while the system ends
/// it, so the count is taken again, for up to two seconds, until it is no
/// more than `expected`. A thread left running keeps it higher.
std::size_t threads_once_settled(std::size_t expected) {
  std::size_t now = running_threads();
  for (int tries = 0; now > expected && tries < 200; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    now = running_threads();
  }
  return now;
}

/// A text of `lines` lines of known words and line ends.
std::string lines_of_words(int lines) {
  std::string text;
  for (int i = 0; i < lines; ++i) text += i % 9 ? "hello friend sun\r\n" : "moon\n";
  return text;
}

/// Counts the threads a run starts; fails the starts `failing` names (1 for
/// the first) by throwing what `fail` throws, and makes allocations of
/// `fail_from_size` bytes or more fail on the threads it starts.
struct Starter {
  std::vector<std::size_t> failing = {};
  std::function<void()> fail = [] {
    throw std::system_error(EAGAIN, std::generic_category(), "thread");
  };
  std::size_t fail_from_size = kNoLimit;
  std::size_t tried = 0;    // starts asked for
  std::size_t started = 0;  // threads started

  ParallelOptions options(std::size_t threads, std::size_t chunk) {
    ParallelOptions o{.threads = threads, .chunk_size = chunk};
    o.start_thread = [this](std::function<void()> body) {
      if (std::find(failing.begin(), failing.end(), ++tried) != failing.end()) fail();
      ++started;
      return std::thread([body = std::move(body), from = fail_from_size] {
        fail_from = from;
        body();
      });
    };
    return o;
  }
};

TEST(ParallelFaultTest, ASourceThatThrowsEndsTheRunWithItsException) {
  const Dictionary dict = edge_dictionary();
  const std::string text = lines_of_words(400);
  const std::string want = one_engine(dict, text, Mode::english, Case::respect);
  const std::size_t threads_before = running_threads();
  for (const std::size_t fail_at : {0, 1, 500, 3001, 6600}) {
    for (const std::size_t threads : {1, 2, 7}) {
      for (const std::size_t chunk : {3, 64, 1000}) {
        SCOPED_TRACE(std::to_string(fail_at) + " bytes, " + std::to_string(threads) +
                     " threads, chunks of " + std::to_string(chunk));
        MemorySource source(text, 333, fail_at, /*throws=*/true);
        MemoryOutput out;
        EXPECT_THROW((void)translate_in_parallel(
                         dict, Mode::english, Case::respect,
                         {.threads = threads, .chunk_size = chunk}, source, out),
                     InjectedFailure);
        EXPECT_TRUE(source.failed);
        EXPECT_EQ(out.text, want.substr(0, out.text.size()));
        EXPECT_EQ(threads_once_settled(threads_before), threads_before);
      }
    }
  }
}

// The output checks that nothing is written after the write that threw.
TEST(ParallelFaultTest, AnOutputThatThrowsEndsTheRunWithItsException) {
  const Dictionary dict = edge_dictionary();
  const std::string text = lines_of_words(3000);
  const std::string want = one_engine(dict, text, Mode::english, Case::respect);
  const std::size_t threads_before = running_threads();
  for (const std::size_t room : {0, 1, 100, 4096, 20000}) {
    for (const std::size_t threads : {1, 2, 3, 7}) {
      for (const std::size_t chunk : {7, 512, 5000}) {
        SCOPED_TRACE(std::to_string(room) + " bytes, " + std::to_string(threads) +
                     " threads, chunks of " + std::to_string(chunk));
        MemorySource source(text);
        MemoryOutput out(room, /*throws=*/true);
        EXPECT_THROW((void)translate_in_parallel(
                         dict, Mode::english, Case::respect,
                         {.threads = threads, .chunk_size = chunk}, source, out),
                     InjectedFailure);
        EXPECT_LE(out.text.size(), room);
        EXPECT_EQ(out.text, want.substr(0, out.text.size()));
        EXPECT_EQ(threads_once_settled(threads_before), threads_before);
      }
    }
  }
}

// A worker meets a word whose translation is longer than its engine's output
// buffer, and cannot have a larger one.
TEST(ParallelFaultTest, MemoryThatRunsOutInAWorkerEndsTheRunWithBadAlloc) {
  Dictionary dict = edge_dictionary();
  const std::size_t big = std::size_t{2} << 20;
  dict.append("big", std::string(big, 'g'));
  const std::string text = lines_of_words(300) + "big\n" + lines_of_words(300);
  const std::string want = one_engine(dict, text, Mode::english, Case::respect);
  const std::size_t threads_before = running_threads();
  for (const std::size_t threads : {2, 3, 7}) {
    for (const std::size_t chunk : {16, 64, 4096}) {
      SCOPED_TRACE(std::to_string(threads) + " threads, chunks of " +
                   std::to_string(chunk));
      Starter starter{.fail_from_size = big / 2};
      MemorySource source(text);
      MemoryOutput out;
      out.text.reserve(want.size());  // so that writing it allocates nothing
      EXPECT_THROW(
          (void)translate_in_parallel(dict, Mode::english, Case::respect,
                                      starter.options(threads, chunk), source, out),
          std::bad_alloc);
      EXPECT_EQ(starter.started, threads + 1);
      EXPECT_LT(out.text.size(), want.size());
      EXPECT_EQ(out.text, want.substr(0, out.text.size()));
      EXPECT_EQ(threads_once_settled(threads_before), threads_before);
    }
  }
}

// Any one start failing, the writer's or a worker's, by std::system_error
// (no thread to be had) or std::bad_alloc (no memory for it): the run ends
// the threads it started and goes on with half as many, and so on down to
// the calling thread alone.
TEST(ParallelFaultTest, AThreadThatCannotStartLeavesFewerThreadsAndTheSameOutput) {
  const Dictionary dict = edge_dictionary();
  const std::string text = lines_of_words(2000);
  const std::string want = one_engine(dict, text, Mode::english, Case::respect);
  const std::size_t threads_before = running_threads();
  const std::function<void()> no_thread = [] {
    throw std::system_error(EAGAIN, std::generic_category(), "thread");
  };
  const std::function<void()> no_memory = [] { throw std::bad_alloc(); };
  for (const std::size_t threads : {2, 3, 8}) {
    for (std::size_t fails = 1; fails <= threads + 1; ++fails) {
      for (const auto& fail : {no_thread, no_memory}) {
        SCOPED_TRACE(std::to_string(threads) + " threads, start " +
                     std::to_string(fails) + " failing");
        Starter starter{.failing = {fails}, .fail = fail};
        MemorySource source(text);
        MemoryOutput out;
        EXPECT_TRUE(translate_in_parallel(dict, Mode::english, Case::respect,
                                          starter.options(threads, 100), source, out)
                        .ok());
        EXPECT_EQ(out.text, want);
        // The first try's threads up to the failing start, then a writer and
        // half as many workers (none below two: the calling thread alone).
        const std::size_t half = threads / 2;
        EXPECT_EQ(starter.tried, fails + (half > 1 ? half + 1 : 0));
        EXPECT_EQ(threads_once_settled(threads_before), threads_before);
      }
    }
  }
  // No thread at all: the calling thread alone.
  Starter starter;
  for (std::size_t i = 1; i <= 100; ++i) starter.failing.push_back(i);
  MemorySource source(text);
  MemoryOutput out;
  EXPECT_TRUE(translate_in_parallel(dict, Mode::english, Case::respect,
                                    starter.options(64, 100), source, out)
                  .ok());
  EXPECT_EQ(out.text, want);
  EXPECT_EQ(starter.started, 0u);
}

// 1024 threads ask for some 2 GB of chunks and engines. Under a budget of
// 48 MB the run goes on with fewer; under one of 1 MB, too small for even
// one engine, the call throws std::bad_alloc.
TEST(ParallelFaultTest, BuffersThatCannotBeHadLeaveFewerThreadsAndTheSameOutput) {
  const Dictionary dict = edge_dictionary();
  const std::string text = lines_of_words(200000);  // 3 MB
  const std::string want = one_engine(dict, text, Mode::english, Case::respect);
  const std::size_t threads_before = running_threads();
  for (const std::size_t room : {std::size_t{48} << 20, std::size_t{1} << 20}) {
    SCOPED_TRACE(std::to_string(room) + " bytes");
    Starter starter;
    ParallelOptions options = starter.options(1024, std::size_t{256} << 10);
    MemorySource source(text);
    MemoryOutput out;
    out.text.reserve(want.size());
    budget = held + room;
    bool ran_out = false;
    try {
      EXPECT_TRUE(
          translate_in_parallel(dict, Mode::english, Case::respect, options, source, out)
              .ok());
    } catch (const std::bad_alloc&) {
      ran_out = true;
    }
    budget = kNoLimit;
    if (room > (std::size_t{8} << 20)) {
      EXPECT_FALSE(ran_out);
      EXPECT_EQ(out.text, want);
      // A writer and a power of two of workers, more than one, fewer than asked.
      const std::size_t workers = starter.started - 1;
      EXPECT_GT(workers, 1u);
      EXPECT_LT(workers, 1024u);
      EXPECT_EQ(1024 % workers, 0u);
    } else {
      EXPECT_TRUE(ran_out);
      EXPECT_EQ(out.text, "");
      EXPECT_EQ(starter.started, 0u);
    }
    EXPECT_EQ(threads_once_settled(threads_before), threads_before);
  }
}

}  // namespace
}  // namespace kez
