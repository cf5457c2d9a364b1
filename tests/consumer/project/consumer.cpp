// Parses a rule text through the public header and runs it into a file
// channel; refuses a text with a syntax error.  Prints one line per step and
// exits 1 at the first that fails.
#include <qrelfw/FWConfigText.h>
#include <qrelfw/FWLib.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

namespace {

const char kRules[] =
    "create addrset 'servers' with { 10.0.0.1, 10.0.0.2 };\n"
    "create ruleset 'web' with {\n"
    "  rule 10 in protocol tcp from any to addrset 'servers' port 443 accept;\n"
    "};\n";

bool check(bool ok, const char* what) {
  std::printf("%s: %s\n", what, ok ? "ok" : "FAILED");
  return ok;
}

long fileSize(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: consumer OUTPUT-FILE\n");
    return 2;
  }
  const std::string out = argv[1];
#ifdef QREL_PROTO_FILE
  if (!check(fileSize(QREL_PROTO_FILE) > 0, "schema installed")) return 1;
#endif
  FWLibHandle_t none = nullptr;
  FWFileHandle_t cmds = nullptr;
  if (!check(FW_LoadConfigString(kRules, &none, &cmds) == FW_STATUS_OK && cmds != nullptr, "parse"))
    return 1;

  const char* options[] = {"FWIOFileName", out.c_str()};
  FWLibHandle_t lib = nullptr;
  if (!check(
          FW_Initialize(FW_LIB_VERSION, "consumer", FW_IO_FILE, 2, options, &lib) == FW_STATUS_OK,
          "file channel"))
    return 1;
  const FWStatus_t status = FW_EvaluateConfigFile(lib, cmds, nullptr, 0);
  FW_Exit(lib);
  FW_FreeConfigFile(cmds);
  if (!check(status == FW_STATUS_OK && fileSize(out) > 0, "run")) return 1;

  FWFileHandle_t bad = nullptr;
  if (!check(FW_LoadConfigString("create ruleset;", &none, &bad) == FW_STATUS_PARSING_ERROR &&
                 bad == nullptr,
             "syntax error refused"))
    return 1;
  return 0;
}
