// The spoofguard printout: the message as stored, and for the dump also the
// entries as loaded.
#include <memory>

#include "config/PBNameTables.h"
#include "config/QrelFWProtoBufSpoofguard.h"
#include "lib/qrelfwlib/tarn.pb.h"
#include "model/QrelFWAddress.h"
#include "support/QrelFWProtoRead.h"

namespace QrelFirewall {

namespace {

// Writes the spoofguard configuration as text through the caller's print function. print() parses
// the stored bytes again and shows the message as it was received, while dump() adds the entries
// that loading made of it. Comparing the two parts shows what loading changed, such as vNICs
// skipped for a bad uuid or duplicates reduced to one. Each banner title must bring its own
// newline.
void banner(fw_pretty_printing_t fn, void* ctx, const char* title) {
  fn(ctx, "##################################################\n");
  fn(ctx, "%s", title);
  fn(ctx, "##################################################\n");
}

}  // namespace

FWStatus_t CQrelFWProtoBufSpoofguard::print(fw_pretty_printing_t fn, void* ctx) const {
  if (fn == nullptr) return FW_STATUS_INVALID_ARGUMENT;
  tarn::SpoofguardSet set;
  if (!ParseCompleteFromArray(&set, data(), length())) {
    fn(ctx, "Failed to parse spoofguard message\n");
    return FW_STATUS_INVALID_ARGUMENT;
  }
  banner(fn, ctx, "#            spoofguard message dump             #\n");
  fn(ctx, "ActionType : %s\n", PBActionTypeName(set.action()));
  fn(ctx, "Id         : %s\n", set.id().c_str());
  fn(ctx, "Generation : %llu\n", static_cast<unsigned long long>(set.generationnumber()));
  fn(ctx, "Vnic Count : %u\n", static_cast<unsigned>(set.vniclist_size()));
  for (const tarn::VnicData& vnic : set.vniclist()) {
    fn(ctx, "vnic %s\n", vnic.vnicuuid().c_str());
    fn(ctx, "{\n");
    fn(ctx, "  Enabled  : %s\n", vnic.enabled() ? "true" : "false");
    // Shown only when the message sets the field. The loaded entries do not keep it, so the dump's
    // second part has no such line.
    if (vnic.has_tofu()) fn(ctx, "  TOFU     : %s\n", vnic.tofu() ? "true" : "false");
    fn(ctx, "  MAC      : %s\n", vnic.vnicmac().c_str());
    fn(ctx, "  IP       :");
    for (const std::string& ip : vnic.vnicip()) fn(ctx, " %s", ip.c_str());
    fn(ctx, "\n");
    fn(ctx, "}\n");
  }
  return FW_STATUS_OK;
}

FWStatus_t CQrelFWProtoBufSpoofguard::dump(fw_pretty_printing_t fn, void* ctx) const {
  if (fn == nullptr) return FW_STATUS_INVALID_ARGUMENT;
  // The status is ignored on purpose of the flow: if the message does not parse, its failure line
  // is printed and the loaded entries still follow.
  print(fn, ctx);
  banner(fn, ctx, "#         spoofguard data structure dump         #\n");
  // Follows the map's key order, which may differ from the message order above.
  for (const auto& [id, entry] : mEntries) {
    fn(ctx, "vnic %s\n", PBVnicText(id).c_str());
    fn(ctx, "{\n");
    fn(ctx, "  Enabled  : %s\n", entry.enabled ? "true" : "false");
    std::unique_ptr<CQrelFWAddress> mac(CQrelFWAddress::newFromMsgBuf(&entry.mac));
    // A record that yields no address object prints as an empty MAC.
    fn(ctx, "  MAC      : %s\n", mac ? mac->toString().c_str() : "");
    fn(ctx, "  IP       : ");
    PrintAddrSet(fn, ctx, entry.ips);
    fn(ctx, "\n");
    fn(ctx, "}\n");
  }
  return FW_STATUS_OK;
}

}  // namespace QrelFirewall
