// The define data's lookups over tables compiled from a script: names
// without regard to case, the first match, empty names, and the starts the
// speaker and background lookups ask of the anime layer.
#include <cstring>
#include <string>
#include <vector>

#include "define_fixture.h"

namespace {

// Compiles small definition scripts into real tables and then tests them two ways: the finders are
// asked directly for a record, an index or a macro, and the speaker and background starts are
// judged by the calls they leave in RecordingServices. Define must run before a lookup, since it
// fills data_, and the picture names that services_ reports must be set before a start. The calls
// pile up across starts, so a test that starts twice clears them in between.
class DefineLookupTest : public define_test::DefineTest {
 protected:
  // Compiles and loads the script, as a start at level 3 does.
  void Define(const std::string& utf8) {
    WriteFile("vn_define.txt", define_test::Sjis(utf8));
    ASSERT_EQ(data_->LoadDefine("vn_define", 3), 1);
  }
  std::vector<std::string> Calls() { return services_.calls; }
};

TEST_F(DefineLookupTest, RecordsAreFoundByName) {
  Define(
      "SMPC Eye 1 0 0 0 0 0  SMPC eye 2 0 0 0 0 0\n"
      "SKG 0 hero SKA mouth 1 0 0 0 0 0  SKG 1 villain SKA mouth 2 0 0 0 0 0\n"
      "SFG 3 park SFA 1 0 0 0 0 0 0 0 0 0 SFA 2 0 0 0 0 0 0 0 0 0\n"
      "FCGNS bg01 FCGNS bg02 FCGNS BG01\n"
      "SystemPartsFile frame MEnt walk ( ) MEnt Walk ( g1 )");
  // First match, whatever the case.
  ASSERT_NE(data_->FindMepachi("EYE"), nullptr);
  EXPECT_EQ(data_->FindMepachi("EYE")->sourceX, 1);
  // Both groups hold a record named mouth. The name alone gives the first, sourceX 1; the pair
  // also compares the group's name, so villain gives the second, sourceX 2.
  EXPECT_EQ(data_->FindKutiAnime("Mouth")->sourceX, 1);
  EXPECT_EQ(data_->FindKutiAnimeByPair("mouth", "VILLAIN")->sourceX, 2);
  EXPECT_EQ(data_->FindKutiAnimeByPair("mouth", "nobody"), nullptr);
  // The number is the place in the group: park has members 0 and 1, so 1 gives the record with
  // sourceX 2, and 2 gives nothing.
  EXPECT_EQ(data_->FindFullAnime(1, "PARK")->sourceX, 2);
  EXPECT_EQ(data_->FindFullAnime(2, "park"), nullptr);
  EXPECT_EQ(data_->FindCgIndex("bg01"), 0);
  EXPECT_EQ(data_->FindCgIndex("bg02"), 1);
  // walk is defined twice. The first has no parameters, so its list ends at entry 0, where the
  // second would hold g1.
  EXPECT_EQ(data_->FindMacro("WALK")->parameters[0].kind, kMacroListEnd);
  EXPECT_EQ(data_->IsSystemPart("."), 1);
  EXPECT_EQ(data_->IsSystemPart(".."), 1);
  EXPECT_EQ(data_->IsSystemPart("FRAME"), 1);
  EXPECT_EQ(data_->IsSystemPart("fram"), 0);

  // An empty name finds nothing, though the unfilled slots hold empty names.
  const char* empty = "";
  EXPECT_EQ(data_->FindMepachi(empty), nullptr);
  EXPECT_EQ(data_->FindKutiAnime(empty), nullptr);
  EXPECT_EQ(data_->FindKutiAnimeByPair("mouth", empty), nullptr);
  EXPECT_EQ(data_->FindFullAnime(0, empty), nullptr);
  EXPECT_EQ(data_->FindCgIndex(empty), -1);
  EXPECT_EQ(data_->IsSystemPart(empty), 0);
  EXPECT_EQ(data_->FindMacro(empty), nullptr);
  EXPECT_EQ(data_->FindMepachi(nullptr), nullptr);
}

TEST_F(DefineLookupTest, TheEngineAsksTheGlobalDefineDataForMacrosAndParts) {
  ScriptServices services;
  // ScriptServices asks gDefineData, not the fixture's data_, so the test uses a name that is a
  // part without any script declaring it.
  EXPECT_EQ(services.IsSystemPart(".."), 1);
  EXPECT_EQ(services.FindMacro("walk"), gDefineData.FindMacro("walk"));
}

TEST_F(DefineLookupTest, ASpeakerStartsTheMouthsOfItsGroupOnSpritesAndBackground) {
  Define(
      "SKG 4 hero\n"
      "SKA hero_smile 0 0 0 0 0 0\n"
      "SKA hero_sad 0 0 0 0 0 0\n"
      "SKA hero_bg 0 0 0 0 0 0\n"
      "SKG 2 villain SKA vil 0 0 0 0 0 0\n");
  // hero_far is a member's picture with no mouth record: no group lists it,
  // so a slot showing it starts nothing.
  services_.sprites[0] = "HERO_SAD";
  services_.sprites[3] = "hero_far";
  services_.sprites[19] = "hero_smile";
  services_.sprites[5] = "vil";
  services_.background = "hero_bg";
  data_->StartSpeakerAnimations("Hero");
  // Sprites come first by slot, with x as 100 plus the slot, then the background. HERO_SAD starts
  // under the member's own spelling, while the pair carries the speaker as passed, Hero. Slot 5 is
  // left out because vil belongs to villain.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"stop", "kuti 0 hero_sad x100", "kuti 19 hero_smile x119",
                                               "pair 0 hero_bg Hero x0"}));

  services_.calls.clear();
  data_->StartSpeakerAnimations("nobody");
  EXPECT_EQ(Calls(), std::vector<std::string>{"stop"});
  services_.calls.clear();
  data_->StartSpeakerAnimations("");
  EXPECT_EQ(Calls(), std::vector<std::string>{"stop"});
}

