// Parameter lists and data buffers of the system-information client.
//
// A parameter list is one block handed to the kernel unchanged: a 64-byte
// header, `capacity` entries of 40 bytes, then an optional inline data area.
// Every offset below is part of the kernel interface (little-endian).  An
// entry holds either a 64-bit integer or data (a string with its NUL); data
// lives in the inline area (base = the block) or in a separately allocated
// buffer.  Only "packed" lists (all data inline) go to the kernel.
//
// Growing replaces the block, so callers hold a list through a handle, a
// one-word cell that points at the current block.
//
// All memory is taken through kiqAllocFunc / kiqFreeFunc so a host process
// (or a test) can replace the allocator.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zuksysinfo/KiqStatus.h"

// ---- block layout ----------------------------------------------------------
namespace KiqLayout {
inline constexpr uint32_t kHeaderSize = 64;
inline constexpr uint32_t kEntrySize = 40;
// header
inline constexpr size_t kType = 0;
inline constexpr size_t kFlags = 4;
inline constexpr size_t kCount = 8;
inline constexpr size_t kInstances = 12;
inline constexpr size_t kCapacity = 16;
inline constexpr size_t kEntriesSize = 20;
inline constexpr size_t kDataUsed = 24;
inline constexpr size_t kInlineCapacity = 28;
inline constexpr size_t kNextFree = 32;
inline constexpr size_t kBase = 40;
// entry
inline constexpr size_t kKind = 0;
inline constexpr size_t kInt = 4;
inline constexpr size_t kDataBase = 12;
inline constexpr size_t kDataOffset = 28;
inline constexpr size_t kDataLength = 36;

inline constexpr uint8_t kFlagFixed = 0x01;
inline constexpr uint8_t kFlagInlineOnly = 0x02;
inline constexpr uint32_t kKindInt = 0;
inline constexpr uint32_t kKindData = 1;
inline constexpr uint32_t kListPlain = 0;
inline constexpr uint32_t kListInstance = 1;

inline constexpr uint32_t kDefaultCapacity = 16;
inline constexpr uint32_t kMaxStringData = 2048;  // one data entry, NUL included
}  // namespace KiqLayout

struct KiqParamList {
  uint8_t* block;
};
using KiqParamHandle = KiqParamList*;

extern void* (*kiqAllocFunc)(size_t size);
extern void (*kiqFreeFunc)(void* ptr);

// ---- lists ---------------------------------------------------------------
KiqParamHandle KiqParam_New(uint32_t type, uint32_t capacity);
KiqParamHandle KiqParam_NewWithData(uint32_t type, uint32_t capacity, uint32_t dataBytes);
// The general form: flags are KiqLayout::kFlagFixed / kFlagInlineOnly.
KiqParamHandle KiqParam_Create(uint32_t type, uint32_t capacity, uint32_t dataBytes, uint8_t flags);
KIQ_Status KiqParam_Destroy(KiqParamHandle h);

KIQ_Status KiqParam_AddInt(KiqParamHandle h, int64_t value);
KIQ_Status KiqParam_PrependInt(KiqParamHandle h, int64_t value);
KIQ_Status KiqParam_AddString(KiqParamHandle h, const char* text);
KIQ_Status KiqParam_PrependString(KiqParamHandle h, const char* text);
KIQ_Status KiqParam_AddLongString(KiqParamHandle h, const char* text);
KIQ_Status KiqParam_Remove(KiqParamHandle h, uint32_t index);
KIQ_Status KiqParam_RemoveLast(KiqParamHandle h);

KiqParamHandle KiqParam_Copy(KiqParamHandle h, uint32_t from);
KiqParamHandle KiqParam_CopyGrow(KiqParamHandle h, uint32_t from, uint32_t extraEntries,
                                 uint32_t extraData);

KIQ_Status KiqParam_SetInt(KiqParamHandle h, uint32_t index, uint64_t value);
// Makes entry `index` a data entry holding a separately allocated copy.
KIQ_Status KiqParam_SetString(KiqParamHandle h, uint32_t index, const char* text);

KIQ_Status KiqParam_GetInt64(KiqParamHandle h, uint32_t index, int64_t* out);
KIQ_Status KiqParam_GetU32(KiqParamHandle h, uint32_t index, uint32_t* out);
KIQ_Status KiqParam_GetU16(KiqParamHandle h, uint32_t index, uint16_t* out);
KIQ_Status KiqParam_GetU8(KiqParamHandle h, uint32_t index, uint8_t* out);
KIQ_Status KiqParam_GetRawU32(KiqParamHandle h, uint32_t index, uint32_t* out);
KIQ_Status KiqParam_GetString(KiqParamHandle h, uint32_t index, const char** out);
KIQ_Status KiqParam_GetLongString(KiqParamHandle h, uint32_t index, uint32_t bufSize,
                                  uint32_t* nextIndex, char* buf);

bool KiqParam_FindInt(KiqParamHandle h, int64_t value);
bool KiqParam_FindString(KiqParamHandle h, const char* text);
// Raw 40-byte entries; data is read at base + offset.
bool KiqParam_EntriesEqual(const uint8_t* a, const uint8_t* b);
const uint8_t* KiqParam_Entry(KiqParamHandle h, uint32_t index);
// Where an entry's data lies (base + offset).
const uint8_t* KiqParam_EntryData(const uint8_t* entry);

uint32_t KiqParam_Count(KiqParamHandle h);
uint32_t KiqParam_Capacity(KiqParamHandle h);
uint32_t KiqParam_Type(KiqParamHandle h);
uint32_t KiqParam_InstanceCount(KiqParamHandle h);
uint32_t KiqParam_UsedSize(KiqParamHandle h);
uint32_t KiqParam_AllocSize(KiqParamHandle h);
bool KiqParam_IsPacked(KiqParamHandle h);
uint32_t KiqParam_HeaderSize();
uint8_t* KiqParam_Block(KiqParamHandle h);

// Checks a block that the kernel rewrote against the layout the client made:
// the shape fields unchanged, counts within capacity, and every data entry
// inside the inline area.  KIQ_OK or KIQ_BAD_ARGUMENT.
KIQ_Status KiqParam_ValidateReply(KiqParamHandle h, uint32_t expectCapacity,
                                  uint32_t expectInlineCapacity);

// ---- data buffers ----------------------------------------------------------
// {u32 capacity, u32 length, capacity bytes}; a call is handed capacity + 8.
struct KiqBlob;
KiqBlob* KiqBlob_New(uint32_t capacity, const void* data, uint32_t length);
void KiqBlob_Free(KiqBlob* blob);
uint32_t KiqBlob_Size(const KiqBlob* blob);
uint32_t KiqBlob_Length(const KiqBlob* blob);
void* KiqBlob_Set(KiqBlob* blob, const void* data, uint32_t length);
const void* KiqBlob_Data(const KiqBlob* blob);
// The whole buffer as handed to a call (KiqBlob_Size bytes).
uint8_t* KiqBlob_Raw(KiqBlob* blob);

// ---- texts -----------------------------------------------------------------
char* KiqJoinName(const char* a, const char* b);
KIQ_Status KiqStrDup(const char* text, char** out);
size_t KiqStrLCopy(char* dst, const char* src, size_t size);
