/*
 * Supplies two asset types that load by different routes: one is filled from parsed JSON through
 * its Visit, the other takes the plain text of a file.
 */
#pragma once
// Small asset types and the fixture folder the io tests read.
#include <filesystem>
#include <memory>
#include <string>

#include "engine/io/JsonFields.h"
#include "engine/io/Resources.h"

namespace updraft::test {

// Derived from the path of this header at compile time, so the source tree must still be in place
// when the tests run.
inline std::string FixtureRoot() { return (std::filesystem::path(__FILE__).parent_path() / "assets").string(); }

struct TestRecord {
  static constexpr const char* kAssetType = "TestRecord";
  int32_t level = 0;
  std::string title;
  std::string path;
  void Visit(FieldVisitor& v) {
    Field(v, "level", level);
    Field(v, "title", title);
  }
  static std::shared_ptr<TestRecord> FromAsset(const Json& data, const std::string& p) {
    auto r = std::make_shared<TestRecord>();
    FromJson(data, *r, p);
    r->path = p;
    return r;
  }
};

struct TextNote {
  static constexpr const char* kFileExtension = ".txt";
  std::string text;
  static std::shared_ptr<TextNote> FromFile(const std::string& full, const std::string&) {
    auto n = std::make_shared<TextNote>();
    if (!ReadTextFile(full, n->text)) return nullptr;
    return n;
  }
};

}  // namespace updraft::test
