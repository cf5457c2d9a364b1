// Thresholds of the distributed firewall: the daemon's DFWThresholds
// message <-> FWThresholds_t, and its printed form.
#include "codec/QrelFWThresholds.h"

#include <cstring>
#include <string>

#include "codec/QrelFWConfigFile.h"
#include "lib/qrelfwlib/tarn.pb.h"
#include "qrelfw/FWCodecs.h"
#include "support/QrelFWException.h"
#include "support/QrelFWLog.h"
#include "support/QrelFWProtoWrite.h"

using namespace QrelFirewall;

namespace {

// Absent fields leave their slots as the caller had them.
void fromMessage(const tarn::DFWThresholds& m, FWThresholds_t* out) {
  // Only the runtime-get type is told apart; any other value that msgtype() returns is stored as a
  // set. This slot is written on each load, unlike those below.
  out->msgType = m.msgtype() == tarn::DFW_THRESHOLD_RUNTIME_GET ? FW_THRESHOLDS_RUNTIME_GET
                                                                : FW_THRESHOLDS_SET;
  // The percent slots are one byte wide, which holds 0 to 100 with room; the cast keeps the low
  // eight bits.
  if (m.has_configurecpupercent()) out->confCpu = static_cast<uint8_t>(m.configurecpupercent());
  if (m.has_currentcpupercent()) out->curCpu = static_cast<uint8_t>(m.currentcpupercent());
  if (m.has_configuremempercent()) out->confMem = static_cast<uint8_t>(m.configuremempercent());
  if (m.has_currentmempercent()) out->curMem = static_cast<uint8_t>(m.currentmempercent());
  // The message holds the rates as signed numbers and the struct as unsigned ones. toBytes casts
  // the other way, so a value such as 4294967295 travels as -1 and comes back unchanged.
  if (m.has_configurecps()) out->confCps = static_cast<uint32_t>(m.configurecps());
  if (m.has_currentcps()) out->curCps = static_cast<uint32_t>(m.currentcps());
}

// A type other than 0 and 1 has no message type, and a message without one
// is not a thresholds message: refused rather than written incomplete.
std::string toBytes(const FWThresholds_t& t) {
  tarn::DFWThresholds m;
  // There is no final else: with a msgType of 2 the field stays unset, and the serialize step
  // below is where that ends in the exception.
  if (t.msgType == FW_THRESHOLDS_SET)
    m.set_msgtype(tarn::DFW_THRESHOLD_SET);
  else if (t.msgType == FW_THRESHOLDS_RUNTIME_GET)
    m.set_msgtype(tarn::DFW_THRESHOLD_RUNTIME_GET);
  // The six values are set even when they are zero, so they count as present, and loading these
  // bytes overwrites each slot of the receiving struct.
  m.set_configurecpupercent(t.confCpu);
  m.set_currentcpupercent(t.curCpu);
  m.set_configuremempercent(t.confMem);
  m.set_currentmempercent(t.curMem);
  m.set_configurecps(static_cast<int32_t>(t.confCps));
  m.set_currentcps(static_cast<int32_t>(t.curCps));
  std::string bytes;
  if (!SerializeCompleteToString(m, &bytes))
    throw CUnsupportedException(FW_STATUS_PARSING_ERROR,
                                "cannot convert threshold config to binary");
  return bytes;
}

}  // namespace

FWStatus_t QrelFirewall::LoadDFWThresholds(const void* data, uint32_t length, FWThresholds_t* out) {
  if (!data || !out) return FW_STATUS_INVALID_ARGUMENT;
  CheckSchemaRuntime();
  tarn::DFWThresholds m;
  if (!ParseMessageBytes(&m, data, length)) {
    Log(LOG_ERR, "[ERROR] failed to parse thresholds req\n");
    return FW_STATUS_PARSING_ERROR;
  }
  // Since absent fields are skipped, a caller that needs known values for them has to fill *out
  // beforehand.
  fromMessage(m, out);
  return FW_STATUS_OK;
}

FWStatus_t QrelFirewall::LoadDFWThresholdsFile(const char* path, FWThresholds_t* out) {
  if (!path || !out) return FW_STATUS_INVALID_ARGUMENT;
  CheckSchemaRuntime();
  tarn::DFWThresholds m;
  // Reports its failures by throwing, so no status is checked here and fromMessage sees a parsed
  // message only.
  ReadMessageFile(path, &m, "failed to open DFW Thresholds config file",
                  "failed to parse DFW Thresholds config file");
  fromMessage(m, out);
  return FW_STATUS_OK;
}

FWStatus_t QrelFirewall::SaveDFWThresholdsFile(const char* path, const FWThresholds_t* thresholds) {
  if (!path || !thresholds) return FW_STATUS_INVALID_ARGUMENT;
  CheckSchemaRuntime();
  // Serialized before the path is used, so a refused msgType throws without reaching the file.
  const std::string bytes = toBytes(*thresholds);
  return SaveConfigBytes(bytes.data(), static_cast<uint32_t>(bytes.size()), path);
}

FWStatus_t QrelFirewall::EncodeDFWThresholds(const FWThresholds_t* thresholds, void* buffer,
                                             uint32_t size) {
  // A size of 0 is a buffer too small, as the header says.
  if (!thresholds || !buffer) return FW_STATUS_INVALID_ARGUMENT;
  CheckSchemaRuntime();
  const std::string bytes = toBytes(*thresholds);
  // An exact fit passes: 20 bytes go into a size of 20, while 19 throws. The test comes before the
  // copy, so the buffer is unchanged on failure.
  if (size < bytes.size())
    throw CUnsupportedException(FW_STATUS_BUFFER_TOO_SMALL,
                                "cannot copy serialized protobuf to provided buffer");
  std::memcpy(buffer, bytes.data(), bytes.size());
  return FW_STATUS_OK;
}

FWStatus_t QrelFirewall::PrintDFWThresholds(const FWThresholds_t* t, fw_file_printf_fn print,
                                            FILE* stream) {
  // The stream is not checked, only handed on; whether it may be null is up to the print function.
  if (!t || !print) return FW_STATUS_INVALID_ARGUMENT;
  print(stream, "Msg Type is %d\n", t->msgType);
  // The name has just two forms, so any value but the set type prints as runtime get; the number
  // on the line before shows what is really stored.
  print(stream, t->msgType != FW_THRESHOLDS_SET ? "Msg Type is QRELFW_THRESHOLDS_RUNTIME_GET\n"
                                                : "Msg Type is QRELFW_THRESHOLDS_SET\n");
  print(stream, "Conf cpu threshold is %d\n", t->confCpu);
  print(stream, "Current cpu is %d\n", t->curCpu);
  print(stream, "Conf mem threshold is %d\n", t->confMem);
  print(stream, "Current mem is %d\n", t->curMem);
  // The cast matches %d, which reads a signed int; the byte-wide values above are promoted to int
  // by themselves. A rate above 2147483647 prints as negative.
  print(stream, "Conf cps threshold is %d\n", static_cast<int>(t->confCps));
  print(stream, "Current cps is %d\n", static_cast<int>(t->curCps));
  return FW_STATUS_OK;
}
