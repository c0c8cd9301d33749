/*
 * Hands lists of arguments, without the program's name, to ParseCommandLine and checks the options
 * or the error it returns. Options and names may be mixed; the first name is the drop file, and
 * the names after it form the configuration's path. NamesNoDropFile is tested apart because it
 * must answer for argument lists that ParseCommandLine rejects. Error texts are compared in full,
 * so a change of wording in the parser has to be made here too. The tests share no state.
 */
#include "session/command_line.h"

#include <gtest/gtest.h>

using namespace vorda;

namespace {

using Args = std::vector<std::string>;

// Leading blanks of the drop file are dropped and its letters raised, while the configuration
// keeps its case. After "--" even "--check" is a name, and a lone "-" is a name, not an option.
TEST(CommandLine, DropFileAndConfiguration) {
  struct Case {
    Args args;
    const char* dropFile;
    const char* config;
  } cases[] = {
      {{}, "", "VORDA.CFG"},
      {{"c:\\bbs\\door.sys"}, "C:\\BBS\\DOOR.SYS", "VORDA.CFG"},
      {{"door.sys", "my", "door.cfg"}, "DOOR.SYS", "my door.cfg"},  // joined by single blanks, case kept
      {{"/bbs/node 1/door.sys"}, "/BBS/NODE 1/DOOR.SYS", "VORDA.CFG"},
      {{"  door.sys"}, "DOOR.SYS", "VORDA.CFG"},
      {{"--", "--check", "x.cfg"}, "--CHECK", "x.cfg"},
      {{"-"}, "-", "VORDA.CFG"},
      {{"--stdio", "DOOR.SYS", "--utf8", "CFG"}, "DOOR.SYS", "CFG"},
  };
  for (const auto& c : cases) {
    ParsedCommandLine p = ParseCommandLine(c.args);
    // ok() comes first because the options of a failed parse say nothing about these rules.
    ASSERT_TRUE(p.ok()) << p.error;
    EXPECT_EQ(p.options.dropFilePath, c.dropFile);
    EXPECT_EQ(p.options.configPath, c.config);
  }
}

// dropFileName is what was typed, less its leading blanks. It is needed where file names differ by
// case, since the upper-case path can't be turned back.
TEST(CommandLine, TheDropFileIsKeptAsGivenBesideItsUpperCase) {
  ParsedCommandLine p = ParseCommandLine({"--local", "  /bbs/Node1/door.sys"});
  ASSERT_TRUE(p.ok()) << p.error;
  EXPECT_TRUE(p.options.local);
  EXPECT_EQ(p.options.dropFileName, "/bbs/Node1/door.sys");
  EXPECT_EQ(p.options.dropFilePath, "/BBS/NODE1/DOOR.SYS");
}

// The answer needs the options' rules, not just a search for a word without dashes: the 5 after
// "--socket" is a value, and "--local" makes a given DOOR.SYS count as none.
TEST(CommandLine, NamesNoDropFileEvenWhenItDoesNotParse) {
  struct Case {
    Args args;
    bool none;
  } cases[] = {
      {{}, true},
      {{"--bogus"}, true},
      {{"--socket", "5", "--telnet"}, true},  // 5 is the option's value
      {{"--socket=5", "DOOR32.SYS"}, false},
      {{"--bogus", "DOOR.SYS"}, false},
      {{"DOOR.SYS", "--local"}, true},
      {{"--", "DOOR.SYS"}, false},
      {{"--"}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(NamesNoDropFile(c.args), c.none) << ::testing::PrintToString(c.args);
}

// A value may follow '=' or be the next argument.
TEST(CommandLine, Options) {
  auto p = ParseCommandLine({"--check", "--telnet", "--utf8", "--socket=5", "--console=/dev/tty3", "DOOR.SYS"});
  ASSERT_TRUE(p.ok()) << p.error;
  EXPECT_TRUE(p.options.check);
  EXPECT_TRUE(p.options.telnet);
  EXPECT_TRUE(p.options.utf8);
  EXPECT_EQ(p.options.transport, TransportOption::Socket);
  EXPECT_EQ(p.options.socketFd, 5);
  EXPECT_EQ(p.options.consoleTty, "/dev/tty3");
  EXPECT_FALSE(p.options.help);

  // The brackets part the colons of an IPv6 address from the one before the port, and are not kept
  // in the host.
  p = ParseCommandLine({"--connect", "[::1]:2323"});
  ASSERT_TRUE(p.ok()) << p.error;
  EXPECT_EQ(p.options.transport, TransportOption::Connect);
  EXPECT_EQ(p.options.connectHost, "::1");
  EXPECT_EQ(p.options.connectPort, 2323);

  p = ParseCommandLine({"--unix=/run/bbs/door.sock"});
  EXPECT_EQ(p.options.transport, TransportOption::Unix);
  EXPECT_EQ(p.options.unixPath, "/run/bbs/door.sock");
  p = ParseCommandLine({"--device=/dev/ttyS1", "--help", "--version"});
  EXPECT_EQ(p.options.transport, TransportOption::Device);
  EXPECT_EQ(p.options.devicePath, "/dev/ttyS1");
  EXPECT_TRUE(p.options.help && p.options.version);
  p = ParseCommandLine({"--stdio"});
  EXPECT_EQ(p.options.transport, TransportOption::Stdio);
  // Without '=' the format falls back to ascii; the next argument is not taken as its value, as
  // the bad-option cases show with "json".
  p = ParseCommandLine({"--standings"});
  EXPECT_TRUE(p.options.standings);
  EXPECT_EQ(p.options.standingsFormat, StandingsFormat::Ascii);
  p = ParseCommandLine({"--standings=json"});
  EXPECT_EQ(p.options.standingsFormat, StandingsFormat::Json);
}

// Each case breaks one rule. Port 65536 is one past the highest, ":23" lacks a host, and "--unix="
// has a value, though an empty one, so its message differs from that of a bare "--socket".
TEST(CommandLine, BadOptionsAreNamed) {
  struct Case {
    Args args;
    const char* error;
  } cases[] = {
      {{"--frobnicate", "DOOR.SYS"}, "unrecognized option '--frobnicate'"},
      {{"-x"}, "unrecognized option '-x'"},
      {{"--check=yes"}, "option '--check' takes no value"},
      {{"--socket=five"}, "option '--socket' needs a file descriptor number, not 'five'"},
      {{"--socket=-1"}, "option '--socket' needs a file descriptor number, not '-1'"},
      {{"--socket"}, "option '--socket' needs a value"},
      {{"--connect=localhost"}, "option '--connect' needs HOST:PORT with a port from 1 to 65535, not 'localhost'"},
      {{"--connect=:23"}, "option '--connect' needs HOST:PORT with a port from 1 to 65535, not ':23'"},
      {{"--connect=h:65536"}, "option '--connect' needs HOST:PORT with a port from 1 to 65535, not 'h:65536'"},
      {{"--unix="}, "option '--unix' needs a socket's path"},
      {{"--stdio", "--socket=3"}, "only one transport may be given: --stdio and --socket"},
      {{"--standings=ANSI"}, "option '--standings' takes ascii, ansi, utf8 or json, not 'ANSI'"},
      {{"--standings", "json"},
       "option '--standings' takes no drop file (its format goes after '=', as in --standings=json)"},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseCommandLine(c.args).error, c.error);
}

TEST(CommandLine, HelpNamesEveryOption) {
  std::string usage = UsageText();
  // The spellings include the value's placeholder, as the help prints it. The list is kept by
  // hand: a new option isn't checked until it is added.
  for (const char* option : {"--check", "--help", "--version", "--stdio", "--socket=FD", "--telnet",
                             "--connect=HOST:PORT", "--unix=PATH", "--device=PATH", "--utf8", "--console=TTY",
                             "--standings[=FORMAT]"})
    EXPECT_NE(usage.find(option), std::string::npos) << option;
}

}  // namespace
