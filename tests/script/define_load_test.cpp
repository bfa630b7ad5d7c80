// vn_define.txt -> vn_define.dat -> the tables, through LoadDefine at the
// debug levels that compile and those that only load; and damaged files,
// which must load without a write outside any table (run under ASan).
#include <cstring>
#include <string>

#include "define_fixture.h"

namespace {

using define_test::Anime;
using define_test::Bytes;
using define_test::Cat;
using define_test::I32;
using define_test::Text;

class DefineLoadTest : public define_test::DefineTest {
 protected:
  void Script(const std::string& utf8) { WriteFile("vn_define.txt", define_test::Sjis(utf8)); }
};

// The fixture script: a mouth record before any group, two mouth groups, a
// full-body group of three, a system message with both kinds of @g, scene
// tests, aliases and a macro.
const char kFixture[] =
    "SKA lone 1 1 1 1 1 1\n"
    "SKG 2 hero\n"
    "SKA hero_a 1 2 3 4 5 6\n"
    "SKA hero_b 0 0 0 0 0 0\n"
    "SKG 5 villain\n"
    "SKA vil 0 0 0 0 0 0\n"
    "SFG 7 park\n"
    "SFA 1 0 0 0 0 0 0 0 0 3\n"
    "SFA 2 0 0 0 0 0 0 0 0 3\n"
    "SFA 3 0 0 0 0 0 0 0 0 3\n"
    "SystemMessage 7 line1@gline2　g@G\n"
    "SceneTest 1 2 3 4 x 6\n"
    "Alias hp f10\n"
    "Alias name s3\n"
    "MacroEntry walk ( f10 g5 s3 )\n"
    "FCGNS bg01\n"
    "SMTIME 3000 2000 1\n";

TEST_F(DefineLoadTest, TheFixtureRoundTripsAtLevel3) {
  Script(kFixture);
  ASSERT_EQ(data_->LoadDefine("vn_define", 3), 1);
  EXPECT_TRUE(Exists("vn_define.dat"));

  // The record before any group is in group 0 with an empty second name.
  ASSERT_EQ(data_->kutiAnimeCount, 4);
  EXPECT_STREQ(data_->kutiAnime[0].secondName, "");
  EXPECT_EQ(data_->kutiGroups[0].memberCount, 1);
  EXPECT_STREQ(data_->kutiGroups[0].members[0], "lone");
  EXPECT_STREQ(data_->kutiGroups[2].name, "hero");
  ASSERT_EQ(data_->kutiGroups[2].memberCount, 2);
  EXPECT_STREQ(data_->kutiGroups[2].members[1], "hero_b");
  EXPECT_STREQ(data_->kutiAnime[1].secondName, "hero");
  EXPECT_EQ(data_->kutiAnime[1].offsetY, 6);
  EXPECT_EQ(data_->kutiGroups[5].memberCount, 1);

  // Full-body members carry the group's name and their place in it.
  ASSERT_EQ(data_->fullAnimeCount, 3);
  ASSERT_EQ(data_->fullGroups[7].memberCount, 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_STREQ(data_->fullAnime[i].name, "park");
    EXPECT_EQ(data_->fullAnime[i].memberIndex, i);
    EXPECT_EQ(data_->fullAnime[i].sourceX, i + 1);
    EXPECT_EQ(data_->fullAnime[i].frameCount, 3);
    EXPECT_STREQ(data_->fullGroups[7].members[i], "park");
  }

  // "@g" becomes CR LF; the full-width space (81 40) followed by g does not,
  // and neither does "@G".
  EXPECT_EQ(define_test::Sjis("line1\r\nline2　g@G"), data_->systemMessages[7]);

  // SceneTest 1 2 3 4 x 6: entry 4 of group (2, 3) holds 0, 6 and 1.
  EXPECT_EQ(data_->sceneTests[2][3].valid, 1);
  const DefineData::SceneTestEntry& entry = data_->sceneTests[2][3].entries[4];
  EXPECT_EQ(entry.valid, 1);
  EXPECT_EQ(entry.aMinusOne, 0);
  EXPECT_EQ(entry.f, 6);
  EXPECT_EQ(entry.a, 1);
  EXPECT_EQ(data_->sceneTests[2][3].entries[3].a, -1);

  // Compiled and then loaded, each alias is in the table once.
  EXPECT_EQ(engine_->aliasCount, 2);
  EXPECT_STREQ(engine_->ResolveAlias("NAME"), "s3");
  ASSERT_NE(data_->FindMacro("walk"), nullptr);
  EXPECT_EQ(data_->FindMacro("walk")->parameters[3].kind, kMacroListEnd);
  EXPECT_STREQ(data_->cgNames[0].TextOrEmpty(), "bg01");
  EXPECT_EQ(data_->mepachiTime[1], 2000);
}

TEST_F(DefineLoadTest, LoadingAloneAddsTheAliasesOnceAndKnowsNoMacros) {
  Script(kFixture);
  ASSERT_EQ(data_->LoadDefine("vn_define", 4), 0);
  ASSERT_TRUE(Exists("vn_define.dat"));
  // A later start that only loads.
  engine_->aliasCount = 0;
  data_ = std::make_unique<DefineData>();
  data_->engine = engine_.get();
  ASSERT_EQ(data_->LoadDefine("vn_define", 0), 1);
  EXPECT_EQ(engine_->aliasCount, 2);
  EXPECT_EQ(data_->FindMacro("walk"), nullptr);
  EXPECT_EQ(data_->fullGroups[7].memberCount, 3);
}

TEST_F(DefineLoadTest, TheLevelsDecideWhatIsCompiled) {
  struct Case {
    int level;
    int result;
    bool written;
  };
  const Case cases[] = {{0, 1, false}, {1, 1, false}, {2, 1, true},
                        {3, 1, true},  {4, 0, true},  {5, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    std::filesystem::remove(dir_.File("vn_define.dat"));
    Script("DCL");
    data_ = std::make_unique<DefineData>();
    data_->engine = engine_.get();
    EXPECT_EQ(data_->LoadDefine("vn_define", c.level), c.result);
    EXPECT_EQ(Exists("vn_define.dat"), c.written);
    // Without a file, the tables stay empty and play goes on.
    EXPECT_EQ(data_->debugCgList, c.written && c.level != 4 ? 1 : 0);
  }
}

TEST_F(DefineLoadTest, AFailedCompileEndsTheProgramAndKeepsTheLastGoodFile) {
  Script("DCL");
  ASSERT_EQ(data_->LoadDefine("vn_define", 3), 1);
  const std::string good = ReadFile("vn_define.dat");
  Script("SKG 99 x");
  EXPECT_EQ(data_->LoadDefine("vn_define", 2), 0);
  EXPECT_EQ(ReadFile("vn_define.dat"), good);
  EXPECT_EQ(data_->LoadDefine(nullptr, 0), 0);
}

TEST_F(DefineLoadTest, ANameWithoutSourceOrFileLeavesEverythingEmpty) {
  EXPECT_EQ(data_->LoadDefine("vn_define", 3), 1);
  EXPECT_EQ(data_->kutiAnimeCount, 0);
  EXPECT_EQ(data_->FindCgIndex("bg01"), -1);
  WriteFile("vn_define.dat", std::string("not scrambled"));
  EXPECT_EQ(data_->LoadDefine("vn_define", 0), 1);
  EXPECT_EQ(data_->kutiAnimeCount, 0);
}

// ---------------------------------------------------------------- damaged files

TEST_F(DefineLoadTest, ATruncatedRecordEndsTheLoad) {
  const Bytes record = Anime("eye", "", {1});
  struct Case {
    const char* name;
    Bytes content;
    int mepachi;
  };
  const Case cases[] = {
      {"whole", Cat({I32(3), record, I32(3), record}), 2},
      {"second record cut", Cat({I32(3), record, I32(3), Bytes(record.begin(), record.begin() + 100)}), 1},
      {"tag cut", Cat({I32(3), record, Bytes{3, 0}}), 1},
      {"text without its NUL ends the load", Cat({I32(2), I32(0), Bytes{'a', 'b'}}), 0},
      {"flow values cut", Cat({I32(11), I32(1), I32(2), Bytes{3, 0}}), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LoadContent(c.content), 1);
    EXPECT_EQ(data_->mepachiCount, c.mepachi);
    EXPECT_EQ(data_->flowNodeCount, 0);
    EXPECT_STREQ(data_->cgNames[0].TextOrEmpty(), "");
  }
}

TEST_F(DefineLoadTest, HugeIndicesAreDroppedAndTheLoadGoesOn) {
  const Bytes content = Cat({
      I32(2),       I32(600),
      Text("x"),  // cg slot past the table
      I32(2),       I32(-1),
      Text("x"),  //
      I32(12),      I32(1000000000),
      Text("flow"),  // flow text
      I32(14),      I32(100),
      Text("a"),    Text("b"),  // memory text
      I32(18),      I32(10),
      Text("m"),  // system message
      I32(16),      I32(1),
      I32(20),      I32(0),
      I32(0),       I32(0),
      I32(0),  // scene test b
      I32(16),      I32(1),
      I32(0),       I32(0),
      I32(120),     I32(0),
      I32(0),  // scene test d
      I32(7),       I32(20),
      Text("far"),                       // mouth group: the record after joins none
      I32(6),       Anime("m", "", {}),  //
      I32(8),       I32(-5),
      Text("far"),                         // full-body group likewise
      I32(9),       Anime("far", "", {}),  //
      I32(15),      I32(17),               // tags nobody writes carry nothing
      I32(2),       I32(599),
      Text("last"),  // still read
  });
  ASSERT_EQ(LoadContent(content), 1);
  EXPECT_EQ(data_->FindCgIndex("last"), 599);
  EXPECT_EQ(data_->FindCgIndex("x"), -1);
  EXPECT_EQ(data_->memoryTextCount, 0);
  EXPECT_EQ(data_->kutiAnimeCount, 1);
  for (const DefineData::KutiGroup& group : data_->kutiGroups) EXPECT_EQ(group.memberCount, 0);
  ASSERT_EQ(data_->fullAnimeCount, 1);
  EXPECT_EQ(data_->fullAnime[0].memberIndex, -1);
  EXPECT_EQ(data_->FindFullAnime(0, "far"), nullptr);
}

TEST_F(DefineLoadTest, NamesWithoutTheirNulAreTerminatedInTheirFields) {
  Bytes record(512, 'A');
  Bytes alias(50, 'B');
  const Bytes content = Cat({I32(3), record, I32(13), alias, I32(7), I32(0), Text(std::string(300, 'C')),
                             I32(6), record, I32(18), I32(0), Text(std::string(400, 'D'))});
  ASSERT_EQ(LoadContent(content), 1);
  EXPECT_EQ(std::strlen(data_->mepachi[0].name), 259u);
  EXPECT_EQ(std::strlen(data_->mepachi[0].secondName), 199u);
  EXPECT_EQ(std::strlen(data_->kutiGroups[0].name), 119u);
  EXPECT_EQ(std::strlen(data_->kutiGroups[0].members[0]), 259u);
  EXPECT_EQ(std::strlen(data_->systemMessages[0]), 269u);
  ASSERT_EQ(engine_->aliasCount, 1);
  EXPECT_EQ(std::strlen(engine_->aliases[0].name), 39u);
  EXPECT_EQ(std::strlen(engine_->aliases[0].replacement), 9u);
}

TEST_F(DefineLoadTest, FullTablesDropTheRest) {
  Bytes content;
  for (int i = 0; i < 301; ++i) content = Cat({content, I32(3), Anime("e", "", {})});
  for (int i = 0; i < 51; ++i) content = Cat({content, I32(6), Anime("m", "", {})});
  for (int i = 0; i < 501; ++i)
    content = Cat({content, I32(11), I32(0), I32(0), I32(0), I32(0), I32(0), I32(i)});
  for (int i = 0; i < 201; ++i) content = Cat({content, I32(13), Bytes(50, 0)});
  ASSERT_EQ(LoadContent(content), 1);
  EXPECT_EQ(data_->mepachiCount, 300);
  EXPECT_EQ(data_->kutiAnimeCount, 51);
  EXPECT_EQ(data_->kutiGroups[0].memberCount, 50);
  EXPECT_EQ(data_->flowNodeCount, 500);
  EXPECT_EQ(data_->flowNodes[499].values[5], 499);
  EXPECT_EQ(engine_->aliasCount, 200);
}

}  // namespace
