// The message buffer: hands out blocks that hold one library message.
//
// Every library request to the kernel module is one message: the 20-byte
// message header (FWMsgHeader_t) followed by one command (the 12-byte command
// header and the command's body).  `allocate` returns a pointer to the body
// (block + 20) with the header already written; the kernel answers in place,
// in the same block, and `release` frees it after checking the signature.
//
//   0 char[4] magic "QREL"        12 u8  major version 1
//   4 u32     body length          13 u8  minor version 1
//   8 u32     sequence (per buffer 14 u8  type: 0 request, 1 response
//             object, from 0)      15 u8  category: 1 firewall
//                                  16 u16 command count
//                                  18 u16 padding, 0
#pragma once

#include <pthread.h>

#include <cstddef>
#include <cstdint>

namespace QrelFirewall {

struct FWMsgHeader_t {
  static constexpr size_t kSize = 20;
  static constexpr size_t kMagic = 0;
  static constexpr size_t kBodyLength = 4;
  static constexpr size_t kSequence = 8;
  static constexpr size_t kMajor = 12;
  static constexpr size_t kMinor = 13;
  static constexpr size_t kType = 14;
  static constexpr size_t kCategory = 15;
  static constexpr size_t kCommandCount = 16;
  static constexpr size_t kPadding = 18;

  static constexpr uint8_t kMajorVersion = 1;
  static constexpr uint8_t kMinorVersion = 1;
  static constexpr uint8_t kTypeRequest = 0;
  static constexpr uint8_t kTypeResponse = 1;
  static constexpr uint8_t kCategoryFirewall = 1;

  uint8_t raw[kSize];

  // True when the first four bytes at `header` are "QREL".
  static bool hasMagic(const void* header);
};
static_assert(sizeof(FWMsgHeader_t) == FWMsgHeader_t::kSize);

class CQrelFWMsgBuf {
 public:
  // Type 0 gives a CQrelFWSimpleMsgBuf; any other throws CUnknownMsgBufTypeException.
  static CQrelFWMsgBuf* newMsgBuf(uint32_t type);

  virtual bool allocate(void** body, uint32_t size) = 0;
  virtual bool release(void* body) = 0;
  // Signature check; with size != 0 the header's body length must equal it.
  virtual bool validate(void* body, uint32_t size) = 0;
  // The whole message (from its header) and its length, when validate(body, size) holds.
  virtual bool getMessage(void* body, uint32_t size, void** message, uint32_t* length) = 0;
  virtual ~CQrelFWMsgBuf() = default;

  // A fresh header for no command: the sequence number is taken from this object.
  void writeHeader(void* header);
  // One more command of `size` bytes in the message.
  static void addCommand(void* header, uint32_t size);
  // Debug trace of one message of `length` bytes (component io, level 1
  // and up); it stops where the message ends.
  static void traceMessage(const void* message, uint32_t length);

 protected:
  virtual uint32_t nextSequence() = 0;
};

class CQrelFWSimpleMsgBuf : public CQrelFWMsgBuf {
 public:
  CQrelFWSimpleMsgBuf();
  ~CQrelFWSimpleMsgBuf() override;
  CQrelFWSimpleMsgBuf(const CQrelFWSimpleMsgBuf&) = delete;
  CQrelFWSimpleMsgBuf& operator=(const CQrelFWSimpleMsgBuf&) = delete;

  bool allocate(void** body, uint32_t size) override;
  bool release(void* body) override;
  bool validate(void* body, uint32_t size) override;
  bool getMessage(void* body, uint32_t size, void** message, uint32_t* length) override;

 protected:
  uint32_t nextSequence() override;

 private:
  pthread_mutex_t mMutex;
  uint32_t mNextSequence;
};

}  // namespace QrelFirewall
