/*
 * Hands out heap blocks that each hold one message, and checks them when they come back. allocate
 * writes the header, counts one command in it and returns a pointer just past it; the later calls
 * take that pointer and step back to the header to check its signature. getMessage gives the range
 * to send, and release frees the block. The object keeps no list of its blocks: its only state is
 * the sequence counter and the mutex around it.
 */
#include "kernel/QrelFWMsgBuf.h"

#include <cassert>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "byteorder/ByteOrder.h"
#include "kernel/QrelFWCmdHeader.h"
#include "locks/LockException.h"
#include "support/QrelFWException.h"
#include "support/QrelFWLog.h"

namespace QrelFirewall {

namespace {

// An array of four characters rather than a string, so sizeof is 4; a closing NUL would spill into
// the body length field in writeHeader and be compared in hasMagic.
constexpr char kMagicText[4] = {'Q', 'R', 'E', 'L'};

// Meaningful only for a pointer that allocate returned: a block at 0x1000 has its body at 0x1014.
// Null must be ruled out before the call.
uint8_t* headerOf(void* body) {
  return static_cast<uint8_t*>(body) - FWMsgHeader_t::kSize;
}

bool detail() {
  return LogLevel(FW_LOG_MSGBUF) > 1;
}

void traceLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
void traceLine(const char* format, ...) {
  // Text beyond 255 characters is cut off by vsnprintf.
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  Log(LOG_DEBUG, "[DEBUG(%s)] %s\n", LogName(FW_LOG_IO), text);
}

}  // namespace

bool FWMsgHeader_t::hasMagic(const void* header) {
  return std::memcmp(header, kMagicText, sizeof kMagicText) == 0;
}

CQrelFWMsgBuf* CQrelFWMsgBuf::newMsgBuf(uint32_t type) {
  if (type != 0) throw CUnknownMsgBufTypeException(static_cast<int>(type));
  return new CQrelFWSimpleMsgBuf();
}

// Zeroes the command count and body length, which addCommand then adds to, so this must run first.
// Taking the sequence number can throw a LockException.
void CQrelFWMsgBuf::writeHeader(void* header) {
  std::memset(header, 0, FWMsgHeader_t::kSize);
  std::memcpy(header, kMagicText, sizeof kMagicText);
  ByteOrder::LE::put8(header, FWMsgHeader_t::kMajor, FWMsgHeader_t::kMajorVersion);
  ByteOrder::LE::put8(header, FWMsgHeader_t::kMinor, FWMsgHeader_t::kMinorVersion);
  ByteOrder::LE::put8(header, FWMsgHeader_t::kType, FWMsgHeader_t::kTypeRequest);
  ByteOrder::LE::put8(header, FWMsgHeader_t::kCategory, FWMsgHeader_t::kCategoryFirewall);
  ByteOrder::LE::put32(header, FWMsgHeader_t::kSequence, nextSequence());
}

// On a fresh header, a size of 48 takes the count from 0 to 1 and the body length from 0 to 48.
void CQrelFWMsgBuf::addCommand(void* header, uint32_t size) {
  ByteOrder::LE::put16(
      header, FWMsgHeader_t::kCommandCount,
      static_cast<uint16_t>(ByteOrder::LE::get16(header, FWMsgHeader_t::kCommandCount) + 1));
  ByteOrder::LE::put32(header, FWMsgHeader_t::kBodyLength,
                       ByteOrder::LE::get32(header, FWMsgHeader_t::kBodyLength) + size);
}

void CQrelFWMsgBuf::traceMessage(const void* message, uint32_t length) {
  if (LogLevel(FW_LOG_IO) < 1 || message == nullptr) return;
  const uint8_t* m = static_cast<const uint8_t*>(message);
  traceLine("Validating message");
  // With fewer than 20 bytes, the field reads below would run past the message.
  if (length < FWMsgHeader_t::kSize) return;
  // The trace only reports: a wrong signature is logged and the remaining fields are still
  // printed.
  traceLine(FWMsgHeader_t::hasMagic(m) ? ". ok   : message signature found"
                                       : ". error: message signature not found");
  traceLine(". ok   : body length is %d",
            static_cast<int>(ByteOrder::LE::get32(m, FWMsgHeader_t::kBodyLength)));
  traceLine(". ok   : message sequence is %d",
            static_cast<int>(ByteOrder::LE::get32(m, FWMsgHeader_t::kSequence)));
  traceLine(". ok   : message major version is %d", ByteOrder::LE::get8(m, FWMsgHeader_t::kMajor));
  traceLine(". ok   : message minor version is %d", ByteOrder::LE::get8(m, FWMsgHeader_t::kMinor));
  const uint8_t type = ByteOrder::LE::get8(m, FWMsgHeader_t::kType);
  if (type == FWMsgHeader_t::kTypeRequest)
    traceLine(". ok   : message type is request");
  else if (type == FWMsgHeader_t::kTypeResponse)
    traceLine(". ok   : message type is response");
  else
    traceLine(". error: message type is unknown (%d)", type);
  const uint8_t category = ByteOrder::LE::get8(m, FWMsgHeader_t::kCategory);
  if (category == FWMsgHeader_t::kCategoryFirewall)
    traceLine(". ok   : message category is firewall");
  else
    traceLine(". fail: message category is unknown (%d)", category);
  const uint16_t count = ByteOrder::LE::get16(m, FWMsgHeader_t::kCommandCount);
  traceLine(". ok   : message contains %d commads", count);
  const uint16_t padding = ByteOrder::LE::get16(m, FWMsgHeader_t::kPadding);
  if (padding == 0)
    traceLine(". ok   : message padding is zero");
  else
    traceLine(". fail: message padding is unknown (%d)", padding);
  // Only the first command's header is known to lie right after the message
  // header, and only when the message is long enough to hold it.
  if (length < FWMsgHeader_t::kSize + FWCmdHeader_t::kSize) return;
  // At least 32 bytes are present here, 20 for the message header and 12 for the command header; a
  // message of 31 bytes has already returned.
  const uint8_t* cmd = m + FWMsgHeader_t::kSize;
  for (int n = 1; n <= count; ++n) {
    traceLine(". ok   : command no. %d", n);
    traceLine(". ok   : command body has %d bytes",
              static_cast<int>(ByteOrder::LE::get32(cmd, FWCmdHeader_t::kBodyLength)));
    traceLine(". ok   : command is %d", ByteOrder::LE::get16(cmd, FWCmdHeader_t::kOpcode));
    traceLine(". ok   : command status %d",
              static_cast<int>(ByteOrder::LE::get32(cmd, FWCmdHeader_t::kStatus)));
  }
}

CQrelFWSimpleMsgBuf::CQrelFWSimpleMsgBuf() : mNextSequence(0) {
  int rc = pthread_mutex_init(&mMutex, nullptr);
  // pthread calls return their error code instead of setting errno. Throwing here means the
  // destructor does not run, so a mutex that was never initialized is not destroyed.
  if (rc != 0) throw Locks::LockException(rc);
  if (LogLevel(FW_LOG_MSGBUF) > 0)
    Log(LOG_DEBUG, "[DEBUG(%s)] created simple message buffer\n", LogName(FW_LOG_MSGBUF));
}

CQrelFWSimpleMsgBuf::~CQrelFWSimpleMsgBuf() {
  if (LogLevel(FW_LOG_MSGBUF) > 0)
    Log(LOG_DEBUG, "[DEBUG(%s)] destroyed simple message buffer\n", LogName(FW_LOG_MSGBUF));
  pthread_mutex_destroy(&mMutex);
}

// Reads and advances the counter under the mutex, so threads sharing this buffer get different
// numbers. The first is 0, and after UINT32_MAX it wraps to 0.
uint32_t CQrelFWSimpleMsgBuf::nextSequence() {
  int rc = pthread_mutex_lock(&mMutex);
  if (rc != 0) throw Locks::LockException(rc);
  uint32_t sequence = mNextSequence++;
  rc = pthread_mutex_unlock(&mMutex);
  if (rc != 0) throw Locks::LockException(rc);
  return sequence;
}

bool CQrelFWSimpleMsgBuf::allocate(void** body, uint32_t size) {
  if (body == nullptr) return false;
  // The largest size accepted is 4294967275: with the 20 header bytes it gives 4294967295, the
  // most that getMessage's 32-bit length can hold.
  if (size > UINT32_MAX - FWMsgHeader_t::kSize) {
    if (detail())
      Log(LOG_DEBUG, "[DEBUG(%s)] requested buffer size %u is too large\n\n",
          LogName(FW_LOG_MSGBUF), size);
    return false;
  }
  void* block = std::malloc(size + FWMsgHeader_t::kSize);
  if (block == nullptr) {
    Log(LOG_WARNING, "[WARN] failed to get message buffer of size %u\n\n", size);
    return false;
  }
  // The command header's reserved bytes and any body bytes a command leaves
  // unwritten go to the kernel, a file or a peer: never old heap contents.
  std::memset(block, 0, size + FWMsgHeader_t::kSize);
  // writeHeader can throw because it locks the mutex for the sequence number.
  try {
    writeHeader(block);
  } catch (...) {
    // The block is not the buffer's yet: freed here, the failure goes on.
    std::free(block);
    throw;
  }
  addCommand(block, size);
  *body = static_cast<uint8_t*>(block) + FWMsgHeader_t::kSize;
  if (detail())
    Log(LOG_DEBUG, "[DEBUG(%s)] allocated message buffer: [%u].\n", LogName(FW_LOG_MSGBUF), size);
  return true;
}

bool CQrelFWSimpleMsgBuf::release(void* body) {
  if (detail()) Log(LOG_DEBUG, "[DEBUG(%s)] releasing message buffer\n", LogName(FW_LOG_MSGBUF));
  // Size 0 skips the length comparison, so the caller need not know how large the block was.
  if (!validate(body, 0)) return false;
  uint8_t* header = headerOf(body);
  if (detail())
    Log(LOG_DEBUG, "[DEBUG(%s)] released message buffer [%u].\n", LogName(FW_LOG_MSGBUF),
        ByteOrder::LE::get32(header, FWMsgHeader_t::kBodyLength));
  // free needs the address malloc returned, which is the header, not the body.
  std::free(header);
  return true;
}

// Reads the 20 bytes in front of `body`. The type byte is not compared, so a block answered in
// place can pass whether it is marked request or response. For a body length of 48, sizes 48 and 0
// pass and 40 fails.
bool CQrelFWSimpleMsgBuf::validate(void* body, uint32_t size) {
  if (detail())
    Log(LOG_DEBUG, "[DEBUG(%s)] validating message buffer [%u].\n", LogName(FW_LOG_MSGBUF), size);
  if (body == nullptr) {
    Log(LOG_WARNING, "[WARN] attempt to validate a null message buffer\n");
    return false;
  }
  const uint8_t* header = headerOf(body);
  if (!FWMsgHeader_t::hasMagic(header) ||
      ByteOrder::LE::get8(header, FWMsgHeader_t::kMajor) != FWMsgHeader_t::kMajorVersion ||
      ByteOrder::LE::get8(header, FWMsgHeader_t::kCategory) != FWMsgHeader_t::kCategoryFirewall) {
    Log(LOG_WARNING, "[WARN] message buffer [%u] has a bad signature\n", size);
    return false;
  }
  if (size != 0 && ByteOrder::LE::get32(header, FWMsgHeader_t::kBodyLength) != size) {
    Log(LOG_WARNING, "[WARN] message buffer [%u] has a bad size\n", size);
    return false;
  }
  return true;
}

bool CQrelFWSimpleMsgBuf::getMessage(void* body, uint32_t size, void** message, uint32_t* length) {
  assert(message != nullptr && "p_ptr");
  assert(length != nullptr && "p_len");
  if (detail())
    Log(LOG_DEBUG, "[DEBUG(%s)] getting message from message buffer [%u]\n", LogName(FW_LOG_MSGBUF),
        size);
  // The asserts above vanish in a build with NDEBUG, so null outputs are turned away here too.
  if (message == nullptr || length == nullptr) return false;
  // A size whose message length would wrap cannot belong to any block handed out.
  if (size > UINT32_MAX - FWMsgHeader_t::kSize) return false;
  // The outputs are written only after this check. A size of 48 then gives a length of 68,
  // starting 20 bytes before `body`.
  if (!validate(body, size)) return false;
  *message = headerOf(body);
  *length = size + FWMsgHeader_t::kSize;
  return true;
}

}  // namespace QrelFirewall
