/*
 * Checks the TLS version and cipher suite names, the text rendered from them, and both again when
 * two threads meet. The names live in two global maps, which InitSslVersionNames and
 * InitCipherSuiteNames fill and the lookups depend on, so a fill has to come first. The SslNames
 * suite fills them once before its tests, whereas each threaded round prepares the maps itself.
 */
#include "support/QrelFWSslNames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <latch>
#include <string>
#include <thread>

namespace QrelFirewall {
namespace {

class SslNames : public ::testing::Test {
 protected:
  // Runs once, before the first test of the suite; the filled maps then stay in place for the
  // tests that follow.
  static void SetUpTestSuite() {
    InitSslVersionNames();
    InitCipherSuiteNames();
  }
};

TEST_F(SslNames, TablesAndLookups) {
  // Filling again changes nothing.
  InitSslVersionNames();
  InitCipherSuiteNames();
  EXPECT_EQ(g_ssl_version_map.size(), 4u);
  EXPECT_EQ(g_cipher_spec_map.size(), 208u);
  EXPECT_STREQ(sslversion2string(0x303), "TLSv1.2");
  EXPECT_STREQ(sslversion2string(0x300), "SSLv3.0");
  // A code that has no entry yields a fixed text and not a null pointer, so callers can print the
  // result directly.
  EXPECT_STREQ(sslversion2string(0x304), "unknown ssl version");
  EXPECT_STREQ(cipherspec2string(0xc02f), "TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256");
  EXPECT_STREQ(cipherspec2string(0x0018), "TLS_DH_Anon_WITH_RC4_128_MD5");
  EXPECT_STREQ(cipherspec2string(0xc015), "TLS_ECDH_Anon_WITH_NULL_SHA");
  EXPECT_STREQ(cipherspec2string(0x001c), "SSL_FORTEZZA_KEA_WITH_NULL_SHA");
  EXPECT_STREQ(cipherspec2string(0x0083), "TLS_GOSTR341001_WITH_NULL_GOSTR3411");
  // Zero is a real entry here and must not be taken for a missing one.
  EXPECT_STREQ(cipherspec2string(0x0000), "TLS_NULL_WITH_NULL_NULL");
  EXPECT_STREQ(cipherspec2string(0xc03b), "TLS_ECDHE_PSK_WITH_NULL_SHA384");
  // 0x004d lies just past the first block of codes, which ends at 0x4c.
  EXPECT_STREQ(cipherspec2string(0x004d), "unknown cipher spec");
  EXPECT_STREQ(cipherspec2string(0x1301), "unknown cipher spec");
  for (const auto& [code, name] : g_cipher_spec_map) {
    EXPECT_TRUE((code <= 0x4c) || (code >= 0x60 && code <= 0x6d) ||
                (code >= 0x80 && code <= 0xb9) || (code >= 0xc001 && code <= 0xc03b))
        << code;
    // The search is case-sensitive: the table spells this part "Anon", as in the name for 0x0018
    // above, and a lower-case spelling would fail here.
    EXPECT_EQ(name.find("anon"), std::string::npos) << name;
  }
}

TEST_F(SslNames, AttributeText) {
  // The first item is copied as it stands; later ones are key:value. In the first row, 1:h2 gives
  // h2, 2:303 is looked up as hex version 0x303, and 3:c02f as cipher 0xc02f. An unknown key such
  // as 9 is dropped, and a value that is not hex, such as zz, is copied unchanged.
  struct {
    const char* data;
    std::string text;
  } cases[] = {
      {"www.example.com,1:h2,2:303,3:c02f",
       "www.example.com,h2,TLSv1.2,TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256"},
      {"host", "host"},
      {"host,9:x,2:304", "host,unknown ssl version"},
      {"host,1", "host,1"},  // no colon: the item is key and value
      {"host,2:zz", "host,zz"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data);
    char out[128];
    ASSERT_TRUE(
        sslinfo2string(c.data, static_cast<uint32_t>(std::strlen(c.data)), out, sizeof out));
    EXPECT_EQ(std::string(out), c.text);
  }
  // The data need not be terminated within its length.
  const char area[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
  char out[16];
  // Only the given four bytes may be read from the array, and the terminator has to be added in
  // the output.
  ASSERT_TRUE(sslinfo2string(area, 4, out, sizeof out));
  EXPECT_STREQ(out, "abcd");
  // Exactly fitting and one byte short.
  EXPECT_TRUE(sslinfo2string("host,2:303", 10, out, 13));
  // "host,TLSv1.2" has 12 characters and needs 13 bytes with its terminator.
  EXPECT_STREQ(out, "host,TLSv1.2");
  EXPECT_FALSE(sslinfo2string("host,2:303", 10, out, 12));
  // Text that does not fit is given up as a whole: the output is empty, not cut.
  EXPECT_STREQ(out, "");
}

// Library initialisations fill the maps from whichever thread opens a
// handle: two at the same moment on maps not yet filled, and one beside a
// thread that renders a flow record's TLS text from maps already filled.
// Both sides of a round start together; the maps are whole and the text
// right after every round.
struct SslNamesPair {
  const char* name;
  // True empties the maps before each round, so both threads compete for the first fill; false
  // starts from filled maps.
  bool fresh;
  bool rendersSecond;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the name in place of the
// struct's raw bytes.
void PrintTo(const SslNamesPair& pair, std::ostream* os) {
  *os << pair.name;
}

class SslNamesThreads : public ::testing::TestWithParam<SslNamesPair> {};

TEST_P(SslNamesThreads, FilledOnceWhateverMeets) {
  constexpr int kRounds = 200;
  const SslNamesPair& pair = GetParam();
  const std::string data = "host,2:303,3:c02f";
  const std::string expected = "host,TLSv1.2,TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256";
  const auto initialise = [] {
    InitSslVersionNames();
    InitCipherSuiteNames();
  };
  int failed = 0;
  for (int round = 0; round < kRounds; ++round) {
    if (pair.fresh) {
      // Cleared before the second thread exists, so nothing else touches the maps. The round
      // relies on initialise filling an emptied map again.
      g_ssl_version_map.clear();
      g_cipher_spec_map.clear();
    } else {
      initialise();
    }
    // Counts both threads: neither passes until the other has arrived, which makes their work
    // overlap as closely as possible.
    std::latch start(2);
    std::string rendered;
    std::thread other([&] {
      start.arrive_and_wait();
      if (!pair.rendersSecond) {
        initialise();
        return;
      }
      char out[128];
      // On failure the string stays empty, which differs from the expected text and so counts
      // against the round.
      if (sslinfo2string(data.c_str(), static_cast<uint32_t>(data.size()), out, sizeof out))
        rendered = out;
    });
    start.arrive_and_wait();
    initialise();
    // Only after the join may this thread read the rendered text and the maps, as the other one
    // could still be using them.
    other.join();
    const bool whole = g_ssl_version_map.size() == 4 && g_cipher_spec_map.size() == 208 &&
                       std::string(cipherspec2string(0xc03b)) == "TLS_ECDHE_PSK_WITH_NULL_SHA384";
    if (!whole || (pair.rendersSecond && rendered != expected)) ++failed;
  }
  EXPECT_EQ(failed, 0) << failed << " of " << kRounds << " rounds";
}

const SslNamesPair kSslNamesPairs[] = {
    {"FirstFillTwice", true, false},
    {"FillAgain_Render", false, true},
};

// The struct's names double as test name suffixes, so they may contain only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Pairs, SslNamesThreads, ::testing::ValuesIn(kSslNamesPairs),
                         [](const ::testing::TestParamInfo<SslNamesPair>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace QrelFirewall
