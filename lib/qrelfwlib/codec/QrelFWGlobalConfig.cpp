// Global switches: the daemon's GlobalConfiguration file <-> FWGlobalConfig_t.
#include "codec/QrelFWGlobalConfig.h"

#include <fstream>
#include <string>

#include "codec/QrelFWConfigFile.h"
#include "lib/qrelfwlib/tarn.pb.h"
#include "qrelfw/FWCodecs.h"
#include "support/QrelFWLog.h"
#include "support/QrelFWProtoWrite.h"
#include "support/QrelFWSafeSave.h"

using namespace QrelFirewall;

namespace {

using Message = tarn::GlobalConfiguration;

// Converts the global switches through one table, kFields, whose rows tie a flag bit to the
// message's has, get and set members, so a new switch needs one more row and no new branch. Loads
// start from the default flags and overlay the fields the message holds; saves write just the
// switches marked present. The two saves share toMessage and differ in output: a path is written
// through a std::fstream, an open FILE* from a std::string.
struct GlobalField {
  uint32_t bit;
  bool (Message::*has)() const;
  bool (Message::*get)() const;
  void (Message::*set)(bool);
};

const GlobalField kFields[] = {
    {FW_GLOBAL_L2_RULE_OPTIMIZE, &Message::has_l2ruleoptimize, &Message::l2ruleoptimize,
     &Message::set_l2ruleoptimize},
    {FW_GLOBAL_L3_RULE_OPTIMIZE, &Message::has_l3ruleoptimize, &Message::l3ruleoptimize,
     &Message::set_l3ruleoptimize},
    {FW_GLOBAL_TCP_STRICT, &Message::has_tcpstrictoption, &Message::tcpstrictoption,
     &Message::set_tcpstrictoption},
    {FW_GLOBAL_SHARE_CONTAINER, &Message::has_sharecontainer, &Message::sharecontainer,
     &Message::set_sharecontainer},
};

void fromMessage(const Message& m, FWGlobalConfig_t* out) {
  out->present = 0;
  // A switch missing from the message keeps its default here while its present bit stays clear, so
  // a later save leaves it out again. One that is given as false gets its present bit and loses
  // its flag, even where the default has it on.
  out->flags = FW_GLOBAL_DEFAULT_FLAGS;
  for (const GlobalField& f : kFields) {
    if (!(m.*f.has)()) continue;
    out->present |= f.bit;
    if ((m.*f.get)())
      out->flags |= f.bit;
    else
      out->flags &= ~f.bit;
  }
}

Message toMessage(const FWGlobalConfig_t& config) {
  Message m;
  // Presence and value are separate: a present bit with a clear flag calls set(false), which
  // writes the switch as off instead of dropping it.
  for (const GlobalField& f : kFields)
    if (config.present & f.bit) (m.*f.set)((config.flags & f.bit) != 0);
  return m;
}

UtilStatus_t saveGlobalConfigCallback(void* context, void* output) {
  // The safe save hands a std::fstream: its output part lies at an offset.
  return SerializeCompleteToOstream(*static_cast<Message*>(context),
                                    static_cast<std::fstream*>(output))
             ? UTIL_STATUS_SUCCESS
             : 0;
}

// The void pointers carry no type, so this one must be paired with a writer that passes a
// std::string; the compiler would not notice a swap with the stream callback.
UtilStatus_t saveGlobalConfigCallback2(void* context, void* output) {
  return SerializeCompleteToString(*static_cast<Message*>(context),
                                   static_cast<std::string*>(output))
             ? UTIL_STATUS_SUCCESS
             : 0;
}

}  // namespace

FWStatus_t QrelFirewall::LoadGlobalConfigFile(const char* path, FWGlobalConfig_t* out) {
  if (!path || !out) return FW_STATUS_INVALID_ARGUMENT;
  CheckSchemaRuntime();
  Message m;
  ReadMessageFile(path, &m, "failed to open global config file",
                  "failed to parse global config file");
  fromMessage(m, out);
  return FW_STATUS_OK;
}

FWStatus_t QrelFirewall::LoadGlobalConfig(const void* data, uint32_t length,
                                          FWGlobalConfig_t* out) {
  if (!data || !out) return FW_STATUS_INVALID_ARGUMENT;
  CheckSchemaRuntime();
  Message m;
  // Here a parse failure is logged and returned, not thrown as from the file load; *out is
  // untouched, since fromMessage runs only after success.
  if (!ParseMessageBytes(&m, data, length)) {
    Log(LOG_ERR, "[ERROR] failed to parse global config\n");
    return FW_STATUS_PARSING_ERROR;
  }
  fromMessage(m, out);
  return FW_STATUS_OK;
}

FWStatus_t QrelFirewall::SaveGlobalConfig(const char* path, const FWGlobalConfig_t* config) {
  if (!path || !config) return FW_STATUS_INVALID_ARGUMENT;
  CheckSchemaRuntime();
  Message m = toMessage(*config);
  // The writer gets a bare pointer to m, so the message has to live until the call returns.
  return SafeSaveConfigFile(path, &m, saveGlobalConfigCallback) ? FW_STATUS_OK
                                                                : FW_STATUS_INTERNAL_ERROR;
}

FWStatus_t QrelFirewall::SaveGlobalConfig2(FILE* stream, const FWGlobalConfig_t* config) {
  if (!stream || !config) return FW_STATUS_INVALID_ARGUMENT;
  CheckSchemaRuntime();
  Message m = toMessage(*config);
  return SerializeToFilePointer(stream, &m, saveGlobalConfigCallback2) ? FW_STATUS_OK
                                                                       : FW_STATUS_INTERNAL_ERROR;
}
