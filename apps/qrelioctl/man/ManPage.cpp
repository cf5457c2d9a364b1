// Writes the manual page qrelioctl(8): the page's fixed sections come from a
// template, the COMMANDS section from the command table itself, each row with
// the usage text its handler prints for -h and the status it exits with,
// followed by the template's note for that command, if any.
// Built and run at build time, so the page cannot drift from the program.
//
// usage: qrelioctl-manpage TEMPLATE OUTPUT
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

#include "CommandTable.h"
#include "man/RoffText.h"

namespace {

const char kMarker[] = "@COMMANDS@\n";

// A note on one command, kept in the template as
//   .\" @NOTE name
//   roff lines
//   .\" @END
// and printed after that command's usage.
const char kNoteStart[] = ".\\\" @NOTE ";
const char kNoteEnd[] = ".\\\" @END\n";

using Notes = std::map<std::string, std::string>;

// Cuts every note out of `page`; false (after saying why) for a note without
// its end, or a second note on one command.
bool takeNotes(std::string& page, Notes& notes) {
  for (std::size_t at; (at = page.find(kNoteStart)) != std::string::npos;) {
    const std::size_t nameAt = at + sizeof kNoteStart - 1;
    const std::size_t bodyAt = page.find('\n', nameAt);
    const std::size_t endAt = bodyAt == std::string::npos ? bodyAt : page.find(kNoteEnd, bodyAt);
    if (endAt == std::string::npos) {
      std::cerr << "qrelioctl-manpage: a note without its end: " << page.substr(at, 40) << "\n";
      return false;
    }
    const std::string name = page.substr(nameAt, bodyAt - nameAt);
    if (!notes.emplace(name, page.substr(bodyAt + 1, endAt - bodyAt - 1)).second) {
      std::cerr << "qrelioctl-manpage: two notes on " << name << "\n";
      return false;
    }
    page.erase(at, endAt + sizeof kNoteEnd - 1 - at);
  }
  return true;
}

struct HelpRun {
  std::string output;
  int status = -1;
};

// Runs the row's handler as `qrelioctl <name> -h` in a child process, whose
// standard output comes back through a pipe.
HelpRun runHelp(const Qrelioctl::Command& command) {
  HelpRun run;
  int fds[2];
  if (pipe(fds) != 0) return run;
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return run;
  }
  if (pid == 0) {
    close(fds[0]);
    dup2(fds[1], STDOUT_FILENO);
    close(fds[1]);
    char program[] = "qrelioctl";
    std::string name = command.name;
    char help[] = "-h";
    char* argv[] = {program, name.data(), help, nullptr};
    const int status = command.run(3, argv);
    std::fflush(nullptr);
    _exit(status);
  }
  close(fds[1]);
  char buffer[4096];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0) run.output.append(buffer, n);
  close(fds[0]);
  int wstatus = 0;
  if (waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus)) run.status = WEXITSTATUS(wstatus);
  return run;
}

bool commandsSection(std::ostream& out, Notes& notes) {
  for (auto row = Qrelioctl::commandsBegin(); row != Qrelioctl::commandsEnd(); ++row) {
    const Qrelioctl::Command* c = *row;
    const HelpRun run = runHelp(*c);
    if (run.status < 0 || run.output.empty()) {
      std::cerr << "qrelioctl-manpage: " << c->name << " -h: no usage text\n";
      return false;
    }
    out << ".SS " << Qrelioctl::roffText(c->name) << "\n"
        << Qrelioctl::roffText(c->help) << ".\n"
        << ".PP\n.nf\n"
        << Qrelioctl::roffLiteral(run.output) << ".fi\n"
        << ".PP\n\\fB\\-h\\fR exits with status " << run.status << ".\n";
    if (auto note = notes.find(c->name); note != notes.end()) {
      out << ".PP\n" << note->second;
      notes.erase(note);
    }
  }
  // A note on a command the table does not have would be lost.
  for (const auto& [name, text] : notes)
    std::cerr << "qrelioctl-manpage: a note on " << name << ", which is no command\n";
  return notes.empty();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: qrelioctl-manpage TEMPLATE OUTPUT\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  std::string page((std::istreambuf_iterator<char>(in)), {});
  Notes notes;
  if (!takeNotes(page, notes)) return 1;
  const std::size_t at = page.find(kMarker);
  if (!in || at == std::string::npos) {
    std::cerr << "qrelioctl-manpage: " << argv[1] << ": no "
              << "@COMMANDS@ line\n";
    return 1;
  }
  std::ostringstream commands;
  if (!commandsSection(commands, notes)) return 1;
  std::ofstream out(argv[2], std::ios::trunc);
  out << page.substr(0, at) << commands.str() << page.substr(at + sizeof kMarker - 1);
  out.close();
  if (!out) {
    std::cerr << "qrelioctl-manpage: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
