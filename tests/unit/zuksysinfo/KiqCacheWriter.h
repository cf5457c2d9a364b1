// Writes system-information cache files for the tests of the cache backend.
//
// The file holds two records (an empty one, then one with every structure)
// followed by the 68-byte main header, all references as file offsets.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "zuksysinfo/KiqNodes.h"

namespace KiqCacheTest {

struct Arg {
  bool isInt;
  int64_t value;
  std::string text;
  static Arg i(int64_t v) { return {true, v, ""}; }
  static Arg s(std::string t) { return {false, 0, std::move(t)}; }
};

struct GetCall {
  std::vector<Arg> args;
  uint32_t status;
  std::vector<uint8_t> data;
};

struct ListCall {
  std::vector<Arg> args;
  uint32_t status;
  std::vector<Arg> instances;
};

struct Node {
  uint32_t index;
  uint64_t checksum;
  bool hasRow;
  KiqNodeInfo row;
  uint32_t getLength;
  std::vector<GetCall> gets;
  std::vector<ListCall> lists;
};

struct Module {
  uint32_t id;
  std::string name;
  uint32_t capacity;
  std::vector<Node> nodes;
};

struct File {
  std::string version = "Oct 12 2026 13:57:44";
  std::string md5 = KIQ_DefsMD5Sum;
  std::vector<Module> modules;
};

// Where some structures landed, for tests that damage them.
struct Layout {
  uint32_t header = 0;
  std::map<std::string, uint32_t> at;  // "module:<id>", "node:<id>:<index>", "get:<index>:<n>", ...
};

// `levels` structure types, each with `fields` fields of the next one, the
// last one's of a scalar: the file holds each type once, a copy that follows
// the fields makes fields^levels of the scalar.
class TypeChain {
 public:
  TypeChain(uint32_t levels, uint32_t fields);
  const KiqTypeDef* root() const { return &types_.front(); }

 private:
  std::deque<KiqTypeDef> types_;
  std::deque<std::vector<KiqStructField>> fields_;
  std::deque<std::string> names_;
};

// A node of the compiled table, recorded with its own checksum and get size.
Node compiledNode(uint32_t id);

std::vector<uint8_t> build(const File& file, Layout* layout = nullptr);

// Writes bytes to a new file under the test's temporary directory.
std::string writeTemp(const std::vector<uint8_t>& bytes, const std::string& name);

}  // namespace KiqCacheTest
