// Names of SSL/TLS protocol versions and cipher suites, and the rendering of
// a flow record's TLS attribute text.
#include "support/QrelFWSslNames.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string>

#include "support/QrelFWUtilNumbers.h"

namespace QrelFirewall {

// Lookups read this map without taking a lock, so InitSslVersionNames must have returned before
// the first one. The lookups also hand out pointers into the stored strings, so an entry must not
// be changed or erased while a caller may still hold its name.
std::map<uint32_t, std::string> g_ssl_version_map;
// Filled by InitCipherSuiteNames and bound by the same rules as the version map: filled before it
// is read, and left unchanged afterwards.
std::map<uint32_t, std::string> g_cipher_spec_map;

namespace {

// One row of a constant table. The name is a string literal, which fill copies into the map's own
// std::string.
struct NameRow {
  uint32_t code;
  const char* name;
};

// The high byte of a code is the protocol's major number and the low byte its minor one, so 0x0303
// is 3.3, which is TLS 1.2. Codes must be distinct, since fill compares the map's size with the
// number of rows. A code with no row here, such as 0x0304, is rendered as the unknown text.
const NameRow kSslVersions[] = {
    {0x0300, "SSLv3.0"},
    {0x0301, "TLSv1.0"},
    {0x0302, "TLSv1.1"},
    {0x0303, "TLSv1.2"},
};

// Keyed by the two-byte suite number, high byte first: bytes C0 2F are 0xC02F. The ranges between
// the blocks (0x004D to 0x005F, 0x006E to 0x007F, 0x00BA to 0xC000) have no rows and look up as
// unknown. Code 0 does have a row, so it is not a mark for a missing suite. Names are not unique:
// 0x0047 and 0xC001 share one, so a name cannot be turned back into its code.
const NameRow kCipherSuites[] = {
    {0x0000, "TLS_NULL_WITH_NULL_NULL"},
    {0x0001, "TLS_RSA_WITH_NULL_MD5"},
    {0x0002, "TLS_RSA_WITH_NULL_SHA"},
    {0x0003, "TLS_RSA_EXPORT_WITH_RC4_40_MD5"},
    {0x0004, "TLS_RSA_WITH_RC4_128_MD5"},
    {0x0005, "TLS_RSA_WITH_RC4_128_SHA"},
    {0x0006, "TLS_RSA_EXPORT_WITH_RC2_CBC_40_MD5"},
    {0x0007, "TLS_RSA_WITH_IDEA_CBC_SHA"},
    {0x0008, "TLS_RSA_EXPORT_WITH_DES40_CBC_SHA"},
    {0x0009, "TLS_RSA_WITH_DES_CBC_SHA"},
    {0x000A, "TLS_RSA_WITH_3DES_EDE_CBC_SHA"},
    {0x000B, "TLS_DH_DSS_EXPORT_WITH_DES40_CBC_SHA"},
    {0x000C, "TLS_DH_DSS_WITH_DES_CBC_SHA"},
    {0x000D, "TLS_DH_DSS_WITH_3DES_EDE_CBC_SHA"},
    {0x000E, "TLS_DH_RSA_EXPORT_WITH_DES40_CBC_SHA"},
    {0x000F, "TLS_DH_RSA_WITH_DES_CBC_SHA"},
    {0x0010, "TLS_DH_RSA_WITH_3DES_EDE_CBC_SHA"},
    {0x0011, "TLS_DHE_DSS_EXPORT_WITH_DES40_CBC_SHA"},
    {0x0012, "TLS_DHE_DSS_WITH_DES_CBC_SHA"},
    {0x0013, "TLS_DHE_DSS_WITH_3DES_EDE_CBC_SHA"},
    {0x0014, "TLS_DHE_RSA_EXPORT_WITH_DES40_CBC_SHA"},
    {0x0015, "TLS_DHE_RSA_WITH_DES_CBC_SHA"},
    {0x0016, "TLS_DHE_RSA_WITH_3DES_EDE_CBC_SHA"},
    {0x0017, "TLS_DH_Anon_EXPORT_WITH_RC4_40_MD5"},
    {0x0018, "TLS_DH_Anon_WITH_RC4_128_MD5"},
    {0x0019, "TLS_DH_Anon_EXPORT_WITH_DES40_CBC_SHA"},
    {0x001A, "TLS_DH_Anon_WITH_DES_CBC_SHA"},
    {0x001B, "TLS_DH_Anon_WITH_3DES_EDE_CBC_SHA"},
    {0x001C, "SSL_FORTEZZA_KEA_WITH_NULL_SHA"},
    {0x001D, "SSL_FORTEZZA_KEA_WITH_FORTEZZA_CBC_SHA"},
    {0x001E, "TLS_KRB5_WITH_DES_CBC_SHA"},
    {0x001F, "TLS_KRB5_WITH_3DES_EDE_CBC_SHA"},
    {0x0020, "TLS_KRB5_WITH_RC4_128_SHA"},
    {0x0021, "TLS_KRB5_WITH_IDEA_CBC_SHA"},
    {0x0022, "TLS_KRB5_WITH_DES_CBC_MD5"},
    {0x0023, "TLS_KRB5_WITH_3DES_EDE_CBC_MD5"},
    {0x0024, "TLS_KRB5_WITH_RC4_128_MD5"},
    {0x0025, "TLS_KRB5_WITH_IDEA_CBC_MD5"},
    {0x0026, "TLS_KRB5_EXPORT_WITH_DES_CBC_40_SHA"},
    {0x0027, "TLS_KRB5_EXPORT_WITH_RC2_CBC_40_SHA"},
    {0x0028, "TLS_KRB5_EXPORT_WITH_RC4_40_SHA"},
    {0x0029, "TLS_KRB5_EXPORT_WITH_DES_CBC_40_MD5"},
    {0x002A, "TLS_KRB5_EXPORT_WITH_RC2_CBC_40_MD5"},
    {0x002B, "TLS_KRB5_EXPORT_WITH_RC4_40_MD5"},
    {0x002C, "TLS_PSK_WITH_NULL_SHA"},
    {0x002D, "TLS_DHE_PSK_WITH_NULL_SHA"},
    {0x002E, "TLS_RSA_PSK_WITH_NULL_SHA"},
    {0x002F, "TLS_RSA_WITH_AES_128_CBC_SHA"},
    {0x0030, "TLS_DH_DSS_WITH_AES_128_CBC_SHA"},
    {0x0031, "TLS_DH_RSA_WITH_AES_128_CBC_SHA"},
    {0x0032, "TLS_DHE_DSS_WITH_AES_128_CBC_SHA"},
    {0x0033, "TLS_DHE_RSA_WITH_AES_128_CBC_SHA"},
    {0x0034, "TLS_DH_Anon_WITH_AES_128_CBC_SHA"},
    {0x0035, "TLS_RSA_WITH_AES_256_CBC_SHA"},
    {0x0036, "TLS_DH_DSS_WITH_AES_256_CBC_SHA"},
    {0x0037, "TLS_DH_RSA_WITH_AES_256_CBC_SHA"},
    {0x0038, "TLS_DHE_DSS_WITH_AES_256_CBC_SHA"},
    {0x0039, "TLS_DHE_RSA_WITH_AES_256_CBC_SHA"},
    {0x003A, "TLS_DH_Anon_WITH_AES_256_CBC_SHA"},
    {0x003B, "TLS_RSA_WITH_NULL_SHA256"},
    {0x003C, "TLS_RSA_WITH_AES_128_CBC_SHA256"},
    {0x003D, "TLS_RSA_WITH_AES_256_CBC_SHA256"},
    {0x003E, "TLS_DH_DSS_WITH_AES_128_CBC_SHA256"},
    {0x003F, "TLS_DH_RSA_WITH_AES_128_CBC_SHA256"},
    {0x0040, "TLS_DHE_DSS_WITH_AES_128_CBC_SHA256"},
    {0x0041, "TLS_RSA_WITH_CAMELLIA_128_CBC_SHA"},
    {0x0042, "TLS_DH_DSS_WITH_CAMELLIA_128_CBC_SHA"},
    {0x0043, "TLS_DH_RSA_WITH_CAMELLIA_128_CBC_SHA"},
    {0x0044, "TLS_DHE_DSS_WITH_CAMELLIA_128_CBC_SHA"},
    {0x0045, "TLS_DHE_RSA_WITH_CAMELLIA_128_CBC_SHA"},
    {0x0046, "TLS_DH_Anon_WITH_CAMELLIA_128_CBC_SHA"},
    {0x0047, "TLS_ECDH_ECDSA_WITH_NULL_SHA"},
    {0x0048, "TLS_ECDH_ECDSA_WITH_RC4_128_SHA"},
    {0x0049, "TLS_ECDH_ECDSA_WITH_DES_CBC_SHA"},
    {0x004A, "TLS_ECDH_ECDSA_WITH_3DES_EDE_CBC_SHA"},
    {0x004B, "TLS_ECDH_ECDSA_WITH_AES_128_CBC_SHA"},
    {0x004C, "TLS_ECDH_ECDSA_WITH_AES_256_CBC_SHA"},
    {0x0060, "TLS_RSA_EXPORT1024_WITH_RC4_56_MD5"},
    {0x0061, "TLS_RSA_EXPORT1024_WITH_RC2_CBC_56_MD5"},
    {0x0062, "TLS_RSA_EXPORT1024_WITH_DES_CBC_SHA"},
    {0x0063, "TLS_DHE_DSS_EXPORT1024_WITH_DES_CBC_SHA"},
    {0x0064, "TLS_RSA_EXPORT1024_WITH_RC4_56_SHA"},
    {0x0065, "TLS_DHE_DSS_EXPORT1024_WITH_RC4_56_SHA"},
    {0x0066, "TLS_DHE_DSS_WITH_RC4_128_SHA"},
    {0x0067, "TLS_DHE_RSA_WITH_AES_128_CBC_SHA256"},
    {0x0068, "TLS_DH_DSS_WITH_AES_256_CBC_SHA256"},
    {0x0069, "TLS_DH_RSA_WITH_AES_256_CBC_SHA256"},
    {0x006A, "TLS_DHE_DSS_WITH_AES_256_CBC_SHA256"},
    {0x006B, "TLS_DHE_RSA_WITH_AES_256_CBC_SHA256"},
    {0x006C, "TLS_DH_Anon_WITH_AES_128_CBC_SHA256"},
    {0x006D, "TLS_DH_Anon_WITH_AES_256_CBC_SHA256"},
    {0x0080, "TLS_GOSTR341094_WITH_28147_CNT_IMIT"},
    {0x0081, "TLS_GOSTR341001_WITH_28147_CNT_IMIT"},
    {0x0082, "TLS_GOSTR341094_WITH_NULL_GOSTR3411"},
    {0x0083, "TLS_GOSTR341001_WITH_NULL_GOSTR3411"},
    {0x0084, "TLS_RSA_WITH_CAMELLIA_256_CBC_SHA"},
    {0x0085, "TLS_DH_DSS_WITH_CAMELLIA_256_CBC_SHA"},
    {0x0086, "TLS_DH_RSA_WITH_CAMELLIA_256_CBC_SHA"},
    {0x0087, "TLS_DHE_DSS_WITH_CAMELLIA_256_CBC_SHA"},
    {0x0088, "TLS_DHE_RSA_WITH_CAMELLIA_256_CBC_SHA"},
    {0x0089, "TLS_DH_Anon_WITH_CAMELLIA_256_CBC_SHA"},
    {0x008A, "TLS_PSK_WITH_RC4_128_SHA"},
    {0x008B, "TLS_PSK_WITH_3DES_EDE_CBC_SHA"},
    {0x008C, "TLS_PSK_WITH_AES_128_CBC_SHA"},
    {0x008D, "TLS_PSK_WITH_AES_256_CBC_SHA"},
    {0x008E, "TLS_DHE_PSK_WITH_RC4_128_SHA"},
    {0x008F, "TLS_DHE_PSK_WITH_3DES_EDE_CBC_SHA"},
    {0x0090, "TLS_DHE_PSK_WITH_AES_128_CBC_SHA"},
    {0x0091, "TLS_DHE_PSK_WITH_AES_256_CBC_SHA"},
    {0x0092, "TLS_RSA_PSK_WITH_RC4_128_SHA"},
    {0x0093, "TLS_RSA_PSK_WITH_3DES_EDE_CBC_SHA"},
    {0x0094, "TLS_RSA_PSK_WITH_AES_128_CBC_SHA"},
    {0x0095, "TLS_RSA_PSK_WITH_AES_256_CBC_SHA"},
    {0x0096, "TLS_RSA_WITH_SEED_CBC_SHA"},
    {0x0097, "TLS_DH_DSS_WITH_SEED_CBC_SHA"},
    {0x0098, "TLS_DH_RSA_WITH_SEED_CBC_SHA"},
    {0x0099, "TLS_DHE_DSS_WITH_SEED_CBC_SHA"},
    {0x009A, "TLS_DHE_RSA_WITH_SEED_CBC_SHA"},
    {0x009B, "TLS_DH_Anon_WITH_SEED_CBC_SHA"},
    {0x009C, "TLS_RSA_WITH_AES_128_GCM_SHA256"},
    {0x009D, "TLS_RSA_WITH_AES_256_GCM_SHA384"},
    {0x009E, "TLS_DHE_RSA_WITH_AES_128_GCM_SHA256"},
    {0x009F, "TLS_DHE_RSA_WITH_AES_256_GCM_SHA384"},
    {0x00A0, "TLS_DH_RSA_WITH_AES_128_GCM_SHA256"},
    {0x00A1, "TLS_DH_RSA_WITH_AES_256_GCM_SHA384"},
    {0x00A2, "TLS_DHE_DSS_WITH_AES_128_GCM_SHA256"},
    {0x00A3, "TLS_DHE_DSS_WITH_AES_256_GCM_SHA384"},
    {0x00A4, "TLS_DH_DSS_WITH_AES_128_GCM_SHA256"},
    {0x00A5, "TLS_DH_DSS_WITH_AES_256_GCM_SHA384"},
    {0x00A6, "TLS_DH_Anon_WITH_AES_128_GCM_SHA256"},
    {0x00A7, "TLS_DH_Anon_WITH_AES_256_GCM_SHA384"},
    {0x00A8, "TLS_PSK_WITH_AES_128_GCM_SHA256"},
    {0x00A9, "TLS_PSK_WITH_AES_256_GCM_SHA384"},
    {0x00AA, "TLS_DHE_PSK_WITH_AES_128_GCM_SHA256"},
    {0x00AB, "TLS_DHE_PSK_WITH_AES_256_GCM_SHA384"},
    {0x00AC, "TLS_RSA_PSK_WITH_AES_128_GCM_SHA256"},
    {0x00AD, "TLS_RSA_PSK_WITH_AES_256_GCM_SHA384"},
    {0x00AE, "TLS_PSK_WITH_AES_128_CBC_SHA256"},
    {0x00AF, "TLS_PSK_WITH_AES_256_CBC_SHA384"},
    {0x00B0, "TLS_PSK_WITH_NULL_SHA256"},
    {0x00B1, "TLS_PSK_WITH_NULL_SHA384"},
    {0x00B2, "TLS_DHE_PSK_WITH_AES_128_CBC_SHA256"},
    {0x00B3, "TLS_DHE_PSK_WITH_AES_256_CBC_SHA384"},
    {0x00B4, "TLS_DHE_PSK_WITH_NULL_SHA256"},
    {0x00B5, "TLS_DHE_PSK_WITH_NULL_SHA384"},
    {0x00B6, "TLS_RSA_PSK_WITH_AES_128_CBC_SHA256"},
    {0x00B7, "TLS_RSA_PSK_WITH_AES_256_CBC_SHA384"},
    {0x00B8, "TLS_RSA_PSK_WITH_NULL_SHA256"},
    {0x00B9, "TLS_RSA_PSK_WITH_NULL_SHA384"},
    {0xC001, "TLS_ECDH_ECDSA_WITH_NULL_SHA"},
    {0xC002, "TLS_ECDH_ECDSA_WITH_RC4_128_SHA"},
    {0xC003, "TLS_ECDH_ECDSA_WITH_3DES_EDE_CBC_SHA"},
    {0xC004, "TLS_ECDH_ECDSA_WITH_AES_128_CBC_SHA"},
    {0xC005, "TLS_ECDH_ECDSA_WITH_AES_256_CBC_SHA"},
    {0xC006, "TLS_ECDHE_ECDSA_WITH_NULL_SHA"},
    {0xC007, "TLS_ECDHE_ECDSA_WITH_RC4_128_SHA"},
    {0xC008, "TLS_ECDHE_ECDSA_WITH_3DES_EDE_CBC_SHA"},
    {0xC009, "TLS_ECDHE_ECDSA_WITH_AES_128_CBC_SHA"},
    {0xC00A, "TLS_ECDHE_ECDSA_WITH_AES_256_CBC_SHA"},
    {0xC00B, "TLS_ECDH_RSA_WITH_NULL_SHA"},
    {0xC00C, "TLS_ECDH_RSA_WITH_RC4_128_SHA"},
    {0xC00D, "TLS_ECDH_RSA_WITH_3DES_EDE_CBC_SHA"},
    {0xC00E, "TLS_ECDH_RSA_WITH_AES_128_CBC_SHA"},
    {0xC00F, "TLS_ECDH_RSA_WITH_AES_256_CBC_SHA"},
    {0xC010, "TLS_ECDHE_RSA_WITH_NULL_SHA"},
    {0xC011, "TLS_ECDHE_RSA_WITH_RC4_128_SHA"},
    {0xC012, "TLS_ECDHE_RSA_WITH_3DES_EDE_CBC_SHA"},
    {0xC013, "TLS_ECDHE_RSA_WITH_AES_128_CBC_SHA"},
    {0xC014, "TLS_ECDHE_RSA_WITH_AES_256_CBC_SHA"},
    {0xC015, "TLS_ECDH_Anon_WITH_NULL_SHA"},
    {0xC016, "TLS_ECDH_Anon_WITH_RC4_128_SHA"},
    {0xC017, "TLS_ECDH_Anon_WITH_3DES_EDE_CBC_SHA"},
    {0xC018, "TLS_ECDH_Anon_WITH_AES_128_CBC_SHA"},
    {0xC019, "TLS_ECDH_Anon_WITH_AES_256_CBC_SHA"},
    {0xC01A, "TLS_SRP_SHA_WITH_3DES_EDE_CBC_SHA"},
    {0xC01B, "TLS_SRP_SHA_RSA_WITH_3DES_EDE_CBC_SHA"},
    {0xC01C, "TLS_SRP_SHA_DSS_WITH_3DES_EDE_CBC_SHA"},
    {0xC01D, "TLS_SRP_SHA_WITH_AES_128_CBC_SHA"},
    {0xC01E, "TLS_SRP_SHA_RSA_WITH_AES_128_CBC_SHA"},
    {0xC01F, "TLS_SRP_SHA_DSS_WITH_AES_128_CBC_SHA"},
    {0xC020, "TLS_SRP_SHA_WITH_AES_256_CBC_SHA"},
    {0xC021, "TLS_SRP_SHA_RSA_WITH_AES_256_CBC_SHA"},
    {0xC022, "TLS_SRP_SHA_DSS_WITH_AES_256_CBC_SHA"},
    {0xC023, "TLS_ECDHE_ECDSA_WITH_AES_128_CBC_SHA256"},
    {0xC024, "TLS_ECDHE_ECDSA_WITH_AES_256_CBC_SHA384"},
    {0xC025, "TLS_ECDH_ECDSA_WITH_AES_128_CBC_SHA256"},
    {0xC026, "TLS_ECDH_ECDSA_WITH_AES_256_CBC_SHA384"},
    {0xC027, "TLS_ECDHE_RSA_WITH_AES_128_CBC_SHA256"},
    {0xC028, "TLS_ECDHE_RSA_WITH_AES_256_CBC_SHA384"},
    {0xC029, "TLS_ECDH_RSA_WITH_AES_128_CBC_SHA256"},
    {0xC02A, "TLS_ECDH_RSA_WITH_AES_256_CBC_SHA384"},
    {0xC02B, "TLS_ECDHE_ECDSA_WITH_AES_128_GCM_SHA256"},
    {0xC02C, "TLS_ECDHE_ECDSA_WITH_AES_256_GCM_SHA384"},
    {0xC02D, "TLS_ECDH_ECDSA_WITH_AES_128_GCM_SHA256"},
    {0xC02E, "TLS_ECDH_ECDSA_WITH_AES_256_GCM_SHA384"},
    {0xC02F, "TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256"},
    {0xC030, "TLS_ECDHE_RSA_WITH_AES_256_GCM_SHA384"},
    {0xC031, "TLS_ECDH_RSA_WITH_AES_128_GCM_SHA256"},
    {0xC032, "TLS_ECDH_RSA_WITH_AES_256_GCM_SHA384"},
    {0xC033, "TLS_ECDHE_PSK_WITH_RC4_128_SHA"},
    {0xC034, "TLS_ECDHE_PSK_WITH_3DES_EDE_CBC_SHA"},
    {0xC035, "TLS_ECDHE_PSK_WITH_AES_128_CBC_SHA"},
    {0xC036, "TLS_ECDHE_PSK_WITH_AES_256_CBC_SHA"},
    {0xC037, "TLS_ECDHE_PSK_WITH_AES_128_CBC_SHA256"},
    {0xC038, "TLS_ECDHE_PSK_WITH_AES_256_CBC_SHA384"},
    {0xC039, "TLS_ECDHE_PSK_WITH_NULL_SHA"},
    {0xC03A, "TLS_ECDHE_PSK_WITH_NULL_SHA256"},
    {0xC03B, "TLS_ECDHE_PSK_WITH_NULL_SHA384"},
};

// The four blocks hold 77 + 14 + 58 + 59 = 208 rows. A row lost or added by accident stops the
// build, so the number has to be changed together with the table.
static_assert(sizeof kCipherSuites / sizeof kCipherSuites[0] == 208, "208 cipher suites");

// Every library initialisation fills the maps, from whichever thread the
// host opens its handle on, while other threads render flow records from
// them: the first fill is made once, under the lock, and a map already whole
// is left as it stands, so that readers never meet a writer.
std::mutex gFillMutex;

// Copies a table into its map unless the map is already whole. N is deduced from the array itself,
// so the row count cannot drift from the table. Both maps share the one mutex, so their fills also
// wait for each other.
template <size_t N>
void fill(std::map<uint32_t, std::string>& map, const NameRow (&rows)[N]) {
  // Taken before the size is looked at: a second initialiser waits here until the first has
  // finished, then finds the map whole and returns. Checked outside the lock, the size could be
  // read while another thread was still inserting.
  std::lock_guard<std::mutex> lock(gFillMutex);
  // Equal size stands for already filled, which holds only while the codes in a table are
  // distinct. With a duplicate the map would stay one entry short, and every later initialisation
  // would write to it again while readers use it.
  if (map.size() == std::size(rows)) return;
  // A fill cut short, for instance by a failed allocation, leaves a smaller map; the next call
  // then goes through all rows again, and those already present merely get the same name.
  for (const NameRow& row : rows) map.insert_or_assign(row.code, row.name);
}

// Returns either the unknown text given or a pointer into the map's own string, so the caller
// frees nothing. It uses find because operator[] would insert an entry for a missing code, turning
// a reader into a writer.
const char* lookup(const std::map<uint32_t, std::string>& map, uint32_t code, const char* unknown) {
  auto it = map.find(code);
  return it == map.end() ? unknown : it->second.c_str();
}

// A hexadecimal value; false when the text is not one.
bool hexValue(const std::string& text, uint32_t* value) {
  // From here on *value is written only on success; a caller must not read it after false.
  if (text.empty()) return false;
  char* end = nullptr;
  // strtoul sets errno on overflow but does not clear it on success, so an error left by an
  // earlier call would otherwise make a good number look bad.
  errno = 0;
  unsigned long v = std::strtoul(text.c_str(), &end, 16);
  // The whole text must be used up: "303x" is refused at the x, and "xyz" for having no digits.
  // Where unsigned long has 64 bits, "100000000" parses without error, and the last test refuses
  // it instead of letting the cast cut it to 0. Base 16 accepts "0303" and "0x0303" alike.
  if (errno != 0 || end == text.c_str() || *end != '\0' || v > 0xffffffffu) return false;
  *value = static_cast<uint32_t>(v);
  return true;
}

}  // namespace

// May be called on every initialisation, as only the first complete fill writes. Before that,
// sslversion2string answers with its unknown text for every code.
void InitSslVersionNames() {
  fill(g_ssl_version_map, kSslVersions);
}
// Works as InitSslVersionNames does, for the map behind cipherspec2string; neither call fills the
// other's map.
void InitCipherSuiteNames() {
  fill(g_cipher_spec_map, kCipherSuites);
}

// Never returns null, so FormatSslInfo can append the result directly.
const char* sslversion2string(uint32_t version) {
  return lookup(g_ssl_version_map, version, "unknown ssl version");
}

// Takes the suite number as a plain integer; a code such as 0x004D, which has no row, gives the
// unknown text and not its number.
const char* cipherspec2string(uint32_t code) {
  return lookup(g_cipher_spec_map, code, "unknown cipher spec");
}

// Rewrites a comma-separated list of key:value items as readable text. The first item is copied as
// it is; later ones are chosen by their numeric key: 1 copies the value, 2 names a protocol
// version, 3 names a cipher suite. Thus "a,1:b,2:0303,3:c02f" becomes
// "a,b,TLSv1.2,TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256". Output follows the order of the input, not
// of the keys. Bad arguments return false with out untouched, whereas a result that does not fit
// empties out.
bool FormatSslInfo(const char* data, uint32_t length, char* out, uint32_t outSize) {
  if (data == nullptr || out == nullptr || outSize == 0) return false;
  // The attribute text need not be terminated inside its area.
  std::string text(data, strnlen(data, length));
  // Built apart from both buffers, so nothing is written to out until the whole text is known to
  // fit.
  std::string result;
  size_t start = 0;
  bool first = true;
  // The comparison includes equality so that empty text still makes one pass and yields an empty
  // result with true, and so that a trailing comma yields one last empty item. substr accepts a
  // start equal to the size.
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    std::string item =
        text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    // The first item is never split: a colon or a number in it has no meaning here.
    if (first) {
      result = item;
      first = false;
    } else {
      // Only the first colon splits, so "1:x:y" has the value "x:y". An item without a colon
      // serves as both key and value: a bare "2" is read as key 2 with value 2, and is shown as an
      // unknown version.
      size_t colon = item.find(':');
      std::string key = colon == std::string::npos ? item : item.substr(0, colon);
      std::string value = colon == std::string::npos ? item : item.substr(colon + 1);
      int k = 0;
      // An item whose key is not accepted as a number, or is a number other than 1, 2 or 3, is
      // dropped together with its comma, so positions in the output need not match those in the
      // input.
      if (ParseInt(key.c_str(), 10, &k)) {
        uint32_t code;
        if (k == 1) {
          // An empty value still adds its comma, so "1:" leaves a visibly empty field.
          result += "," + value;
        } else if (k == 2) {
          // A value that is no hexadecimal number is shown as it is.
          result += ",";
          // code is uninitialised until hexValue succeeds, and is read only in that case. A valid
          // number without a row becomes the unknown text, so the raw value is shown only when it
          // is not hexadecimal.
          result += hexValue(value, &code) ? sslversion2string(code) : value.c_str();
        } else if (k == 3) {
          result += ",";
          // Digits are read as hexadecimal even where they look decimal: "47" means 0x0047, not
          // 0x002F.
          result += hexValue(value, &code) ? cipherspec2string(code) : value.c_str();
        }
      }
    }
    // This is the loop's real exit: after a comma, start is at most the text's size, so the loop
    // condition still holds.
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  // The extra byte is for the terminator: an outSize of 8 takes at most 7 characters. A longer
  // result is not cut, since a shortened suite name could be mistaken for another; the caller gets
  // an empty string and false.
  if (result.size() + 1 > outSize) {
    out[0] = '\0';
    return false;
  }
  // Copies the terminator along with the text, which the check above has counted.
  std::memcpy(out, result.c_str(), result.size() + 1);
  return true;
}

}  // namespace QrelFirewall
