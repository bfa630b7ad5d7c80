/*
 * Checks how a text reader splits script text into tokens, counts lines and turns tokens into
 * numbers. TextReader is tested as the plain splitter, which knows delimiters and double-byte
 * characters; ScriptLexer adds comments, quoted strings and the number readers. Most tests load a
 * text from memory, read until the reader reports the end, and compare each token together with
 * the line number seen right after it. The tables put one input and its expected outcome in a row,
 * and each row gets a fresh lexer, so position, line count and last error never carry over between
 * rows.
 */
#include "foundation/text_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

struct Token {
  std::string text;
  int line;  // GetLine() right after the token was read
  bool operator==(const Token& o) const { return text == o.text && line == o.line; }
};

// gtest uses this operator to print tokens when two vectors differ; without it a failure would
// show raw bytes of the struct.
std::ostream& operator<<(std::ostream& os, const Token& t) { return os << '"' << t.text << "\"@" << t.line; }

// Reads tokens until the reader says the text has ended, which it must do
// within a bound: a reader that stops advancing fails here instead of
// hanging the test run.
std::vector<Token> AllTokens(TextReader& r, int* endLine = nullptr) {
  std::vector<Token> out;
  // One byte more than the limit leaves room for the NUL, so a token of the greatest allowed
  // length still reads with ResultOk.
  char buf[ScriptLexer::kTokenLimit + 1];
  for (int guard = 0; guard < 100; ++guard) {
    const ResultCode rc = r.ReadToken(buf);
    if (rc == ResultSeekOutOfRange) break;
    EXPECT_EQ(rc, ResultOk) << "after " << out.size() << " tokens";
    out.push_back({buf, r.GetLine()});
  }
  EXPECT_EQ(r.ReadToken(buf), ResultSeekOutOfRange) << "the end stays the end";
  if (endLine != nullptr) *endLine = r.GetLine();
  return out;
}

void Load(TextReader& r, const std::string& text) {
  // The size is passed on its own, so a NUL inside the text reaches the reader instead of ending
  // the string here. A failed ASSERT leaves only this helper; the calling test goes on.
  ASSERT_EQ(r.LoadFromMemory(text.data(), static_cast<int>(text.size())), ResultOk);
}

TEST(ScriptLexer, TokensAndLines) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<Token> tokens;
    int endLine;  // every LF of the text, each counted once
  };
  // Lines count from 0 and only LF advances them; CR is merely a delimiter. A quoted token has the
  // line of its closing quote, so LFs inside it are already counted. The two NUL rows give
  // std::string an explicit length (8 and 9 bytes), since a plain literal would stop at the NUL
  // and the bytes behind it would not be tested.
  const std::vector<Case> cases = {
      {"blank and comma", "abc, def", {{"abc", 0}, {"def", 0}}, 0},
      {"token lines stay on their line", "abc\ndef\r\n\nghi\n", {{"abc", 0}, {"def", 1}, {"ghi", 3}}, 4},
      {"runs of commas and tabs", ",a,,b,\t c,", {{"a", 0}, {"b", 0}, {"c", 0}}, 0},
      {"block comment with a LF", "/* one\n */x", {{"x", 1}}, 1},
      {"line comment eats its LF once", "a // note, b\nc", {{"a", 0}, {"c", 1}}, 1},
      {"comment straight after a token ends it", "1// note\n2/*\n*/3", {{"1", 0}, {"2", 1}, {"3", 2}}, 2},
      {"quote ends the token before it", "ab\"c d\"e", {{"ab", 0}, {"c d", 0}, {"e", 0}}, 0},
      {"quoted keeps delimiters, comment marks and LFs",
       "\"x,\n// y /* z\" w",
       {{"x,\n// y /* z", 1}, {"w", 1}},
       1},
      {"empty quoted string", "\"\" a", {{"", 0}, {"a", 0}}, 0},
      {"unclosed quote runs to the end", "\"ab\ncd", {{"ab\ncd", 1}}, 1},
      {"unclosed block comment runs to the end", "a /* b\n c", {{"a", 0}}, 1},
      {"lone slashes are bytes", "cg/bg01 1/2 / x", {{"cg/bg01", 0}, {"1/2", 0}, {"/", 0}, {"x", 0}}, 0},
      {"slash as the last byte", "a /", {{"a", 0}, {"/", 0}}, 0},
      {"slash ending a token at the end", "a/", {{"a/", 0}}, 0},
      {"comment opener as the last bytes", "a //", {{"a", 0}}, 0},
      {"block opener as the last bytes", "a /*", {{"a", 0}}, 0},
      {"star slash of the opener does not close", "/*/ a */b", {{"b", 0}}, 0},
      {"comments back to back", "/**//* \n*/// x\n\ny", {{"y", 3}}, 3},
      {"NUL ends the text", std::string("a b\0c d\n", 8), {{"a", 0}, {"b", 0}}, 0},
      {"NUL inside a quoted string", std::string("\"ab\0cd\" e", 9), {{"ab", 0}}, 0},
      {"only delimiters and comments", " \r\n// c\n/* */\t", {}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptLexer lex;
    Load(lex, c.text);
    int endLine = -1;
    EXPECT_EQ(AllTokens(lex, &endLine), c.tokens);
    EXPECT_EQ(endLine, c.endLine);
  }
}

