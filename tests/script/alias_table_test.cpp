// The alias table: lookups without regard to case, the first of two equal
// names, the full table, fields too long for the record, and the name list.
#include <gtest/gtest.h>

#include "script/script_texts.h"
#include "script_fixture.h"

namespace script_test {
namespace {

class AliasTest : public ScriptTest {};

TEST_F(AliasTest, LookupIgnoresCaseAndTheFirstEntryWins) {
  EXPECT_EQ(engine_->AddAlias("hero_mood", "f12"), AliasAdded);
  EXPECT_EQ(engine_->AddAlias("HERO_MOOD", "f13"), AliasAdded);
  EXPECT_EQ(engine_->AddAlias("name", "s4"), AliasAdded);
  EXPECT_STREQ(engine_->ResolveAlias("Hero_Mood"), "f12");
  EXPECT_STREQ(engine_->ResolveAlias("NAME"), "s4");
  const char* unknown = "f99";
  EXPECT_EQ(engine_->ResolveAlias(unknown), unknown);  // the token itself
  EXPECT_EQ(engine_->ResolveAlias(nullptr), nullptr);
  // Only ASCII letters fold: a trail byte that looks like a capital stays.
  EXPECT_EQ(engine_->AddAlias("\x83\x41", "g1"), AliasAdded);  // ア
  EXPECT_STREQ(engine_->ResolveAlias("\x83\x41"), "g1");
  const char* other = "\x83\x61";  // ヂ: the trail byte is 'a'
  EXPECT_EQ(engine_->ResolveAlias(other), other);
}

TEST_F(AliasTest, FullTableIgnoresAdditionsAndLogs) {
  for (int i = 0; i < kMaxAliases; ++i) ASSERT_EQ(engine_->AddAlias(("a" + std::to_string(i)).c_str(), "f1"), AliasAdded);
  EXPECT_EQ(engine_->AddAliasLogged("late", "f2"), AliasTableFull);
  EXPECT_EQ(engine_->aliasCount, kMaxAliases);
  EXPECT_STREQ(engine_->ResolveAlias("late"), "late");
  EXPECT_NE(ReadFile("compile.log").find("\"late\" not added"), std::string::npos);
}

TEST_F(AliasTest, LongFieldsAreCutAtACharacterAndLogged) {
  const std::string name39(39, 'n');
  EXPECT_EQ(engine_->AddAliasLogged((name39 + "X").c_str(), "s1"), AliasAddedCut);
  EXPECT_STREQ(engine_->aliases[0].name, name39.c_str());
  // 8 bytes, then a double-byte character that would need bytes 9 and 10.
  EXPECT_EQ(engine_->AddAliasLogged("short", "12345678\x82\xa0"), AliasAddedCut);
  EXPECT_STREQ(engine_->aliases[1].replacement, "12345678");
  EXPECT_EQ(engine_->AddAliasLogged("fits", "123456789"), AliasAdded);
  EXPECT_STREQ(engine_->ResolveAlias("FITS"), "123456789");
  const std::string log = ReadFile("compile.log");
  EXPECT_NE(log.find("cut to fit"), std::string::npos);
  EXPECT_EQ(log.find("fits"), std::string::npos);  // a whole alias is not logged
}

TEST_F(AliasTest, EachLogWriteAppendsAWholeList) {
  engine_->AddAlias("first", "f1");
  engine_->AddAlias("second", "s2");
  engine_->WriteAliasLog();
  engine_->WriteAliasLog();
  const std::string list = std::string("\r\n") + script_texts::kAliasListHeading + "\r\n\r\n\r\nfirst\r\nsecond\r\n";
  EXPECT_EQ(ReadFile("alias_name.log"), list + list);
  // Later engine log lines follow the list into that file.
  engine_->AddAliasLogged(std::string(45, 'z').c_str(), "f3");
  EXPECT_NE(ReadFile("alias_name.log").find("cut to fit"), std::string::npos);
  EXPECT_FALSE(Exists("compile.log"));
}

}  // namespace
}  // namespace script_test
