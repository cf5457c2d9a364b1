// A service instance as the store holds it, with the marks that carry it
// from an instance-set import to the next apply.
#pragma once

#include <optional>

#include "lib/qrelfwlib/tarn.pb.h"
#include "qrelfw/FWLib.h"
#include "service/TarnStatus.h"

namespace QrelTarn {

class CQrelTarnProtoBuf;

class CQrelTarnSiPB {
 public:
  CQrelTarnSiPB(const tarn::ServiceInstance& instance, CQrelTarnProtoBuf* store);

  // slotChanged then says whether the slot differs from the one the ports
  // were last reconciled with: a set loaded twice before its apply still
  // moves the instance.
  TarnStatus update(const tarn::ServiceInstance& instance);
  // An apply of type 1 reconciled the ports with the instance's slot.
  void slotApplied() { mAppliedSlot = slotNum(); }
  // Request 2, or 3 with `remove`: 0, 2 (a field too long), 8 (refused).
  TarnStatus sendToKernel(int remove) const;
  void dump(fw_pretty_printing_t fn, void* ctx) const;

  const tarn::ServiceInstance& message() const { return mInstance; }
  int slotNum() const { return mInstance.slotnum(); }
  bool deleted = false;
  bool slotChanged = true;

 private:
  tarn::ServiceInstance mInstance;
  CQrelTarnProtoBuf* mStore;
  std::optional<int> mAppliedSlot;
};

}  // namespace QrelTarn
