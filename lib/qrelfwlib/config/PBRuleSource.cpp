#include "config/PBRuleSource.h"

#include <google/protobuf/io/coded_stream.h>

#include <limits>

#include "lib/qrelfwlib/tarn.pb.h"
#include "support/QrelFWProtoRead.h"

namespace QrelFirewall {

namespace {

// RuleSet.rule, length-delimited, as the one byte every writer puts.
constexpr uint64_t kRuleTag = (5 << 3) | 2;
constexpr int kMaxVarintBytes = 10;
constexpr int kMaxTagBytes = 5;

enum WireType : uint32_t { kVarint = 0, kFixed64 = 1, kLengthDelimited = 2, kFixed32 = 5 };

// A tag or length in its shortest form (no zero last byte after the first),
// of at most `limit` bytes; false for anything else.
bool readPlainVarint(const uint8_t*& p, const uint8_t* end, int limit, uint64_t* value) {
  uint64_t v = 0;
  for (int i = 0; i < limit && p < end; ++i) {
    const uint8_t byte = *p++;
    v |= static_cast<uint64_t>(byte & 0x7f) << (7 * i);
    if (byte < 0x80) {
      if (byte == 0 && i > 0) return false;
      *value = v;
      return true;
    }
  }
  return false;
}

bool skipVarint(const uint8_t*& p, const uint8_t* end) {
  for (int i = 0; i < kMaxVarintBytes && p < end; ++i)
    if (*p++ < 0x80) return true;
  return false;
}

bool skip(const uint8_t*& p, const uint8_t* end, uint64_t bytes) {
  if (bytes > static_cast<uint64_t>(end - p)) return false;
  p += bytes;
  return true;
}

// One field of the message's top level: [begin, end), and for a rule its body.
struct Field {
  const uint8_t* end = nullptr;
  const uint8_t* body = nullptr;
  uint32_t bodyLength = 0;
  bool rule = false;
};

// False where the walk meets what it does not read.
bool readField(const uint8_t* p, const uint8_t* end, Field* field) {
  uint64_t tag = 0;
  if (!readPlainVarint(p, end, kMaxTagBytes, &tag) || tag > UINT32_MAX || (tag >> 3) == 0)
    return false;
  bool read = false;
  switch (tag & 7) {
    case kVarint:
      read = skipVarint(p, end);
      break;
    case kFixed64:
      read = skip(p, end, 8);
      break;
    case kFixed32:
      read = skip(p, end, 4);
      break;
    case kLengthDelimited: {
      uint64_t size = 0;
      read = readPlainVarint(p, end, kMaxTagBytes, &size) && skip(p, end, size);
      field->rule = tag == kRuleTag;
      field->body = p - size;
      field->bodyLength = static_cast<uint32_t>(size);
      break;
    }
    default:
      break;
  }
  field->end = p;
  return read;
}

// Only unknown groups nest deep enough to meet the runtime's nesting limit,
// and they leave unknown fields behind.
bool hasUnknownFields(const tarn::Rule& rule) {
  if (!rule.unknown_fields().empty()) return true;
  if (rule.has_fromaddress() && !rule.fromaddress().unknown_fields().empty()) return true;
  if (rule.has_toaddress() && !rule.toaddress().unknown_fields().empty()) return true;
  if (!rule.has_protocol()) return false;
  if (!rule.protocol().unknown_fields().empty()) return true;
  for (const tarn::TcpOptions& option : rule.protocol().tcpoptions())
    if (!option.unknown_fields().empty()) return true;
  return false;
}

// A rule parsed alone must meet the same nesting limit as inside the
// message, which takes one level itself.
bool parseRuleChecked(const Field& field, tarn::Rule* rule) {
  if (!ParseCompleteFromArray(rule, field.body, field.bodyLength)) return false;
  if (!hasUnknownFields(*rule)) return true;
  google::protobuf::io::CodedInputStream in(field.body, static_cast<int>(field.bodyLength));
  in.SetRecursionLimit(google::protobuf::io::CodedInputStream::GetDefaultRecursionLimit() - 1);
  return ParseCompleteFromCodedStream(rule, &in);
}

}  // namespace

PBRuleSource::PBRuleSource() = default;
PBRuleSource::~PBRuleSource() = default;

// Walks the top level from m_pos: checks every rule and copies every other
// field into `rest`.
bool PBRuleSource::split(std::string* rest) {
  for (const uint8_t* p = m_pos; p < m_end;) {
    Field field;
    if (!readField(p, m_end, &field)) return false;
    if (field.rule) {
      if (!parseRuleChecked(field, m_rule.get())) return false;
      ++m_count;
      if (m_rule->rulelayer() == tarn::LAYER2) ++m_layer2;
    } else {
      rest->append(reinterpret_cast<const char*>(p), static_cast<size_t>(field.end - p));
    }
    p = field.end;
  }
  return true;
}

bool PBRuleSource::open(tarn::RuleSet* head, const uint8_t* data, uint32_t length) {
  m_pos = data;
  m_end = data + length;
  m_whole = nullptr;
  m_count = m_layer2 = m_next = 0;
  m_rule = std::make_unique<tarn::Rule>();
  // The runtime reads no message longer than it can count.
  if (length > static_cast<uint32_t>(std::numeric_limits<int>::max())) return false;
  std::string rest;
  if (split(&rest)) return ParseCompleteFromArray(head, rest.data(), rest.size());
  // A rule that does not parse fails the whole message as well; what the walk
  // does not read is left to the runtime's own reading of the whole.
  m_count = m_layer2 = 0;
  if (!ParseCompleteFromArray(head, data, length)) return false;
  m_whole = head;
  m_count = head->rule_size();
  for (const tarn::Rule& rule : head->rule())
    if (rule.rulelayer() == tarn::LAYER2) ++m_layer2;
  return true;
}

tarn::Rule* PBRuleSource::next() {
  if (m_whole) return m_next < m_count ? m_whole->mutable_rule(m_next++) : nullptr;
  while (m_pos < m_end) {
    Field field;
    // open() read every field and parsed every rule under the stricter checks.
    if (!readField(m_pos, m_end, &field)) break;
    m_pos = field.end;
    if (!field.rule) continue;
    m_rule->ParsePartialFromArray(field.body, static_cast<int>(field.bodyLength));
    return m_rule.get();
  }
  return nullptr;
}

}  // namespace QrelFirewall
