/*
 * Holds one service instance message and sends it to the kernel as a fixed-layout record, either
 * to apply the instance or to delete it. update() replaces the message and works out slotChanged
 * against the slot that slotApplied() last recorded; sendToKernel() builds its record from
 * whatever message is held at that moment. dump() prints the same message through the caller's
 * print function and changes nothing.
 */
#include "service/QrelTarnSiPB.h"

#include <string>
#include <vector>

#include "byteorder/ByteOrder.h"
#include "service/QrelTarnProtoBuf.h"
#include "service/TarnIoctl.h"
#include "service/TarnKernelRecords.h"
#include "service/TarnLog.h"
#include "service/TarnNames.h"

namespace QrelTarn {

CQrelTarnSiPB::CQrelTarnSiPB(const tarn::ServiceInstance& instance, CQrelTarnProtoBuf* store)
    : mInstance(instance), mStore(store) {}

TarnStatus CQrelTarnSiPB::update(const tarn::ServiceInstance& instance) {
  // Compared with the applied slot, not with the message being replaced: with slot 4 applied, two
  // loads of slot 5 both give true, and a load back to 4 gives false. With no slot applied yet it
  // is true.
  slotChanged = !mAppliedSlot || instance.slotnum() != *mAppliedSlot;
  mInstance = instance;
  // An instance that is updated again is no longer marked as deleted.
  deleted = false;
  return TarnStatus::Ok;
}

TarnStatus CQrelTarnSiPB::sendToKernel(int remove) const {
  std::vector<uint8_t> record;
  if (TarnStatus rc = BuildInstanceRecord(mInstance, record); rc != TarnStatus::Ok) return rc;
  if (TarnDebugOn()) {
    using namespace StoreInstanceRecord;
    const uint8_t* rec = record.data();
    const std::string line1 = "Sending SI IOCTL..id:" + mInstance.id() +
                              " name:" + ByteOrder::LE::getText(rec, kName, kNameWidth);
    const std::string line2 =
        " deplType:" + std::to_string(ByteOrder::LE::get32(rec, kDeployType)) +
        " prot:" + std::to_string(ByteOrder::LE::get32(rec, kTransport)) +
        " addr:" + ByteOrder::LE::getText(rec, kAddress, kAddressWidth);
    // A zero byte has to become an empty string: kept as a character it would end the text at
    // c_str(), and the mac after it would be missing from the log.
    const char flip = static_cast<char>(ByteOrder::LE::get8(rec, kGreFlip));
    const std::string line3 =
        " key:" + std::to_string(ByteOrder::LE::get32(rec, kGreKey)) +
        " flags:" + std::to_string(ByteOrder::LE::get32(rec, kGreFlags)) +
        " encap proto:" + std::to_string(ByteOrder::LE::get32(rec, kGreEncap)) +
        " flip:" + std::string(flip ? 1 : 0, flip) +
        " mac:" + ByteOrder::LE::getText(rec, kGreMac, kMacWidth);
    for (const std::string* line : {&line1, &line2, &line3})
      Log(LOG_DEBUG, "[DEBUG(%s)] %s\n", TarnLogName(), line->c_str());
  }
  const uint32_t request = remove ? kReqDeleteInstance : kReqApplyInstance;
  if (TarnIoctl(mStore->device(), request, record.data(), StoreInstanceRecord::kSize) != 0) {
    Log(LOG_ERR, "[ERROR] Error sending IOCTL cmd %d for instance %s\n", static_cast<int>(request),
        mInstance.id().c_str());
    return TarnStatus::KernelRefused;
  }
  return TarnStatus::Ok;
}

void CQrelTarnSiPB::dump(fw_pretty_printing_t fn, void* ctx) const {
  const auto& attrs = mInstance.transportattributes().attributes();
  fn(ctx, "Service instance %s {\n", mInstance.id().c_str());
  fn(ctx, "  Name       : %s\n", mInstance.name().c_str());
  fn(ctx, "  Generation : %llu\n", static_cast<unsigned long long>(mInstance.generationnumber()));
  fn(ctx, "  SlotNum    : %d\n", mInstance.slotnum());
  fn(ctx, "  Impl Type  : %s\n", ImplementationTypeName(mInstance.implementationtype()));
  fn(ctx, "  Transport  : %s\n", TransportTypeName(mInstance.transporttype()));
  fn(ctx, "  Attr Count : %u\n", static_cast<unsigned>(attrs.size()));
  if (attrs.empty()) {
    fn(ctx, "}\n");
    return;
  }
  fn(ctx, "  {\n");
  for (const auto& attr : attrs) fn(ctx, "    %s : %s\n", attr.key().c_str(), attr.value().c_str());
  fn(ctx, "  }\n");
  fn(ctx, "}\n");
}

}  // namespace QrelTarn
