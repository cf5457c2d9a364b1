#include "support/QrelFWUtilUuid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "StringConcatWarning.h"
#include "qrelfw/FWPyxPort.h"
#include "support/QrelFWException.h"

namespace QrelFirewall {
namespace {

const uint8_t kUuid[16] = {0x42, 0x1f, 0x3e, 0x5a, 0x01, 0x02, 0xab, 0xcd,
                           0xef, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x7f};
const char* kSpaced = "42 1f 3e 5a 01 02 ab cd-ef 10 20 30 40 50 60 7f";
const char* kCanonical = "421f3e5a-0102-abcd-ef10-20304050607f";

TEST(Uuid, ParsesBothForms) {
  uint8_t u[16] = {};
  ASSERT_TRUE(string2uuid(u, kSpaced));
  EXPECT_EQ(0, std::memcmp(u, kUuid, 16));
  std::memset(u, 0, 16);
  ASSERT_TRUE(string2canonicaluuid(u, kCanonical));
  EXPECT_EQ(0, std::memcmp(u, kUuid, 16));
  EXPECT_FALSE(string2uuid(u, "42 1f 3e 5a 01 02 ab cd ef 10 20 30 40 50 60 7f"));
  EXPECT_FALSE(string2canonicaluuid(u, "421f3e5a-0102-abcd-ef10"));
  EXPECT_FALSE(string2canonicaluuid(u, kSpaced));
  EXPECT_FALSE(string2uuid(u, nullptr));
  EXPECT_FALSE(string2uuid(nullptr, kSpaced));
}

TEST(VnicId, FormsAndVmFallback) {
  struct {
    std::string text;
    bool vnicOk;
    int index;
  } cases[] = {
      {std::string(kCanonical) + ".003", true, 3},
      {std::string(kSpaced) + ":3", true, 3},
      {std::string(kSpaced) + ".999", true, 999},
      {std::string(kCanonical) + ":003", false, 0},
      {std::string(kCanonical) + ".-01", false, 0},
      {kCanonical, false, 0},
      {kSpaced, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    uint8_t u[16] = {};
    int index = -1;
    EXPECT_EQ(string2vnicid(u, &index, c.text.c_str()), c.vnicOk);
    if (c.vnicOk) {
      EXPECT_EQ(index, c.index);
      EXPECT_EQ(0, std::memcmp(u, kUuid, 16));
    }
  }

  uint8_t u[16];
  int index = -1, hasIndex = -1;
  ASSERT_TRUE(string2vnicorvm(kCanonical, u, &index, &hasIndex));
  EXPECT_EQ(hasIndex, 0);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(0, std::memcmp(u, kUuid, 16));
  ASSERT_TRUE(string2vnicorvm(kSpaced, u, &index, &hasIndex));
  EXPECT_EQ(hasIndex, 0);
  ASSERT_TRUE(string2vnicorvm((std::string(kCanonical) + ".012").c_str(), u, &index, &hasIndex));
  EXPECT_EQ(hasIndex, 1);
  EXPECT_EQ(index, 12);
  EXPECT_FALSE(string2vnicorvm("not a uuid", u, &index, &hasIndex));
}

// The first four bytes of a uuid in hex.
std::string head(const uint8_t uuid[16]) {
  char text[9];
  std::snprintf(text, sizeof text, "%02x%02x%02x%02x", uuid[0], uuid[1], uuid[2], uuid[3]);
  return text;
}

// The whole readers take a uuid only as its form is written: a canonical
// one of exactly 8-4-4-4-12 hex digits, a spaced one of sixteen groups of
// one or two, an index of one to three decimal digits, blanks around it
// aside, and blanks between spaced groups, after the spaced form's '-' and
// before an index.  The plain readers, which read the stored files, still
// read every text here: a group written "0x" or "0X" as 00, a canonical group
// short of a digit or with a blank inside in pairs, blanks in a spaced id or
// before an index skipped.  Case does not matter to either.
TEST(UuidWhole, GroupsAreReadAsWritten) {
  const std::string canonical = kCanonical, spaced = kSpaced;
  struct Case {
    std::string text;
    bool whole;        // what the whole readers say
    int index;         // -1: a bare uuid
    std::string head;  // of what the plain readers give
  } cases[] = {
      {canonical, true, -1, "421f3e5a"},
      {"421F3E5A-0102-ABCD-EF10-20304050607F", true, -1, "421f3e5a"},
      {" " + canonical + ".7 ", true, 7, "421f3e5a"},
      {canonical + ".012", true, 12, "421f3e5a"},
      {spaced, true, -1, "421f3e5a"},
      {"42 1F 3E 5A 01 02 AB CD-EF 10 20 30 40 50 60 7F", true, -1, "421f3e5a"},
      {"42 1f 3e 5a 1 2 ab cd-ef 10 20 30 40 50 60 7f:3", true, 3, "421f3e5a"},
      {"42 1f  3e\t5a 01 02 ab cd-ef 10 20 30 40 50 60 7f.999\t", true, 999, "421f3e5a"},
      {"2 f e a 1 2 b d-f 0 0 0 0 0 0 f", true, -1, "020f0e0a"},
      // Blanks after the spaced form's '-' and before an index, as the plain
      // readers take them.
      {"42 1f 3e 5a 01 02 ab cd- ef 10 20 30 40 50 60 7f", true, -1, "421f3e5a"},
      {"42 1f 3e 5a 01 02 ab cd-\t ef 10 20 30 40 50 60 7f.5", true, 5, "421f3e5a"},
      {canonical + ". 3", true, 3, "421f3e5a"},
      {spaced + ": 3", true, 3, "421f3e5a"},
      {spaced + ".\t 042", true, 42, "421f3e5a"},
      // A "0x" read as 00.
      {"421f3e0x-0102-abcd-ef10-20304050607f", false, -1, "421f3e00"},
      {"421f3e0X-0102-abcd-ef10-20304050607f.001", false, 1, "421f3e00"},
      {"421f3e5a-0102-ab0x-ef10-20304050607f", false, -1, "421f3e5a"},
      {"42 1f 0x 5a 01 02 ab cd-ef 10 20 30 40 50 60 7f", false, -1, "421f005a"},
      {"42 1f 3e 5a 01 02 ab cd-ef 10 20 30 40 50 60 0X:001", false, 1, "421f3e5a"},
      // A canonical group short of a digit, or with a blank inside, read in
      // pairs.
      {"421f3e5-0102-abcd-ef10-20304050607f", false, -1, "421f3e05"},
      {"421f3e5a-0102-abcd-ef10-20304050607", false, -1, "421f3e5a"},
      {"421f3e5a-012-abcd-ef10-20304050607f.003", false, 3, "421f3e5a"},
      {"421f 3e5a-0102-abcd-ef10-20304050607f", false, -1, "421f3e5a"},
      {"421f3e5a-0102-abcd-ef10-203040 50607f.001", false, 1, "421f3e5a"},
      {"421f3e5a- 0102-abcd-ef10-20304050607f", false, -1, "421f3e5a"},
      // A spaced group of four digits, and what follows a blank after the
      // '-' or before an index is still read as written.
      {"42 1f 3e5a 01 02 ab cd-ef 10 20 30 40 50 60 7f", false, -1, "421f3e5a"},
      {"42 1f 3e 5a 01 02 ab cd- 0x 10 20 30 40 50 60 7f", false, -1, "421f3e5a"},
      {"42 1f 3e 5a 01 02 ab cd- ef10 20 30 40 50 60 7f", false, -1, "421f3e5a"},
      {canonical + ". 1234", false, 123, "421f3e5a"},
      {spaced + ": +3", false, 3, "421f3e5a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const char* text = c.text.c_str();
    uint8_t plain[16] = {}, whole[16] = {};
    int plainIndex = -1, wholeIndex = -1, hasIndex = -1;
    ASSERT_TRUE(ParseVnicOrVm(text, plain, &plainIndex, &hasIndex));
    EXPECT_EQ(head(plain), c.head);
    EXPECT_EQ(hasIndex ? plainIndex : -1, c.index);
    EXPECT_EQ(ParseVnicOrVmWhole(text, whole, &wholeIndex, &hasIndex), c.whole);
    if (c.whole) {
      EXPECT_EQ(0, std::memcmp(whole, plain, 16));
      EXPECT_EQ(hasIndex ? wholeIndex : -1, c.index);
    }
    // The rule language's readers: a vNIC id, and a switch id, spaced only.
    uint8_t u[16];
    int index = 0;
    if (c.index >= 0) {
      EXPECT_TRUE(string2vnicid(u, &index, text));
      EXPECT_EQ(string2vnicidwhole(u, &index, text), c.whole);
    } else {
      const bool spacedForm = std::count(c.text.begin(), c.text.end(), '-') == 1;
      EXPECT_EQ(string2uuidwhole(u, text), c.whole && spacedForm);
    }
  }
}

// Every printer: true and whole text with a buffer that fits exactly; false,
// the text cut and terminated, nothing written past the size, one byte short.
TEST(UuidPrinters, FitExactlyAndOneByteShort) {
  static pyx_port_t port;
  port.clear();
  port.setId(kSpaced);
  port.setIndex(0x123456);  // only the low 24 bits are the index
  struct {
    const char* name;
    std::function<bool(char*, uint32_t)> print;
    std::string text;
  } cases[] = {
      {"spaced", [](char* b, uint32_t s) { return uuid2string(kUuid, b, s); }, kSpaced},
      {"canonical", [](char* b, uint32_t s) { return uuid2canonicalstring(kUuid, b, s); },
       kCanonical},
      {"vnic", [](char* b, uint32_t s) { return vnicid2string(kUuid, 7, b, s); },
       std::string(kCanonical) + ".007"},
      {"from spaced",
       [](char* b, uint32_t s) { return uuidstring2vnicidstring(kSpaced, 12, b, s); },
       std::string(kCanonical) + ".012"},
      {"pyx port", [](char* b, uint32_t s) { return pyxport2string(&port, b, s); },
       "\"" + std::string(kSpaced) + ":1193046\""},
      {"vnic port", [](char* b, uint32_t s) { return vnicport2string(&port, b, s); },
       std::string(kCanonical) + ".1193046"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t exact = static_cast<uint32_t>(c.text.size() + 1);
    char buffer[128];
    std::memset(buffer, 'X', sizeof buffer);
    EXPECT_TRUE(c.print(buffer, exact));
    EXPECT_EQ(std::string(buffer), c.text);
    std::memset(buffer, 'X', sizeof buffer);
    EXPECT_FALSE(c.print(buffer, exact - 1));
    EXPECT_EQ(std::string(buffer), c.text.substr(0, exact - 2));
    EXPECT_EQ(buffer[exact - 1], 'X');
    EXPECT_FALSE(c.print(buffer, 0));
    EXPECT_EQ(buffer[0], c.text[0]);  // size 0 writes nothing
  }
  char buffer[64];
  EXPECT_FALSE(uuidstring2vnicidstring("bad", 1, buffer, sizeof buffer));
  EXPECT_FALSE(uuid2string(nullptr, buffer, sizeof buffer));
  EXPECT_FALSE(uuid2string(kUuid, nullptr, 64));
}

TEST(ContainerId, ShortIdsKeptLongVnicIdsShortened) {
  struct {
    std::string id;
    bool ok;
    std::string out;
  } cases[] = {
      {"ip-" + std::string(kCanonical) + ".002", true, "421f3e5a0102abcdef1020304050607fi02"},
      {"IP-" + std::string(kCanonical) + ".002", true, "421f3e5a0102abcdef1020304050607fi02"},
      {"mac-" + std::string(kCanonical) + ".009", true, "421f3e5a0102abcdef1020304050607fm09"},
      {std::string(kCanonical) + ".001", true, "421f3e5a0102abcdef1020304050607ft01"},
      {"ip-" + std::string(kCanonical) + ".010", false, ""},
      {"ip-" + std::string(kCanonical) + "-not-a-vnic", false, ""},
      {std::string(35, 'c'), true, std::string(35, 'c')},
      {"short", true, "short"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    char out[36];
    std::memset(out, 'X', sizeof out);
    EXPECT_EQ(containerid2addrsetid(c.id, out), c.ok);
    if (c.ok) {
      EXPECT_EQ(std::string(out, strnlen(out, 36)), c.out);
      EXPECT_EQ(out[35], '\0');
      for (size_t i = c.out.size(); i < 36; ++i) EXPECT_EQ(out[i], '\0');
    }
  }
}

// A switch port reads as pyxport2string writes it, quotes aside: the forms
// of a vNIC id, with a number that the record's 24 bits hold in place of
// the index, read as written.  A vNIC id keeps its index of three digits.
TEST(SwitchPortWhole, ReadsTheNumbersThePrinterWrites) {
  const std::string canonical = kCanonical, spaced = kSpaced;
  struct Case {
    std::string text;
    int64_t port;  // -1: refused
    bool vnicToo;  // string2vnicidwhole takes it as well
  } cases[] = {
      {spaced + ":0", 0, true},
      {spaced + ":999", 999, true},
      {spaced + ":1000", 1000, false},
      {spaced + ":16777215", 16777215, false},
      {spaced + ".4096", 4096, false},
      {canonical + ".1000", 1000, false},
      {" " + spaced + ": 00001000\t", 1000, false},
      {"42 1F 3E 5A 1 2 AB CD- EF 10 20 30 40 50 60 7F:70000", 70000, false},
      // Past the 24 bits, past eight digits, or not written as a number.
      {spaced + ":16777216", -1, false},
      {spaced + ":99999999", -1, false},
      {spaced + ":016777215", -1, false},
      {spaced + ":-1", -1, false},
      {spaced + ":+5", -1, false},
      {spaced + ":0x10", -1, false},
      {spaced + ":", -1, false},
      {spaced + ":1000 junk", -1, false},
      {spaced, -1, false},
      {canonical + ":1000", -1, false},
      // The uuid is read as a vNIC id's is.
      {"42 1f 3e 5a 01 02 ab 0x-ef 10 20 30 40 50 60 7f:1000", -1, false},
      {"421f3e5a-0102-abcd-ef10-2030405060 7f.1000", -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    uint8_t u[16] = {};
    uint32_t number = 0;
    int index = 0;
    EXPECT_EQ(string2vnicidwhole(u, &index, c.text.c_str()), c.vnicToo);
    ASSERT_EQ(string2pyxportwhole(u, &number, c.text.c_str()), c.port >= 0);
    if (c.port < 0) continue;
    EXPECT_EQ(0, std::memcmp(u, kUuid, 16));
    EXPECT_EQ(number, static_cast<uint32_t>(c.port));
    // What the printer writes of that port reads back the same.
    pyx_port_t port;
    port.clear();
    char text[128];
    ASSERT_TRUE(uuid2string(u, text, sizeof text));
    port.setId(text);
    port.setIndex(number);
    ASSERT_TRUE(pyxport2string(&port, text, sizeof text));
    const std::string unquoted = std::string(text).substr(1, std::strlen(text) - 2);
    std::memset(u, 0, sizeof u);
    ASSERT_TRUE(string2pyxportwhole(u, &number, unquoted.c_str())) << unquoted;
    EXPECT_EQ(0, std::memcmp(u, kUuid, 16));
    EXPECT_EQ(number, static_cast<uint32_t>(c.port));
  }
  uint8_t u[16];
  uint32_t number = 0;
  EXPECT_FALSE(string2pyxportwhole(nullptr, &number, kSpaced));
  EXPECT_FALSE(string2pyxportwhole(u, nullptr, kSpaced));
  EXPECT_FALSE(string2pyxportwhole(u, &number, nullptr));
}

TEST(PortTexts, PyxAndVnicPorts) {
  pyx_port_t port;
  port.clear();
  port.setId(kSpaced);
  port.setIndex(5);
  port.setType(pyx_port_t::kVnic);
  char buffer[128];
  ASSERT_TRUE(pyxport2string(&port, buffer, sizeof buffer));
  EXPECT_EQ(std::string(buffer), "\"" + std::string(kSpaced) + ":5\"");
  ASSERT_TRUE(vnicport2string(&port, buffer, sizeof buffer));
  EXPECT_EQ(std::string(buffer), std::string(kCanonical) + ".005");

  port.setId("switch-7");
  ASSERT_TRUE(pyxport2string(&port, buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "\"switch-7:5\"");
  try {
    vnicport2string(&port, buffer, sizeof buffer);
    ADD_FAILURE() << "no exception";
  } catch (const CQrelFWException& e) {
    EXPECT_STREQ(e.what(), "pyx switch id format is wrong");
    EXPECT_EQ(e.getCode(), 7u);
  }
}

}  // namespace
}  // namespace QrelFirewall
