// The rule record's accessors against its layout, written out here apart
// from the record's own offsets: a slipped offset, a wrong byte order or a
// write beyond the field shows.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "qrelfw/FWRecords.h"

namespace {

// Compares the record's accessors with offsets, widths and byte orders spelled out by hand. A row
// of the table drives one parameterized test: it writes through set, reads through get, then
// inspects the raw bytes, because a setter and getter sharing the same wrong offset would still
// agree with each other. Separate tests cover what the rows do not express: flags that accumulate,
// pointers to areas inside the record, and the shortened tag. Values pass as uint32_t so that
// fields of one, two and four bytes fit one table.
struct Field {
  const char* name;
  size_t offset;
  size_t width;
  bool bigEndian;
  std::function<void(FWRule_t&, uint32_t)> set;
  std::function<uint32_t(const FWRule_t&)> get;
};

// GoogleTest finds this by argument-dependent lookup and prints the field's name instead of a dump
// of the struct's bytes.
void PrintTo(const Field& field, std::ostream* os) {
  *os << field.name;
}

// protocol and ethertype share bytes 240 and 241 and differ only in byte order. actionFlags is
// written with an add call, which gives the plain value because the test starts from a zeroed
// record.
const Field kFields[] = {
    {"id", 0, 4, false, [](FWRule_t& r, uint32_t v) { r.setId(v); },
     [](const FWRule_t& r) { return r.id(); }},
    {"position", 4, 4, false, [](FWRule_t& r, uint32_t v) { r.setPosition(v); },
     [](const FWRule_t& r) { return r.position(); }},
    {"dynapp", 232, 2, false,
     [](FWRule_t& r, uint32_t v) { r.setDynapp(static_cast<uint16_t>(v)); },
     [](const FWRule_t& r) -> uint32_t { return r.dynapp(); }},
    {"actionId", 234, 1, false,
     [](FWRule_t& r, uint32_t v) { r.setActionId(static_cast<uint8_t>(v)); },
     [](const FWRule_t& r) -> uint32_t { return r.actionId(); }},
    {"actionFlags", 235, 1, false,
     [](FWRule_t& r, uint32_t v) { r.addActionFlags(static_cast<uint8_t>(v)); },
     [](const FWRule_t& r) -> uint32_t { return r.actionFlags(); }},
    {"matchFlags", 236, 1, false,
     [](FWRule_t& r, uint32_t v) { r.setMatchFlags(static_cast<uint8_t>(v)); },
     [](const FWRule_t& r) -> uint32_t { return r.matchFlags(); }},
    {"family", 237, 1, false, [](FWRule_t& r, uint32_t v) { r.setFamily(static_cast<uint8_t>(v)); },
     [](const FWRule_t& r) -> uint32_t { return r.family(); }},
    {"marks", 239, 1, false, [](FWRule_t& r, uint32_t v) { r.setMarks(static_cast<uint8_t>(v)); },
     [](const FWRule_t& r) -> uint32_t { return r.marks(); }},
    {"protocol", 240, 2, false,
     [](FWRule_t& r, uint32_t v) { r.setProtocol(static_cast<uint16_t>(v)); },
     [](const FWRule_t& r) -> uint32_t { return r.protocol(); }},
    {"ethertype", 240, 2, true,
     [](FWRule_t& r, uint32_t v) { r.setEthertype(static_cast<uint16_t>(v)); },
     [](const FWRule_t& r) -> uint32_t { return r.ethertype(); }},
};

class RuleRecordField : public ::testing::TestWithParam<Field> {};

TEST_P(RuleRecordField, TakesItsBytesOnlyInItsOrder) {
  const Field& field = GetParam();
  FWRule_t record;
  std::memset(record.raw, 0, sizeof record.raw);
  // Keeps the top width bytes of the pattern: 0x81828384, 0x8182 or 0x81 for widths 4, 2 and 1.
  // The bytes all differ and are nonzero, so a swapped or missing one shows.
  const uint32_t value = 0x81828384u >> (8 * (4 - field.width));
  field.set(record, value);
  EXPECT_EQ(field.get(record), value);
  for (size_t i = 0; i < field.width; ++i) {
    // For 0x8182 the first byte is 0x81 in big-endian order (shift 8) and 0x82 in little-endian
    // order (shift 0).
    const size_t shift = 8 * (field.bigEndian ? field.width - 1 - i : i);
    EXPECT_EQ(record.raw[field.offset + i], static_cast<uint8_t>(value >> shift)) << "byte " << i;
  }
  for (size_t i = 0; i < FWRule_t::kSize; ++i) {
    const bool inField = i >= field.offset && i < field.offset + field.width;
    if (!inField) {
      ASSERT_EQ(record.raw[i], 0) << "byte " << i << " lies outside the field";
    }
  }
}

// Becomes part of the test's name, so the names in the table must be unique and free of spaces.
std::string fieldName(const ::testing::TestParamInfo<Field>& info) {
  return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Fields, RuleRecordField, ::testing::ValuesIn(kFields), fieldName);

TEST(RuleRecord, FlagsAndMarksAreAddedToWhatTheyHold) {
  FWRule_t record{};
  record.setMatchFlags(FWRule_t::kLayer3);
  record.addMatchFlags(FWRule_t::kHasSource);
  EXPECT_EQ(record.matchFlags(), FWRule_t::kLayer3 | FWRule_t::kHasSource);
  EXPECT_TRUE(record.hasMatchFlag(FWRule_t::kHasSource));
  EXPECT_FALSE(record.hasMatchFlag(FWRule_t::kHasDestination));
  record.setMarks(FWRule_t::kInternal);
  record.addMarks(FWRule_t::kDefaultRuleMark);
  EXPECT_EQ(record.marks(), FWRule_t::kInternal | FWRule_t::kDefaultRuleMark);
}

TEST(RuleRecord, AreasStandWhereTheRecordsTheyHoldBegin) {
  FWRule_t record{};
  // The const reference selects the read-only overloads, which must point at the same bytes as the
  // writable ones.
  const FWRule_t& shown = record;
  const struct {
    const char* name;
    const uint8_t* area;
    const uint8_t* readOnly;
    size_t offset;
  } areas[] = {
      {"source", record.source(), shown.source(), 12},
      {"destination", record.destination(), shown.destination(), 52},
      {"source ports", record.sourcePorts(), shown.sourcePorts(), 92},
      {"destination ports", record.destinationPorts(), shown.destinationPorts(), 130},
      {"action", record.action(), shown.action(), 168},
      {"connection", record.connection(), shown.connection(), 242},
  };
  for (const auto& a : areas) {
    EXPECT_EQ(a.area, record.raw + a.offset) << a.name;
    EXPECT_EQ(a.readOnly, a.area) << a.name;
  }
}

// The tag takes 32 bytes from offset 298. Of 40 characters 31 are kept, in bytes 298 to 328, and
// byte 329 holds the terminating NUL.
TEST(RuleRecord, TagKeepsThirtyOneCharactersAndItsNul) {
  FWRule_t record{};
  record.setTag("web");
  EXPECT_EQ(record.tag(), "web");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.raw + 298), 3), "web");
  const std::string longTag(40, 't');
  record.setTag(longTag);
  EXPECT_EQ(record.tag(), longTag.substr(0, 31));
  EXPECT_EQ(record.raw[329], 0);
}

}  // namespace
