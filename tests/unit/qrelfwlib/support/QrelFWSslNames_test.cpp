#include "support/QrelFWSslNames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace QrelFirewall {
namespace {

class SslNames : public ::testing::Test {
 protected:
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
  EXPECT_STREQ(sslversion2string(0x304), "unknown ssl version");
  EXPECT_STREQ(cipherspec2string(0xc02f), "TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256");
  EXPECT_STREQ(cipherspec2string(0x0018), "TLS_DH_Anon_WITH_RC4_128_MD5");
  EXPECT_STREQ(cipherspec2string(0xc015), "TLS_ECDH_Anon_WITH_NULL_SHA");
  EXPECT_STREQ(cipherspec2string(0x001c), "SSL_FORTEZZA_KEA_WITH_NULL_SHA");
  EXPECT_STREQ(cipherspec2string(0x0083), "TLS_GOSTR341001_WITH_NULL_GOSTR3411");
  EXPECT_STREQ(cipherspec2string(0x0000), "TLS_NULL_WITH_NULL_NULL");
  EXPECT_STREQ(cipherspec2string(0xc03b), "TLS_ECDHE_PSK_WITH_NULL_SHA384");
  EXPECT_STREQ(cipherspec2string(0x004d), "unknown cipher spec");
  EXPECT_STREQ(cipherspec2string(0x1301), "unknown cipher spec");
  for (const auto& [code, name] : g_cipher_spec_map) {
    EXPECT_TRUE((code <= 0x4c) || (code >= 0x60 && code <= 0x6d) ||
                (code >= 0x80 && code <= 0xb9) || (code >= 0xc001 && code <= 0xc03b))
        << code;
    EXPECT_EQ(name.find("anon"), std::string::npos) << name;
  }
}

TEST_F(SslNames, AttributeText) {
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
  ASSERT_TRUE(sslinfo2string(area, 4, out, sizeof out));
  EXPECT_STREQ(out, "abcd");
  // Exactly fitting and one byte short.
  EXPECT_TRUE(sslinfo2string("host,2:303", 10, out, 13));
  EXPECT_STREQ(out, "host,TLSv1.2");
  EXPECT_FALSE(sslinfo2string("host,2:303", 10, out, 12));
  EXPECT_STREQ(out, "");
}

}  // namespace
}  // namespace QrelFirewall
