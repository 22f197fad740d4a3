// One Visit declaration drives JSON reading (keys by name, missing keys keep
// their values, wrong kinds logged and skipped), writing, copying and listing.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/StaticState.h"
#include "engine/io/FieldCopy.h"
#include "engine/io/JsonFields.h"

namespace updraft {
namespace {

// Kept in JSON as its number: 3 reads as Perfect, and Good is written as 2.
enum class Grade { Unknown = 0, Bad = 1, Good = 2, Perfect = 3 };

struct Inner {
  int32_t n = 1;
  Vec3 p{0.0f};
  void Visit(FieldVisitor& v) {
    Field(v, "n", n);
    Field(v, "p", p);
  }
  bool operator==(const Inner&) const = default;
};

// Defaults such as level 3 and title "x" let a test tell a field that was left alone from one that
// was reset to zero.
struct Record {
  int32_t level = 3;
  float speed = 1.5f;
  bool on = true;
  std::string title = "x";
  Vec3 pos{1, 2, 3};
  Color tint{1, 1, 1, 1};
  Quat rot{1, 0, 0, 0};
  Grade grade = Grade::Bad;
  Inner inner;
  std::vector<Inner> items;
  std::vector<float> values{1, 2};
  std::vector<bool> flags;
  // Reading, writing, listing and copying all go through this list, so a field missing here would
  // be skipped by all four without an error.
  void Visit(FieldVisitor& v) {
    Field(v, "level", level);
    Field(v, "speed", speed);
    Field(v, "on", on);
    Field(v, "title", title);
    Field(v, "pos", pos);
    Field(v, "tint", tint);
    Field(v, "rot", rot);
    Field(v, "grade", grade);
    Field(v, "inner", inner);
    Field(v, "items", items);
    Field(v, "values", values);
    Field(v, "flags", flags);
  }
};

class JsonFields : public ::testing::Test {
 protected:
  void SetUp() override { StaticState::ResetAll(); }
};

TEST_F(JsonFields, ReadsKeysByNameInAnyOrder) {
  Record r;
  Json j = Json::parse(R"({
    "items": [{"n": 5}, {"p": [1, 2, 3], "n": 6}], "grade": 3, "title": "Sky", "level": 12, "speed": 2.25,
    "on": false, "pos": {"x": 4, "z": 6}, "tint": "#FF000080", "rot": [0, 90, 0], "inner": {"n": 9},
    "values": [7], "flags": [true, false, true], "unknown": {"ignored": 1}})");
  LogCapture log;
  EXPECT_TRUE(FromJson(j, r));
  EXPECT_TRUE(log.Lines().empty());
  EXPECT_EQ(r.level, 12);
  EXPECT_FLOAT_EQ(r.speed, 2.25f);
  EXPECT_FALSE(r.on);
  EXPECT_EQ(r.title, "Sky");
  EXPECT_EQ(r.pos, Vec3(4, 2, 6));  // object form: missing "y" kept
  // The last two digits of the colour are its alpha: hex 80 is 128, and 128 / 255 is about 0.502.
  EXPECT_NEAR(r.tint.a, 128.0f / 255.0f, 1e-6f);
  EXPECT_EQ(r.tint.r, 1.0f);
  // Three numbers mean Euler degrees. The rotations are compared by the angle between them, since
  // two quaternions with different members can stand for the same rotation.
  EXPECT_NEAR(math::Angle(r.rot, math::Euler(0, 90, 0)), 0.0f, 1e-3f);
  EXPECT_EQ(r.grade, Grade::Perfect);
  EXPECT_EQ(r.inner.n, 9);
  ASSERT_EQ(r.items.size(), 2u);
  // New list elements start from the defaults of Inner, so the first one, which has no "p", ends
  // with a zero vector and not with anything from its neighbour.
  EXPECT_EQ(r.items[0], (Inner{5, Vec3(0)}));
  EXPECT_EQ(r.items[1], (Inner{6, Vec3(1, 2, 3)}));
  EXPECT_EQ(r.values, std::vector<float>{7});
  EXPECT_EQ(r.flags, (std::vector<bool>{true, false, true}));
}

TEST_F(JsonFields, MissingKeysKeepTheirValues) {
  Record r;
  r.items = {Inner{4, Vec3(1)}};
  LogCapture log;
  // A missing key is no failure: the result is true and nothing is logged. Lists keep their
  // elements too, and are not emptied.
  EXPECT_TRUE(FromJson(Json::parse(R"({"speed": 9})"), r));
  EXPECT_FLOAT_EQ(r.speed, 9.0f);
  EXPECT_EQ(r.level, 3);
  EXPECT_EQ(r.title, "x");
  EXPECT_EQ(r.pos, Vec3(1, 2, 3));
  EXPECT_EQ(r.grade, Grade::Bad);
  EXPECT_EQ(r.items.size(), 1u);
  EXPECT_EQ(r.values, (std::vector<float>{1, 2}));
  EXPECT_TRUE(log.Lines().empty());
}

struct WrongKind {
  const char* json;
  const char* logged;  // the field's path and what it should be
};

class WrongKinds : public JsonFields, public ::testing::WithParamInterface<WrongKind> {};

TEST_P(WrongKinds, AreLoggedAndLeaveTheFieldAlone) {
  Record r;
  Record before;
  LogCapture log;
  // The third argument names the source of the data and must turn up in the log line, so that a
  // bad file can be found.
  EXPECT_FALSE(FromJson(Json::parse(GetParam().json), r, "Settings/Test"));
  // One wrong field gives exactly one line, without a second one from the object or list around
  // it.
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_TRUE(log.ContainsError("Settings/Test")) << log.Lines()[0].text;
  EXPECT_TRUE(log.ContainsError(GetParam().logged)) << log.Lines()[0].text;
  EXPECT_EQ(r.level, before.level);
  // Compared whole: for [1, "a", 3] the sound first and last numbers must not be written either.
  EXPECT_EQ(r.pos, before.pos);
  EXPECT_EQ(r.title, before.title);
  EXPECT_EQ(r.inner, before.inner);
  EXPECT_EQ(r.values, before.values);
}

// The logged path leads to the exact spot: a dot for a nested object, an index from 0 for a list,
// so the second item's field is "items[1].n".
INSTANTIATE_TEST_SUITE_P(
    Cases, WrongKinds,
    ::testing::Values(WrongKind{R"({"level": "ten"})", "\"level\" should be an integer"},
                      WrongKind{R"({"speed": "fast"})", "\"speed\" should be a number"},
                      WrongKind{R"({"on": "yes"})", "\"on\" should be a boolean"},
                      WrongKind{R"({"title": 5})", "\"title\" should be a string"},
                      WrongKind{R"({"pos": [1, 2]})", "\"pos\" should be [x, y, z]"},
                      WrongKind{R"({"pos": [1, "a", 3]})", "\"pos\" should be [x, y, z]"},
                      WrongKind{R"({"tint": "#12"})", "\"tint\" should be a colour"},
                      WrongKind{R"({"rot": [1, 2]})", "\"rot\" should be Euler degrees"},
                      WrongKind{R"({"inner": 5})", "\"inner\" should be an object"},
                      WrongKind{R"({"inner": {"n": []}})", "\"inner.n\" should be an integer"},
                      WrongKind{R"({"items": {}})", "\"items\" should be a list"},
                      WrongKind{R"({"items": [{"n": 1}, {"n": "two"}]})", "\"items[1].n\" should be an integer"}));

TEST_F(JsonFields, ABadListElementKeepsItsValueTheOthersAreRead) {
  Record r;
  LogCapture log;
  EXPECT_FALSE(FromJson(Json::parse(R"({"values": [3, "a", 5]})"), r));
  EXPECT_TRUE(log.ContainsError("\"values[1]\" should be a number"));
  // The list starts as {1, 2}. The 3 replaces the 1, the "a" is refused and leaves the 2 standing,
  // and the 5 fills a new third place. The call still returns false, although two of three values
  // were taken.
  EXPECT_EQ(r.values, (std::vector<float>{3, 2, 5}));
}

// Clamping is not a failure, so the result stays true: 1e20 ends at INT32_MAX and -99999999999 at
// INT32_MIN. A fraction is cut off and not rounded, so 7.9 becomes 7.
TEST_F(JsonFields, IntegersOutsideTheRangeAreClamped) {
  Record r;
  EXPECT_TRUE(FromJson(Json::parse(R"({"level": 1e20})"), r));
  EXPECT_EQ(r.level, INT32_MAX);
  EXPECT_TRUE(FromJson(Json::parse(R"({"level": -99999999999})"), r));
  EXPECT_EQ(r.level, INT32_MIN);
  EXPECT_TRUE(FromJson(Json::parse(R"({"level": 7.9})"), r));
  EXPECT_EQ(r.level, 7);
}

TEST_F(JsonFields, WritingAndReadingBackGivesTheSameRecord) {
  Record r;
  r.level = -4;
  r.title = "Perfect landing";
  r.grade = Grade::Good;
  r.items = {Inner{1, Vec3(0.5f, 0, 0)}, Inner{2, Vec3(0)}};
  r.flags = {false, true};
  r.rot = math::Euler(10, 20, 30);
  Json j = ToJson(r);
  EXPECT_EQ(j["grade"], 2);
  EXPECT_EQ(j["items"][1]["n"], 2);
  Record back;
  // The default values equal those of the written record, so without clearing them the check below
  // would pass even if the list had never been written.
  back.values.clear();
  EXPECT_TRUE(FromJson(j, back));
  EXPECT_EQ(back.level, -4);
  EXPECT_EQ(back.title, r.title);
  EXPECT_EQ(back.grade, Grade::Good);
  EXPECT_EQ(back.items, r.items);
  EXPECT_EQ(back.values, r.values);
  EXPECT_EQ(back.flags, r.flags);
  EXPECT_LT(math::Angle(back.rot, r.rot), 0.01f);
}

TEST_F(JsonFields, ListingNamesEveryFieldByPath) {
  Record r;
  r.items = {Inner{}, Inner{7, Vec3(1, 2, 3)}};
  std::vector<FieldInfo> fields = ListFields(r);
  // Lists are spread out into one entry per element field, and an enum appears as an int with its
  // number, so Grade::Bad is listed as "1".
  auto find = [&](const std::string& path) -> const FieldInfo* {
    for (auto& f : fields)
      if (f.path == path) return &f;
    return nullptr;
  };
  struct Expect {
    const char* path;
    const char* type;
    const char* value;
  } expected[] = {
      {"level", "int", "3"},        {"speed", "float", "1.5"},     {"on", "bool", "true"},
      {"title", "string", "x"},     {"grade", "int", "1"},         {"inner.n", "int", "1"},
      {"items[1].n", "int", "7"},   {"items[1].p", "Vec3", "(1, 2, 3)"}, {"values[1]", "float", "2"},
  };
  for (const auto& e : expected) {
    const FieldInfo* f = find(e.path);
    ASSERT_NE(f, nullptr) << e.path;
    EXPECT_EQ(f->type, e.type) << e.path;
    EXPECT_EQ(f->value, e.value) << e.path;
  }
}

TEST_F(JsonFields, CopyingRecordsGoesThroughVisit) {
  Record a, b;
  a.level = 11;
  a.items = {Inner{3, Vec3(1)}};
  a.title = "copied";
  // The copy needs no knowledge of the type: each side only hands over a function that shows its
  // fields to a visitor. The list in b is empty before and must grow to take the element from a.
  CopyVisitable([&](FieldVisitor& v) { a.Visit(v); }, [&](FieldVisitor& v) { b.Visit(v); }, {});
  EXPECT_EQ(b.level, 11);
  EXPECT_EQ(b.items, a.items);
  EXPECT_EQ(b.title, "copied");
}

TEST_F(JsonFields, MalformedTextIsLoggedWithItsPosition) {
  Json j;
  LogCapture log;
  EXPECT_FALSE(ParseJson("{\"a\": 1,,}", j, "Settings/Broken.json"));
  EXPECT_TRUE(log.ContainsError("Settings/Broken.json"));
  // Bytes are counted from 1: the comma after the value is byte 8, so the second comma, where the
  // text stops being valid, is byte 9.
  EXPECT_TRUE(log.ContainsError("at byte 9"));
}

}  // namespace
}  // namespace updraft
