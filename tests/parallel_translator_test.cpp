// Stream translation on several threads: for every thread count and chunk
// size, the same bytes as one engine; read and write errors as on one thread;
// and the hook that takes it for a regular input file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "cli/stream.h"
#include "core/dictionary.h"
#include "core/engine/parallel_translator.h"
#include "core/engine/stream_translator.h"
#include "core/text_mode.h"
#include "doubles/fault_file_system.h"
#include "doubles/memory_file_system.h"
#include "doubles/standard_streams.h"
#include "parallel_test_support.h"

namespace kez {
namespace {

using test::edge_dictionary;
using test::MemoryOutput;
using test::MemorySource;
using test::one_engine;

/// What the parallel engine writes for `text`.
std::string parallel(const Dictionary& dict, std::string_view text, Mode mode,
                     Case letter_case, std::size_t threads, std::size_t chunk,
                     std::size_t piece = 1000,
                     LastLine last_line = LastLine::break_always) {
  MemorySource source(text, piece);
  MemoryOutput out;
  EXPECT_TRUE(translate_in_parallel(
                  dict, mode, letter_case,
                  {.threads = threads, .chunk_size = chunk, .last_line = last_line},
                  source, out)
                  .ok());
  return out.text;
}

/// Texts for the chunk edges: CR LF everywhere, Ctrl-Z, long words and long
/// lines, no line feed at all, a last line without one; and the stream fuzz
/// corpus, each input's bytes taken as a text.
std::vector<std::string> edge_texts() {
  std::vector<std::string> texts = {
      "",
      "\n",
      "\r\n",
      "hello",
      "hello friend\r\nfriend hello\r\n\r\nsun\r\r\n\n\nnothing cr\r\ncr\r x\r\n",
      "hello\r\n\r\n\r\nfriend\r",
      "a\rb\r\nc \r \r\n\r",
      "hello friend\nsun\x1a after the end\nhello\n",
      "\x1ahello",
      "hello friend sun moon hello friend sun moon hello friend sun moon, no line feed",
      "  ,, hello!!friend??  " + std::string(300, 'w') + "\r\n" + std::string(70, 'v') +
          " hello\r\n",
      std::string(200, 'q') + "\r" + "\n" + std::string(50, 'r') + "\r\r\n",
      "Hello HELLO hello eightchr sixteen-letters! seventeen-letters sixteen-letters\n",
  };
  std::string lines;
  for (int i = 0; i < 60; ++i)
    lines += std::string(static_cast<std::size_t>(i % 7), ' ') + "hello friend" +
             std::string(static_cast<std::size_t>(i % 13), 'x') + (i % 3 ? "\r\n" : "\n");
  texts.push_back(lines);
  std::vector<std::filesystem::path> inputs;
  for (const auto& entry : std::filesystem::directory_iterator(
           std::filesystem::path(KEZ_FUZZ_CORPUS) / "stream"))
    inputs.push_back(entry.path());
  std::sort(inputs.begin(), inputs.end());
  EXPECT_FALSE(inputs.empty());
  for (const auto& input : inputs) {
    std::ifstream f(input, std::ios::binary);
    texts.emplace_back(std::istreambuf_iterator<char>(f),
                       std::istreambuf_iterator<char>());
  }
  return texts;
}

TEST(ParallelTranslatorTest, SameAsOneEngineForEveryThreadCountAndChunkSize) {
  const Dictionary dict = edge_dictionary();
  std::vector<std::size_t> chunks;
  for (std::size_t c = 1; c <= 64; ++c) chunks.push_back(c);
  chunks.insert(chunks.end(), {97, 255, 1000, 4093});
  const std::vector<std::string> texts = edge_texts();
  std::size_t run = 0;
  for (std::size_t t = 0; t < texts.size(); ++t) {
    for (const std::size_t threads : {1, 2, 3, 7}) {
      for (const std::size_t chunk : chunks) {
        const Mode mode =
            std::array{Mode::automatic, Mode::english, Mode::galactic}[run % 3];
        const Case letter_case = run % 2 ? Case::fold : Case::respect;
        const std::size_t piece = run % 5 + 1 + (run % 4 ? 0 : 1000);
        // Both endings, the one that adds no line with a text that ends at
        // a chunk's edge among them.
        const LastLine last_line =
            (run / 2) % 2 ? LastLine::break_if_open : LastLine::break_always;
        ++run;
        SCOPED_TRACE("text " + std::to_string(t) + ", " + std::to_string(threads) +
                     " threads, chunks of " + std::to_string(chunk));
        ASSERT_EQ(
            parallel(dict, texts[t], mode, letter_case, threads, chunk, piece, last_line),
            one_engine(dict, texts[t], mode, letter_case, last_line));
      }
    }
  }
}

// Long texts in many chunks, where the window of chunks fills and
// translations outgrow what a chunk holds before its turn.
TEST(ParallelTranslatorTest, LongTextsInManyChunks) {
  const Dictionary dict = edge_dictionary();
  std::string text;
  for (int i = 0; i < 20000; ++i) {
    text += i % 5 ? "sun hello " : "x ";
    if (i % 11 == 0) text += i % 2 ? "\r\n" : "\n";
    if (i % 997 == 0) text += std::string(static_cast<std::size_t>(i % 3000), 'L');
  }
  const std::string want = one_engine(dict, text, Mode::english, Case::respect);
  for (const std::size_t threads : {2, 3, 7})
    for (const std::size_t chunk : {100, 777, 4096, 65536})
      EXPECT_EQ(parallel(dict, text, Mode::english, Case::respect, threads, chunk), want)
          << threads << " threads, chunks of " << chunk;
}

// After a read error, the output is what one engine writes for the bytes
// read before it.
TEST(ParallelTranslatorTest, ReadErrorEndsTheTextWhereItStands) {
  const Dictionary dict = edge_dictionary();
  std::string text;
  for (int i = 0; i < 400; ++i) text += "hello friend sun\r\n";
  for (const std::size_t fail_at : {0, 1, 5, 17, 500, 3001, 7199}) {
    for (const std::size_t threads : {2, 7}) {
      for (const std::size_t chunk : {3, 64, 1000}) {
        MemorySource source(text, 333, fail_at);
        MemoryOutput out;
        const Translated translated =
            translate_in_parallel(dict, Mode::english, Case::respect,
                                  {.threads = threads, .chunk_size = chunk}, source, out);
        EXPECT_TRUE(source.failed);
        EXPECT_EQ(translated.read.code(), EIO);
        EXPECT_TRUE(translated.written.ok());
        EXPECT_EQ(out.text, one_engine(dict, std::string_view(text).substr(0, fail_at),
                                       Mode::english, Case::respect))
            << fail_at << " bytes, " << threads << " threads, chunks of " << chunk;
      }
    }
  }
}

// After a failed write nothing more is written (the output checks it), and
// what went out is the start of the translation.
TEST(ParallelTranslatorTest, NothingIsWrittenAfterAFailedWrite) {
  const Dictionary dict = edge_dictionary();
  std::string text;
  for (int i = 0; i < 3000; ++i) text += i % 9 ? "hello friend " : "sun\n";
  const std::string want = one_engine(dict, text, Mode::english, Case::respect);
  for (const std::size_t room : {0, 1, 100, 4096, 20000}) {
    for (const std::size_t threads : {2, 3, 7}) {
      for (const std::size_t chunk : {7, 512, 5000}) {
        MemorySource source(text);
        MemoryOutput out(room);
        const Translated translated =
            translate_in_parallel(dict, Mode::english, Case::respect,
                                  {.threads = threads, .chunk_size = chunk}, source, out);
        EXPECT_TRUE(translated.read.ok());
        EXPECT_EQ(translated.written.code(), ENOSPC);
        EXPECT_EQ(out.text, want.substr(0, room))
            << room << " bytes, " << threads << " threads, chunks of " << chunk;
      }
    }
  }
}

/// A stream translation of the file "in" to the file "out" in `fs`, on the
/// threads and chunks given; returns the output file and stores what went
/// to standard output and whether the run failed.
std::string translate_file(FileSystem& fs, const MemoryFileSystem& files,
                           const ParallelOptions& options, std::string& std_out,
                           bool& failed) {
  test::PieceInput in;
  test::StringOutput out_file;
  std::ostringstream out, err;
  Dictionary dict = edge_dictionary();
  StreamEnds ends(fs, {in, out_file, out, err}, 1);
  ends.set_parallel(options);
  ends.open_output("out");
  ends.open_input("in");
  ends.translate_stream(dict, Mode::automatic, Case::respect);
  ends.finish();
  EXPECT_EQ(err.str(), "");
  std_out = out.str();
  failed = ends.failed();
  return files.get("/out").value_or("<none>");
}

// Through the stream ends, a regular input file: the same file, messages
// and status on every thread count, with and without a failing write.
TEST(ParallelTranslatorTest, FileToFileAsOnOneThread) {
  std::string text;
  for (int i = 0; i < 5000; ++i) text += i % 7 ? "hello sun " : "friend\r\n";
  for (const std::size_t fail_after :
       {std::string::npos, std::size_t{0}, std::size_t{9999}}) {
    std::string want_out, want_file;
    bool want_failed = false;
    {
      MemoryFileSystem files;
      files.put("/in", text);
      FaultFileSystem fs(files, FileFaults{.fail_after_bytes = fail_after});
      want_file = translate_file(fs, files, {.threads = 1, .chunk_size = 64}, want_out,
                                 want_failed);
    }
    EXPECT_EQ(want_failed, fail_after != std::string::npos);
    for (const std::size_t threads : {2, 3, 7}) {
      for (const std::size_t chunk : {5, 300, 4096}) {
        MemoryFileSystem files;
        files.put("/in", text);
        FaultFileSystem fs(files, FileFaults{.fail_after_bytes = fail_after});
        std::string got_out;
        bool got_failed = false;
        EXPECT_EQ(translate_file(fs, files, {.threads = threads, .chunk_size = chunk},
                                 got_out, got_failed),
                  want_file);
        EXPECT_EQ(got_out, want_out);
        EXPECT_EQ(got_failed, want_failed);
      }
    }
  }
}

}  // namespace
}  // namespace kez