TEST_F(DefineLookupTest, ASpriteWhoseMemberHasNoMouthRecordStartsNothing) {
  Define("SKG 0 hero SKA hero_smile 0 0 0 0 0 0");
  // A member list that names a picture without a record of its own.
  std::strcpy(data_->kutiGroups[0].members[0], "hero_far");
  std::strcpy(data_->kutiGroups[0].members[1], "hero_smile");
  data_->kutiGroups[0].memberCount = 2;
  services_.sprites[1] = "hero_far";
  services_.sprites[2] = "hero_smile";
  // Slot 1 matches a member but finds no record; that must not end the search, since slot 2 still
  // has to start.
  data_->StartSpeakerAnimations("hero");
  EXPECT_EQ(Calls(), (std::vector<std::string>{"stop", "kuti 2 hero_smile x102"}));
}

TEST_F(DefineLookupTest, BackgroundMouthStartsStayWithinTheAnimeLayer) {
  std::string script = "SKG 0 hero\n";
  for (int i = 0; i < 25; ++i) script += "SKA room 0 0 0 0 0 0\n";
  Define(script);
  services_.background = "room";
  services_.sprites[7] = "room";
  data_->StartSpeakerAnimations("hero");
  std::vector<std::string> expected = {"stop", "kuti 7 room x107"};
  // All 25 members match both pictures. The sprite still gets one start, while the background gets
  // one per match, numbered from 0, until the layer's entries are used up.
  for (int i = 0; i < DefineData::kAnimeLayerKutiEntries; ++i)
    expected.push_back("pair " + std::to_string(i) + " room hero x0");
  EXPECT_EQ(Calls(), expected);
}

TEST_F(DefineLookupTest, ABackgroundAsksForEveryMemberOfItsGroupsOncePerRecord) {
  struct Case {
    const char* name;
    std::string script;
    const char* background;
    int requests;
  };
  const std::string three =
      "SFG 3 park SFA 0 0 0 0 0 0 0 0 0 0 SFA 0 0 0 0 0 0 0 0 0 0 SFA 0 0 0 0 0 0 0 0 0 0\n";
  const std::string four =
      "SFG 4 lake SFA 0 0 0 0 0 0 0 0 0 0 SFA 0 0 0 0 0 0 0 0 0 0 SFAA 0 0 0 0 0 0 0 0 0 0 0 0"
      " SFA 0 0 0 0 0 0 0 0 0 0\n";
  // Each matching record asks for the whole group again: 3 records times 3 members make 9
  // requests, and 4 times 4 make 16, cut to 10.
  const Case cases[] = {
      {"three members ask nine times", three, "PARK", 9},
      {"no group of that name", three, "lake", 0},
      {"sixteen requests stop at the layer's ten", four, "lake", 10},
      {"an empty background", three, "", 0},
  };
  Surface* canvas = reinterpret_cast<Surface*>(&services_.canvasMarks[0]);
  services_.fullCanvas = canvas;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    data_ = std::make_unique<DefineData>();
    data_->engine = engine_.get();
    data_->services = &services_;
    engine_->aliasCount = 0;
    Define(c.script);
    services_.calls.clear();
    data_->StartBackgroundAnimations(c.background, canvas);
    std::vector<std::string> expected = {"clear"};
    // Both scripts begin with SFG, one digit and a four-letter name, so the name starts at
    // character 6.
    const std::string group = c.script.substr(6, 4);
    for (int i = 0; i < c.requests; ++i)
      expected.push_back("full " + std::to_string(i) + " " + group + " x0");
    EXPECT_EQ(Calls(), expected);
  }
  // The anime layer then finds one record per request below the group's size.
  EXPECT_NE(data_->FindFullAnime(2, "park"), nullptr);
  // data_ is left from the last case, whose script gives park members 0 to 2.
  EXPECT_EQ(data_->FindFullAnime(3, "park"), nullptr);
}

}  // namespace