TEST(TextReader, KnowsNoCommentsOrQuotes) {
  TextReader r;
  // The same bytes would be comments and a quoted string to ScriptLexer. Here only the blanks and
  // the LF split them, so "c d" falls apart into two tokens that keep their quote marks.
  Load(r, "a//b \"c d\" /*e*/\n");
  int endLine = -1;
  EXPECT_EQ(AllTokens(r, &endLine), (std::vector<Token>{{"a//b", 0}, {"\"c", 0}, {"d\"", 0}, {"/*e*/", 0}}));
  EXPECT_EQ(endLine, 1);
}

// 0x837C is a double-byte character whose trail byte is '|', 0x955C one
// whose trail byte is '\'. Neither ends a token, and neither is cut in half.
TEST(TextReader, DoubleByteCharactersAreOneUnit) {
  TextReader r;
  // The new set replaces the old one. Each pair in the text is followed by a real delimiter, so a
  // reader that looked at single bytes would split the pair at its second byte. The final 0x83 has
  // no byte after it and is still returned as a token.
  ASSERT_EQ(r.SetDelimiters("|\\"), ResultOk);
  Load(r, "\x83\x7C|\x95\x5C\\b|\x83");
  EXPECT_EQ(AllTokens(r), (std::vector<Token>{{"\x83\x7C", 0}, {"\x95\x5C", 0}, {"b", 0}, {"\x83", 0}}));

  // A lead byte before a byte that cannot be a trail byte stands alone.
  ScriptLexer lex;
  // The byte after 0x83 is the closing quote. If the pair were taken as one character, the quote
  // would be swallowed and the string would run on to the end of the text.
  Load(lex, "\"\x83\" x");
  EXPECT_EQ(AllTokens(lex), (std::vector<Token>{{"\x83", 0}, {"x", 0}}));
}

