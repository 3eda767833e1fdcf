/*
 * Pins down the byte form of markup pieces: byte 22, a kind, a length and the text. The makers are
 * compared with bytes written out by hand, and pieces that are whole, cut short or too long in
 * their claims then go through the reader and the helpers that look at the start of a line. A
 * piece whose length does not fit the text is refused by ReadMarkupPiece, left in place by
 * StripInfoPieces and passed over by GetLineHeightPercent, which then gives 100.
 */
#include "core/markup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Takes ints so that values such as 255 can be listed without a narrowing error, and keeps zero
// bytes, at which a plain literal would end.
std::string Bytes(std::initializer_list<int> b)
{
  std::string r;
  for (int c : b) r.push_back(static_cast<char>(c));
  return r;
}

TEST(MarkupTags, MakersGiveTheExactBytes)
{
  struct Case {
    const char* what;
    std::string made;
    std::string expected;
  };
  // The length counts what the body puts before the text: the two width bytes and "12" make 4, a
  // letter and two four-byte numbers make 9. Empty text gives no align tag at all, whereas
  // MakeMarkupTag still writes its three header bytes.
  const std::vector<Case> cases = {
      {"right-aligned piece", MakeMarkupTag('R', PrefixWidth(0, "12")),
       Bytes({22, 'R', 4, 0, 0}) + "12"},
      {"align tag", MakeAlignTag('M', "ab"), Bytes({22, 'M', 4, 0, 0}) + "ab"},
      {"align tag of empty text", MakeAlignTag('M', ""), ""},
      {"align tag with width", MakeAlignTagWidth('l', 0x1234, "x"), Bytes({22, 'l', 3, 0x34, 0x12}) + "x"},
      {"empty piece", MakeMarkupTag(7, ""), Bytes({22, 7, 0})},
      {"line tag", MakeLineTag('V', 0x01020304, -1),
       Bytes({22, 'L', 9, 'V', 4, 3, 2, 1, 255, 255, 255, 255})},
      {"int to bytes", IntToByteString(-2), Bytes({254, 255, 255, 255})},
      {"short string form", IntToBytes(0x00FF8040), Bytes({0x40, 0x80, 0xFF, 0})},
      {"254-byte text keeps the one-byte length", MakeMarkupTag(8, std::string(254, 'a')),
       Bytes({22, 8, 254}) + std::string(254, 'a')},
  };
  for (const Case& c : cases) EXPECT_EQ(c.made, c.expected) << c.what;
  EXPECT_EQ(MakeLineTag('V', 1, 2).size(), 12u);
  EXPECT_EQ(MakeMarkupTag('R', PrefixWidth(0, "12")).size(), 7u);
}

TEST(MarkupTags, ByteStringToIntReadsLowByteFirst)
{
  // Four bytes are read; the fifth, 9, has no effect.
  EXPECT_EQ(ByteStringToInt(Bytes({4, 3, 2, 1, 9})), 0x01020304);
  EXPECT_EQ(ByteStringToInt(IntToByteString(-123456)), -123456);
  EXPECT_EQ(ByteStringToInt(Bytes({7})), 7);  // short text: missing bytes are 0
  unsigned char buf[30];
  for (int i = 0; i < 30; ++i) buf[i] = static_cast<unsigned char>(i);
  EXPECT_EQ(BytesToText(buf, 3), Bytes({0, 1, 2}));
  // The result is capped: 25 bytes asked for, 20 returned.
  EXPECT_EQ(BytesToText(buf, 25).size(), 20u);
}

TEST(MarkupTags, TextsOfAnyLengthSurviveInAPiece)
{
  // 254 is the longest text with a one-byte length. From 255 on, the byte 255 is followed by a
  // four-byte length, and 70000 needs more than two of those bytes.
  for (size_t n : {254u, 255u, 256u, 300u, 70000u}) {
    std::string text(n, 'x');
    text[0] = static_cast<char>(22);  // control bytes inside the text stay text
    text[n - 1] = static_cast<char>(24);
    // The "a" in front shows that TextStart and End are offsets into the whole line, not into the
    // piece.
    std::string line = "a" + MakeMarkupTag(9, text) + "z";
    TMarkupPiece p;
    ASSERT_TRUE(ReadMarkupPiece(line, 1, p)) << n;
    EXPECT_EQ(p.Kind, 9);
    EXPECT_EQ(p.TextLength, n);
    EXPECT_EQ(line.substr(p.TextStart, p.TextLength), text) << n;
    EXPECT_EQ(line.substr(p.End), "z") << n;
  }
}

TEST(MarkupTags, PieceRunningPastTheEndIsNoPiece)
{
  TMarkupPiece p;
  EXPECT_FALSE(ReadMarkupPiece(Bytes({22, 'R', 5}) + "abc", 0, p));
  EXPECT_FALSE(ReadMarkupPiece(Bytes({22, 'R'}), 0, p));
  EXPECT_TRUE(ReadMarkupPiece(Bytes({22, 'R', 3}) + "abc", 0, p));
  // End is one past the piece: three header bytes and three of text.
  EXPECT_EQ(p.End, 6u);
  // A long piece cut short, and a long length header that claims a short text.
  std::string longPiece = MakeMarkupTag(7, std::string(400, 'q'));
  EXPECT_FALSE(ReadMarkupPiece(longPiece.substr(0, longPiece.size() - 1), 0, p));
  EXPECT_FALSE(ReadMarkupPiece(Bytes({22, 7, 255, 3, 0, 0, 0}) + "abc", 0, p));
  EXPECT_FALSE(ReadMarkupPiece("abc", 0, p));
}

TEST(MarkupTags, StripInfoPiecesRemovesOnlyLeadingOnes)
{
  std::string info = MakeMarkupTag('I', IntToByteString(2451545));
  std::string longInfo = MakeMarkupTag('I', std::string(600, 'i'));
  EXPECT_EQ(StripInfoPieces(info + longInfo), "");
  // Removal stops at the first thing that is no info piece, so the one behind "Sonne" stays.
  EXPECT_EQ(StripInfoPieces(info + "Sonne" + info), "Sonne" + info);
  EXPECT_EQ(StripInfoPieces(longInfo + MakeMarkupTag(7, "x")), MakeMarkupTag(7, "x"));
  EXPECT_EQ(StripInfoPieces("plain"), "plain");
  // A broken info header is not a piece and stays.
  EXPECT_EQ(StripInfoPieces(Bytes({22, 'I', 9, 1})), Bytes({22, 'I', 9, 1}));
}

TEST(MarkupTags, LineHeightComesOnlyFromALeadingOneBytePiece)
{
  // 150 does not fit a signed char, so the byte has to be read as unsigned.
  EXPECT_EQ(GetLineHeightPercent(Bytes({22, 'H', 1, 150}) + "text"), 150);
  // A stored 0 comes back as 0 and is not taken for a missing value.
  EXPECT_EQ(GetLineHeightPercent(Bytes({22, 'H', 1, 0})), 0);
  EXPECT_EQ(GetLineHeightPercent(Bytes({22, 'H', 2, 150, 1})), 100);
  EXPECT_EQ(GetLineHeightPercent("x" + Bytes({22, 'H', 1, 150})), 100);
  EXPECT_EQ(GetLineHeightPercent(Bytes({22, 'H', 1})), 100);
  EXPECT_EQ(GetLineHeightPercent(""), 100);
}

}  // namespace
