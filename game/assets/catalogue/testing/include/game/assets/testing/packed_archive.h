#pragma once
// Package archives for tests that load the catalogue from files: a packed archive ("FArC") holding
// each member gzip-compressed, written by python, and an archive of plain members ("FArc").

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "game/assets/testing/table_builder.h"
#include "game/resources/testing/loading_test.h"
#include "game/support/testing/oracle.h"

namespace game::assets::testing {

// A packed archive ("FArC") holding each member gzip-compressed, written by python.
inline std::string PackedArchive(const std::vector<std::pair<std::string, std::string>>& members) {
  std::string listing;
  for (const auto& [name, bytes] : members) {
    std::ostringstream hex;
    for (unsigned char c : bytes) hex << std::hex << (c >> 4) << (c & 15);
    listing += name + " " + hex.str() + "\n";
  }
  static const char* kScript = R"(import sys, struct, gzip
members = [l.split(' ') for l in sys.stdin.read().split('\n') if l]
blobs = [(n, bytes.fromhex(h)) for n, h in members]
d = 4 + sum(len(n) + 1 + 12 for n, _ in blobs)
pos = 8 + d
image = bytearray(b'FArC' + struct.pack('>II', d, 0))
packed = [gzip.compress(b, mtime=0) for _, b in blobs]
for (n, b), p in zip(blobs, packed):
    image += n.encode() + b'\0' + struct.pack('>III', pos, len(p), len(b))
    pos += len(p)
for p in packed:
    image += p
print(image.hex())
)";
  const auto r = game::support::testing::RunPython(kScript, listing);
  EXPECT_TRUE(r.ok);
  return resources::testing::FromHex(r.out.substr(0, r.out.find('\n')));
}

// An archive of plain members ("FArc"): a directory of name, offset and size, then each member as
// it is.
inline std::string PlainArchive(const std::vector<std::pair<std::string, std::string>>& members) {
  auto word = [](std::string& s, size_t v) { PutWord(s, s.size(), uint32_t(v)); };
  size_t directory = 4;
  for (const auto& member : members) directory += member.first.size() + 1 + 8;
  std::string image = "FArc";
  word(image, directory);
  word(image, 0);
  size_t at = 8 + directory;
  for (const auto& [name, bytes] : members) {
    image += name;
    image += '\0';
    word(image, at);
    word(image, bytes.size());
    at += bytes.size();
  }
  for (const auto& member : members) image += member.second;
  return image;
}

}  // namespace game::assets::testing
