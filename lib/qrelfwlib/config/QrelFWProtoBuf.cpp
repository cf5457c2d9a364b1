/*
 * Keeps a configuration message as raw bytes and writes those same bytes back out, whatever a
 * subclass has parsed from them. Saving by path prepares the write and then commits it; saving to
 * a file pointer goes through a string instead. Both reach serialize through the two callbacks
 * near the end, which take the object as a void pointer. Operations that only some configurations
 * support are refused here until a subclass overrides them.
 */
#include "config/QrelFWProtoBuf.h"

#include <algorithm>
#include <cstring>

#include "config/PBFileForm.h"
#include "support/QrelFWLog.h"
#include "support/QrelFWPreparedSave.h"

namespace QrelFirewall {

// An empty message still gets a one-byte buffer, so data() is not null; with length 0 the source
// pointer is not read and may be null.
CQrelFWProtoBuf::CQrelFWProtoBuf(const void* data, uint32_t length)
    : mData(new uint8_t[length == 0 ? 1 : length]), mLength(length) {
  if (length != 0) std::memcpy(mData.get(), data, length);
}

CQrelFWProtoBuf::CQrelFWProtoBuf(const char* path) {
  PBFileBytes file = ReadPBConfigFile(path);
  mData = std::move(file.data);
  mLength = file.length;
}

CQrelFWProtoBuf::~CQrelFWProtoBuf() {
  mData.reset();
  mLength = 0;
}

UtilStatus_t CQrelFWProtoBuf::serialize(std::fstream* output) const {
  return WritePBConfigFile(output, mData.get(), mLength);
}

UtilStatus_t CQrelFWProtoBuf::serialize(std::string* output) const {
  if (output == nullptr) return 0;
  output->assign(reinterpret_cast<const char*>(mData.get()), mLength);
  return 1;
}

FWStatus_t CQrelFWProtoBuf::save(const char* path) {
  PreparedSave save;
  if (!prepareSave(save, path) || !save.commit()) return FW_STATUS_CANNOT_SAVE_FILE;
  LogSaved(path);
  return FW_STATUS_OK;
}

bool CQrelFWProtoBuf::prepareSave(PreparedSave& save, const char* path) {
  // The callback turns the void pointer back into exactly this interface type, so the conversion
  // has to happen here: a pointer to another class type could hold a different address.
  auto* self = static_cast<IQrelProtoBufSerialize*>(this);
  return save.prepare(path, self, ProtoBufSerializeFileCallback);
}

void CQrelFWProtoBuf::LogSaved(const char* path) {
  Log(LOG_INFO, "[INFO] Successfully saved config to file %s\n", path);
}

FWStatus_t CQrelFWProtoBuf::save(FILE* fp) {
  auto* self = static_cast<IQrelProtoBufSerialize*>(this);
  if (!SerializeToFilePointer(fp, self, ProtoBufSerializeStringCallback))
    return FW_STATUS_CANNOT_SAVE_FILE;
  Log(LOG_INFO, "[INFO] Successfully saved config to file pointer\n");
  return FW_STATUS_OK;
}

FWStatus_t CQrelFWProtoBuf::modify(const PBUpdate_t*) {
  return FW_STATUS_NOT_SUPPORTED;
}

FWStatus_t CQrelFWProtoBuf::beginUpdate(CQrelFWProtoBuf*) {
  return FW_STATUS_NOT_SUPPORTED;
}

FWStatus_t CQrelFWProtoBuf::endUpdate() {
  return FW_STATUS_NOT_SUPPORTED;
}

const void* CQrelFWProtoBuf::getObject() const {
  return nullptr;
}

void CQrelFWProtoBuf::setContext(FWCfgType_t type, const std::string& id, uint64_t generationNumber,
                                 uint32_t flag) {
  std::memset(mContext.id, 0, sizeof mContext.id);
  // Copies at most one byte less than the field holds, so the zero fill above leaves a terminator:
  // with 64 bytes, a 70-character id keeps its first 63.
  std::memcpy(mContext.id, id.data(), std::min(id.size(), sizeof mContext.id - 1));
  mContext.cfgType = type;
  mContext.generationNumber = generationNumber;
  mContext.flag = flag;
}

FWStatus_t CQrelFWProtoBuf::getContext(PBContext_t* out) const {
  if (out == nullptr) return FW_STATUS_INVALID_ARGUMENT;
  *out = mContext;
  return FW_STATUS_OK;
}

UtilStatus_t ProtoBufSerializeFileCallback(void* object, void* output) {
  if (object == nullptr || output == nullptr) return 0;
  return static_cast<IQrelProtoBufSerialize*>(object)->serialize(
      static_cast<std::fstream*>(output));
}

UtilStatus_t ProtoBufSerializeStringCallback(void* object, void* output) {
  if (object == nullptr || output == nullptr) return 0;
  return static_cast<IQrelProtoBufSerialize*>(object)->serialize(static_cast<std::string*>(output));
}

// A failure is reported as an unknown error here, unlike in save(), which answers that the file
// cannot be saved.
int SaveProtoBufObject(const char* path, IQrelProtoBufSerialize* object) {
  if (!SafeSaveConfigFile(path, object, ProtoBufSerializeFileCallback))
    return FW_STATUS_UNKNOWN_ERROR;
  Log(LOG_INFO, "[INFO] Successfully saved config file %s\n", path);
  return FW_STATUS_OK;
}

}  // namespace QrelFirewall
