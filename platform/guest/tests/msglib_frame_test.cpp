// Frames of the messaging library: what goes out comes back whole however the stream is cut, the
// limits hold on both sides, and a reader that meets a bad frame stops at once.
#include "guest/msglib_frame.h"

#include <gtest/gtest.h>

namespace guest::msglib {
namespace {

std::vector<uint8_t> Bytes(size_t n, uint8_t seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = uint8_t(seed + i * 7);
  return v;
}

std::vector<Frame> SampleFrames() {
  return {
      {FrameKind::kOpen, 0, 0, Bytes(kMaxHandshakePayload, 1)},
      {FrameKind::kAccept, 0, 0, Bytes(3, 2)},
      {FrameKind::kReject, 0, 0, {}},
      {FrameKind::kData, 0x7FFFFFFE, 0x11, Bytes(kMaxDataPayload, 3)},
      {FrameKind::kData, 0x7FFFFFFD, 0, {}},
      {FrameKind::kHeartbeat, 0, 0, {}},
      {FrameKind::kClose, 0, 0, {}},
  };
}

TEST(MsgLibFrameTest, FramesComeBackWholeHoweverTheStreamIsCut) {
  std::vector<uint8_t> stream;
  for (const Frame& f : SampleFrames()) ASSERT_TRUE(EncodeFrame(f, stream));
  for (size_t piece : {size_t(1), size_t(5), size_t(1000), stream.size()}) {
    SCOPED_TRACE(piece);
    FrameReader reader;
    std::vector<Frame> got;
    for (size_t at = 0; at < stream.size(); at += piece) {
      reader.Feed(std::span(stream).subspan(at, std::min(piece, stream.size() - at)));
      while (auto f = reader.Next()) got.push_back(*f);
    }
    EXPECT_FALSE(reader.failed()) << reader.error();
    EXPECT_EQ(got, SampleFrames());
    EXPECT_EQ(reader.buffered(), 0u);
  }
}

TEST(MsgLibFrameTest, DataFrameBytes) {
  std::vector<uint8_t> out;
  ASSERT_TRUE(EncodeFrame({FrameKind::kData, 0x7FFFFFFE, 0x11, {0xAB, 0xCD}}, out));
  const std::vector<uint8_t> want = {0, 0, 0, 11, 4, 0x7F, 0xFF, 0xFF, 0xFE, 0, 0, 0, 0x11, 0xAB, 0xCD};
  EXPECT_EQ(out, want);
  // The largest data frame fills exactly 4 KiB.
  out.clear();
  ASSERT_TRUE(EncodeFrame({FrameKind::kData, 1, 1, Bytes(kMaxDataPayload, 0)}, out));
  EXPECT_EQ(out.size(), kMaxFrameBytes);
}

TEST(MsgLibFrameTest, EncodingRefusesFramesPastTheLimits) {
  struct Case {
    FrameKind kind;
    size_t payload;
  } cases[] = {
      {FrameKind::kOpen, kMaxHandshakePayload + 1},
      {FrameKind::kAccept, kMaxHandshakePayload + 1},
      {FrameKind::kReject, kMaxHandshakePayload + 1},
      {FrameKind::kData, kMaxDataPayload + 1},
      {FrameKind::kClose, 1},
      {FrameKind::kHeartbeat, 1},
      {FrameKind(9), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.kind));
    std::vector<uint8_t> out = {7};
    EXPECT_FALSE(EncodeFrame({c.kind, 0, 0, Bytes(c.payload, 0)}, out));
    EXPECT_EQ(out, std::vector<uint8_t>{7});
  }
}

TEST(MsgLibFrameTest, ReaderStopsAtABadFrame) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      // An oversized length fails on its own, before any body arrives.
      {"oversized", {0, 0, 0x10, 0}},
      {"huge", {0xFF, 0xFF, 0xFF, 0xFF}},
      {"empty", {0, 0, 0, 0}},
      {"unknown kind", {0, 0, 0, 1, 7}},
      {"kind zero", {0, 0, 0, 1, 0}},
      {"data without header", {0, 0, 0, 5, 4, 0, 0, 0, 0}},
      {"close with body", {0, 0, 0, 2, 5, 1}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameReader reader;
    reader.Feed(c.bytes);
    EXPECT_FALSE(reader.Next());
    EXPECT_TRUE(reader.failed());
    EXPECT_FALSE(reader.error().empty());
    // A failed stream yields nothing more, even a sound frame after it.
    std::vector<uint8_t> good;
    EncodeFrame({FrameKind::kHeartbeat, 0, 0, {}}, good);
    reader.Feed(good);
    EXPECT_FALSE(reader.Next());
  }

  // An opening payload past 1200 bytes fails on the reading side too.
  std::vector<uint8_t> open = {0, 0, 0x04, 0xB2, 1};  // body: kind + 1201 bytes
  open.resize(open.size() + kMaxHandshakePayload + 1);
  FrameReader reader;
  reader.Feed(open);
  EXPECT_FALSE(reader.Next());
  EXPECT_TRUE(reader.failed());
}

TEST(MsgLibFrameTest, ALongStreamKeepsItsBufferSmall) {
  std::vector<uint8_t> one;
  ASSERT_TRUE(EncodeFrame({FrameKind::kData, 1, 1, Bytes(100, 9)}, one));
  FrameReader reader;
  for (int i = 0; i < 10000; ++i) {
    reader.Feed(one);
    auto f = reader.Next();
    ASSERT_TRUE(f);
    ASSERT_EQ(f->payload.size(), 100u);
  }
  EXPECT_EQ(reader.buffered(), 0u);
}

}  // namespace
}  // namespace guest::msglib