TEST(ScriptLexer, OverlongTokensAreCutAndSkipped) {
  struct Case {
    const char* name;
    std::string text;
    int dstSize;
    std::string cut;
    int line;  // after the over-long token
  };
  const std::string limit(ScriptLexer::kTokenLimit, 'a');
  // dstSize counts the NUL, so a size of 4 keeps three bytes, "abc" of "abcdef". With size 3 there
  // is room for two bytes, but after 'a' the next character needs two of its own, so only "a" is
  // kept.
  const std::vector<Case> cases = {
      {"plain", "abcdef next", 4, "abc", 0},
      {"quoted, with a LF inside", "\"ab\ncd ef\" next", 4, "ab\n", 1},
      {"never half a character", "a\x82\xA0\x82\xA0 next", 3, "a", 0},
      {"ends at a comment", "abcd// x\nnext", 3, "ab", 0},
      {"room for nothing", "abc next", 1, "", 0},
      {"one past the limit", limit + "b next", ScriptLexer::kTokenLimit + 1, limit, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptLexer lex;
    Load(lex, c.text);
    // Eight spare bytes filled with '#' stand behind the size the reader is told about, so a write
    // past dstSize changes a '#' without leaving the vector.
    std::vector<char> buf(static_cast<size_t>(c.dstSize) + 8, '#');
    EXPECT_EQ(lex.ReadTokenBounded(buf.data(), c.dstSize), ResultTokenTooLong);
    EXPECT_EQ(std::string(buf.data()), c.cut);
    EXPECT_EQ(buf[static_cast<size_t>(c.dstSize)], '#') << "nothing written past dstSize";
    EXPECT_EQ(lex.GetLine(), c.line);
    char next[8];
    // The rest of an over-long token is consumed with it. For "abcdef next" the following read
    // gives "next", not the leftover "def".
    EXPECT_EQ(lex.ReadToken(next), ResultOk);
    EXPECT_STREQ(next, "next");
  }

  ScriptLexer lex;
  // The limit itself is allowed: kTokenLimit bytes and the NUL fill buf exactly. One byte more is
  // the last row of the table above.
  Load(lex, limit + " x");
  char buf[ScriptLexer::kTokenLimit + 1];
  EXPECT_EQ(lex.ReadToken(buf), ResultOk) << "exactly the limit fits";
  EXPECT_EQ(std::strlen(buf), limit.size());
}

TEST(TextReader, RefusesWhatItCannotRead) {
  // Starts with text in it, so that the check for an empty string proves the reader wrote the NUL.
  char buf[8] = "old";
  TextReader empty;
  // A reader that never loaded anything answers ResultNoData; ResultSeekOutOfRange is kept for a
  // loaded text that has been read to its end.
  EXPECT_EQ(empty.ReadToken(buf), ResultNoData);
  EXPECT_STREQ(buf, "") << "terminated even when there is nothing to read";
  EXPECT_EQ(empty.ReadTokenBounded(nullptr, 8), ResultNullArgument);

  TextReader r;
  Load(r, "a b");
  // Size 0 has no room even for the NUL. None of these refused calls may move the read position,
  // since the text is later read whole from its first byte.
  EXPECT_EQ(r.ReadTokenBounded(buf, 0), ResultBadArgument);
  EXPECT_EQ(r.SetDelimiters(nullptr), ResultNullArgument);
  EXPECT_EQ(r.ReadUntilBounded(nullptr, 1, buf, 8), ResultNullArgument);
  EXPECT_EQ(r.ReadUntilBounded(" ", -1, buf, 8), ResultBadArgument);

  // Only the NUL left as a delimiter: the rest of the text is one token.
  ASSERT_EQ(r.SetDelimiters(""), ResultOk);
  EXPECT_EQ(r.GetDelimiterCount(), 1);
  EXPECT_EQ(r.ReadToken(buf), ResultOk);
  EXPECT_STREQ(buf, "a b");
  EXPECT_EQ(r.ReadToken(buf), ResultSeekOutOfRange);
  EXPECT_STREQ(buf, "");
}

TEST(TextReader, LoadsAFileFromTheStart) {
  brisel_test::TempDir dir;
  const std::string path = dir.File("s.txt");
  // The unnamed stream is destroyed at the end of the statement, which closes the file before Load
  // opens it. Binary mode keeps the CR and LF exactly as written.
  std::ofstream(path, std::ios::binary) << "one\r\ntwo";
  TextReader r;
  Load(r, "x\ny\nz");
  char buf[8];
  ASSERT_EQ(r.ReadToken(buf), ResultOk);
  ASSERT_EQ(r.ReadToken(buf), ResultOk);
  ASSERT_EQ(r.Load(path.c_str()), ResultOk);
  EXPECT_EQ(r.GetLine(), 0);
  EXPECT_EQ(AllTokens(r), (std::vector<Token>{{"one", 0}, {"two", 1}}));
  EXPECT_EQ(r.Load(dir.File("missing.txt").c_str()), ResultOpenFailed);
}

enum class Reader { kInt, kBits, kHex, kHex8 };

// The result is 64 bits wide so that signed and unsigned readers stay distinct: ReadInt gives -1
// for 0xFFFFFFFF, while ReadHex gives 4294967295.
int64_t ReadWith(ScriptLexer& lex, Reader reader, bool* fitted) {
  char buf[64];
  switch (reader) {
    case Reader::kInt: return lex.ReadInt(buf, sizeof buf, fitted);
    case Reader::kBits: return lex.ReadBits(buf, sizeof buf, fitted);
    case Reader::kHex: return lex.ReadHex(buf, sizeof buf, fitted);
    // ReadHex8 has no fitted output, so the flag is set here and its rows all expect true.
    case Reader::kHex8: *fitted = true; return lex.ReadHex8(buf, sizeof buf);
  }
  return 0;
}

TEST(ScriptLexer, IntegerReaders) {
  struct Case {
    Reader reader;
    const char* token;
    int64_t value;
    bool fitted;
  };
  // In bit patterns '*' and 'O' are ones and '-' is a zero, so "*-*-" is binary 1010, or 10.
  // Values too large keep their low 32 bits and clear fitted. For nine hex digits ReadHex keeps
  // the last eight, 0x23456789, while ReadHex8 stops after the first eight, 0x12345678. ReadHex8
  // also takes no 0x prefix, so "0x12" ends at the x with 0.
  const Case cases[] = {
      {Reader::kInt, "-12", -12, true},
      {Reader::kInt, "12a", 12, true},
      {Reader::kInt, "0x1F", 31, true},
      {Reader::kInt, "0Xa0g", 160, true},
      {Reader::kInt, "0bO-O", 5, true},
      {Reader::kInt, "0B101", 5, true},
      {Reader::kInt, "O-O", 5, true},
      {Reader::kInt, "x1*", 3, true},
      {Reader::kInt, "-", 0, true},
      {Reader::kInt, "2147483647", 2147483647, true},
      {Reader::kInt, "-2147483648", INT32_MIN, true},
      {Reader::kInt, "2147483648", INT32_MIN, false},           // wraps into the sign
      {Reader::kInt, "4294967297", 1, false},                   // wraps past 32 bits
      {Reader::kInt, "99999999999999999999", 1661992959, false},  // 10^20 - 1 mod 2^32
      {Reader::kInt, "0xFFFFFFFF", -1, true},
      {Reader::kInt, "0x100000000", 0, false},
      {Reader::kInt, "\"42\"", 42, true},
      {Reader::kBits, "-*", 1, true},
      {Reader::kBits, "12", 12, true},
      {Reader::kBits, "*-*-", 10, true},
      {Reader::kBits, "0x10", 16, true},
      {Reader::kBits, "\"\"", 0, true},
      {Reader::kBits, "********************************", -1, true},  // 32 bits
      {Reader::kBits, "*********************************", -1, false},  // 33
      {Reader::kHex, "1F", 31, true},
      {Reader::kHex, "0x1f", 31, true},
      {Reader::kHex, "ffffffff", 0xFFFFFFFF, true},
      {Reader::kHex, "123456789", 0x23456789, false},
      {Reader::kHex, "g1", 0, true},
      {Reader::kHex8, "123456789", 0x12345678, true},
      {Reader::kHex8, "aB", 0xAB, true},
      {Reader::kHex8, "0x12", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "reader " << static_cast<int>(c.reader) << " token " << c.token);
    ScriptLexer lex;
    Load(lex, std::string(c.token) + " 7");
    // Starts as the opposite of the expected value, so a reader that leaves the flag alone fails
    // the check.
    bool fitted = !c.fitted;
    EXPECT_EQ(ReadWith(lex, c.reader, &fitted), c.value);
    EXPECT_EQ(fitted, c.fitted);
    // A value that does not fit is reported through fitted only; the token itself was read without
    // error.
    EXPECT_EQ(lex.GetLastTokenError(), ResultOk);
    EXPECT_EQ(ReadWith(lex, c.reader, &fitted), 7) << "the reader stopped at the token's end";
  }
}

TEST(ScriptLexer, FloatReader) {
  struct Case {
    const char* token;
    double value;
    bool fitted;
  };
  // The limit of 2^32 - 1 applies to the digits with the point left out: 429496.7296 has the
  // digits 4294967296 and is refused with 0.0, just like that whole number. A second point or a
  // letter ends the number, so "0.5.5" is 0.5.
  const Case cases[] = {
      {"-1.25", -1.25, true},     {"3", 3.0, true},          {".5", 0.5, true},
      {"0.5.5", 0.5, true},       {"12.5x", 12.5, true},     {"-", 0.0, true},
      {"4294967295", 4294967295.0, true}, {"4294967296", 0.0, false}, {"429496.7296", 0.0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.token);
    ScriptLexer lex;
    Load(lex, c.token);
    char buf[32];
    bool fitted = !c.fitted;
    EXPECT_DOUBLE_EQ(lex.ReadFloat(buf, sizeof buf, &fitted), c.value);
    EXPECT_EQ(fitted, c.fitted);
  }
}

TEST(ScriptLexer, NumberReadersKeepTheTokenError) {
  ScriptLexer lex;
  Load(lex, "123456 // only a comment left\n");
  char small[4];
  bool fitted = true;
  // Three digits fit into small, yet the result is 0 and not 123: a cut token is not converted.
  EXPECT_EQ(lex.ReadInt(small, sizeof small, &fitted), 0);
  EXPECT_EQ(lex.GetLastTokenError(), ResultTokenTooLong);
  EXPECT_FALSE(fitted);

  char buf[8];
  fitted = true;
  EXPECT_DOUBLE_EQ(lex.ReadFloat(buf, sizeof buf, &fitted), 0.0);
  EXPECT_EQ(lex.GetLastTokenError(), ResultSeekOutOfRange);
  EXPECT_FALSE(fitted);
  EXPECT_EQ(lex.GetLine(), 1);

  ScriptLexer none;
  EXPECT_EQ(none.ReadHex8(buf, sizeof buf), 0u);
  EXPECT_EQ(none.GetLastTokenError(), ResultNoData);
}

}  // namespace
