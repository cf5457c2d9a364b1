// A parse that waits for more text on one thread does not hold up or change
// a parse on another.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "LangParseHarness.h"
#include "QrelFWScanner.hpp"
#include "lang/FWParseError.h"

using namespace QrelFirewall;
using namespace QrelFirewall::testing;

namespace {

// Parses on two threads are made to overlap by feeding one of them through a pipe. parseStream
// drives the scanner and parser directly on the pipe's stream, and StreamParse carries the outcome
// back to the test thread. Each test writes some statements, lets the second thread run into the
// empty pipe, completes a parseText of its own, then writes the rest and closes the pipe. The
// StreamParse may be read only after join, and its list is deleted by the test.
struct StreamParse {
  int result = -1;
  FWStatus_t status = 0;
  CQrelFWCmdList* list = nullptr;
};

StreamParse parseStream(FILE* stream) {
  StreamParse parse;
  FWParseError_t record{};
  CQrelFWCmdConfig* config = nullptr;
  yyscan_t scanner = nullptr;
  yylex_init(&scanner);
  // The error record is attached before parsing starts and lives in this frame, so it outlasts the
  // scanner. The stream remains open after yylex_destroy; the caller closes it.
  yyset_extra(&record, scanner);
  yyset_in(stream, scanner);
  parse.result = yyparse(&parse.status, scanner, "pipe", &parse.list, &config);
  yylex_destroy(scanner);
  return parse;
}

TEST(ParserThreads, APausedParseDoesNotHoldUpOrChangeAnother) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  FILE* reading = fdopen(fds[0], "r");
  ASSERT_NE(reading, nullptr);
  const char* first = "create ruleset 'a' of vnic 12345678-1234-1234-1234-123456789abc.001;\n";
  ASSERT_EQ(write(fds[1], first, std::strlen(first)), static_cast<ssize_t>(std::strlen(first)));

  StreamParse paused;
  std::thread waiting([&] { paused = parseStream(reading); });
  // A read on an empty pipe blocks while the write end is open, so this pause lets the other parse
  // get stuck between statements.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));

  ParseOutcome meanwhile = parseText("create ruleset 'b';");
  ASSERT_EQ(meanwhile.result, 0) << onlyError(meanwhile);
  EXPECT_EQ(meanwhile.commands->at(0)->getPort().type(), 0u);
  EXPECT_EQ(meanwhile.commands->at(0)->getPort().agent(), "ostrel-sfw");

  const char* rest = "create ruleset 'c';\n";
  ASSERT_EQ(write(fds[1], rest, std::strlen(rest)), static_cast<ssize_t>(std::strlen(rest)));
  // Closing the write end is what gives the scanner its end of file; without it the join would
  // wait for good.
  close(fds[1]);
  waiting.join();
  std::fclose(reading);
  EXPECT_EQ(paused.result, 0);
  ASSERT_NE(paused.list, nullptr);
  EXPECT_EQ(paused.list->size(), 2u);
  EXPECT_EQ(paused.list->at(0)->getPort().type(), 1u);
  delete paused.list;
}

TEST(ParserThreads, ADefaultAgentOfAPausedParseStaysInThatParse) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  FILE* reading = fdopen(fds[0], "r");
  ASSERT_NE(reading, nullptr);
  const char* first =
      "config default agent 'fw2' and pyxport 12345678-1234-1234-1234-123456789abc.001;\n"
      "describe spoofguard;\n";
  ASSERT_EQ(write(fds[1], first, std::strlen(first)), static_cast<ssize_t>(std::strlen(first)));

  StreamParse paused;
  std::thread waiting([&] { paused = parseStream(reading); });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));

  // The first command names no port and the second names one without an agent, so both ways of
  // taking the default agent are tried.
  ParseOutcome meanwhile = parseText(
      "describe spoofguard; describe spoofguard of vnic "
      "12345678-1234-1234-1234-123456789abc.002;");
  ASSERT_EQ(meanwhile.result, 0) << onlyError(meanwhile);
  EXPECT_EQ(meanwhile.commands->at(0)->getPort().type(), 0u);
  EXPECT_EQ(meanwhile.commands->at(0)->getPort().agent(), "ostrel-sfw");
  EXPECT_EQ(meanwhile.commands->at(1)->getPort().agent(), "ostrel-sfw");

  const char* rest = "describe stat of kif;\n";
  ASSERT_EQ(write(fds[1], rest, std::strlen(rest)), static_cast<ssize_t>(std::strlen(rest)));
  close(fds[1]);
  waiting.join();
  std::fclose(reading);
  EXPECT_EQ(paused.result, 0);
  ASSERT_NE(paused.list, nullptr);
  // Three statements give two commands, as the config line sets defaults and adds nothing to the
  // list. One describe came before the pause and one after it, and both must carry fw2 and the
  // pyxport.
  ASSERT_EQ(paused.list->size(), 2u);
  for (size_t i = 0; i < paused.list->size(); ++i) {
    EXPECT_EQ(paused.list->at(i)->getPort().agent(), "fw2");
    EXPECT_EQ(paused.list->at(i)->getPort().type(), 2u);
  }
  delete paused.list;
}

}  // namespace
