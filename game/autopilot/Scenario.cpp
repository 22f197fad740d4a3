/*
 * Reads the line-based scenario text into a Scenario and writes one back. Parse cuts the comment
 * from each line, splits the rest into words and chooses a branch by the first; the number readers
 * accept a word when the whole of it is consumed. The first bad line ends the parse with its name
 * and number in `error`, leaving `out` partly filled. Load feeds Parse from a file and Save writes
 * what Format builds, so a line kind added to Parse belongs in Format too.
 */
#include "game/autopilot/Scenario.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

#include "engine/io/Resources.h"
#include "game/themes/ThemeData.h"
#include "engine/io/FileSizeSignal.h"

namespace updraft::game {
namespace {

// stof stops quietly at the first character it cannot use, so "4.5x" is caught by comparing 3 used
// characters with a size of 4. It throws when there is no number or the number is out of range,
// and both become false.
bool ReadFloat(const std::string& text, float& out) {
  try {
    size_t used = 0;
    out = std::stof(text, &used);
    return used == text.size() && std::isfinite(out);
  } catch (...) {
    return false;
  }
}

// from_chars takes no leading space or '+', reports overflow of T through ec, and stops at the '.'
// of "2.5", which the end check then refuses.
template <class T>
bool ReadInt(const std::string& text, T& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// "key=value", "key>=value", ...: false when there is no operator.
bool SplitComparison(const std::string& word, std::string& key, std::string& op, std::string& value) {
  // The two-character operators come first: "coins>=3" tried against "=" would split into the key
  // "coins>" and the value "3".
  for (const char* candidate : {">=", "<=", "=", ">", "<"}) {
    auto at = word.find(candidate);
    if (at == std::string::npos || at == 0) continue;
    key = word.substr(0, at);
    op = candidate;
    value = word.substr(at + op.size());
    return !value.empty();
  }
  return false;
}

// The end keys Parse accepts. A key added here needs its own branch in CheckEnd
// (ScenarioRunner.cpp), whose last branch treats whatever is left as flight.
const std::vector<std::string>& EndKeys() {
  static const std::vector<std::string> keys = {"result", "placing", "coins", "rings", "gold", "level", "flight", "height"};
  return keys;
}

}  // namespace

bool Scenario::Parse(const std::string& text, const std::string& name, Scenario& out, std::string& error) {
  out = Scenario{};
  out.name = name;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  auto fail = [&](const std::string& what) {
    error = fmt::format("{}:{}: {}", name, number, what);
    return false;
  };
  while (std::getline(lines, line)) {
    // Blank and comment lines are counted as well, so the number in a message is the line's place
    // in the text.
    ++number;
    if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::vector<std::string> w = Words(line);
    if (w.empty()) continue;
    const std::string& head = w[0];
    float time = 0.0f;
    // Finger lines have no keyword, so a first word that reads as a number marks one.
    if (ReadFloat(head, time)) {
      if (w.size() != 2 || time < 0.0f || (w[1] != "down" && w[1] != "up"))
        return fail("expected \"<seconds> down|up\", got \"" + line + "\"");
      out.finger.push_back({time, w[1] == "down"});
    } else if (head == "seed") {
      int32_t seed = 0;
      if (w.size() != 2 || !ReadInt(w[1], seed)) return fail("expected \"seed <whole number>\"");
      out.seed = seed;
    } else if (head == "random") {
      Random::State s{};
      if (w.size() != 5 || !ReadInt(w[1], s.s0) || !ReadInt(w[2], s.s1) || !ReadInt(w[3], s.s2) || !ReadInt(w[4], s.s3))
        return fail("expected \"random <four whole numbers>\"");
      out.random = s;
    } else if (head == "clock") {
      int64_t ticks = 0;
      if (w.size() != 2 || !ReadInt(w[1], ticks)) return fail("expected \"clock <ticks>\"");
      out.clock = ticks;
    } else if (head == "themes") {
      // Taken from the raw line rather than from the words, which would lose the spacing inside
      // the deal. Only the blanks around it are trimmed, with the '\r' of a CRLF line.
      const std::string rest = line.substr(line.find("themes") + 6);
      const size_t from = rest.find_first_not_of(" \t");
      const std::string deal = from == std::string::npos ? "" : rest.substr(from, rest.find_last_not_of(" \t\r") - from + 1);
      if (!ThemeSelection::FromStoredText(deal)) return fail("expected \"themes <a stored theme deal>\"");
      out.themes = deal;
    } else if (head == "start") {
      Time::Stamp at;
      // Read as doubles, because a replay has to start from exactly the recorded times; a float
      // would round them.
      auto readDouble = [](const std::string& t, double& v) {
        try {
          size_t used = 0;
          v = std::stod(t, &used);
          return used == t.size() && std::isfinite(v) && v >= 0;
        } catch (...) {
          return false;
        }
      };
      if (w.size() != 3 || !readDouble(w[1], at.game) || !readDouble(w[2], at.real))
        return fail("expected \"start <game seconds> <real seconds>\"");
      out.start = at;
    } else if (head == "pilot") {
      if (w.size() != 2) return fail("expected \"pilot <name>\"");
      out.pilot = w[1];
    } else if (head == "continued") {
      if (w.size() != 1) return fail("expected \"continued\" alone");
      out.continued = true;
    } else if (head == "scene") {
      if (w.size() != 2) return fail("expected \"scene <name>\"");
      // A bare name is looked up under Scenes ("Main" becomes "Scenes/Main"); one with a slash is
      // kept as a full path.
      out.scene = w[1].find('/') == std::string::npos ? "Scenes/" + w[1] : w[1];
    } else if (head == "limit") {
      if (w.size() != 2 || !ReadFloat(w[1], out.limit) || out.limit <= 0.0f)
        return fail("expected \"limit <seconds>\"");
    } else if (head == "profile") {
      // Values the line does not name stay unset, which later leaves them alone in the profile.
      // When a key is repeated, the last value counts.
      for (size_t i = 1; i < w.size(); ++i) {
        std::string key, op, value;
        int32_t v = 0;
        if (!SplitComparison(w[i], key, op, value) || op != "=" || !ReadInt(value, v))
          return fail("expected \"profile key=<whole number> ...\", got \"" + w[i] + "\"");
        if (key == "level") out.profile.level = v;
        else if (key == "gold") out.profile.gold = v;
        else if (key == "speed") out.profile.speed = v;
        else if (key == "boost") out.profile.boost = v;
        else if (key == "offline") out.profile.offline = v;
        else if (key == "tutorial") out.profile.tutorial = v != 0;
        else return fail("unknown profile value \"" + key + "\" (level, gold, speed, boost, offline, tutorial)");
      }
    } else if (head == "expect") {
      if (w.size() < 3) return fail("expected \"expect <seconds>|end key=value ...\"");
      Expectation e;
      e.line = number;
      e.atEnd = w[1] == "end";
      if (!e.atEnd && (!ReadFloat(w[1], e.time) || e.time < 0.0f))
        return fail("expected \"expect <seconds>|end ...\", got \"" + w[1] + "\"");
      // Each comparison becomes an expectation of its own with the line's number and time: "expect
      // end placing=0 coins>=3" gives two, so a failure names the one that did not hold.
      for (size_t i = 2; i < w.size(); ++i) {
        Expectation one = e;
        one.text = "expect " + w[1] + " " + w[i];
        if (!SplitComparison(w[i], one.key, one.op, one.value))
          return fail("expected key=value, got \"" + w[i] + "\"");
        if (one.atEnd) {
          if (std::find(EndKeys().begin(), EndKeys().end(), one.key) == EndKeys().end())
            return fail("unknown end value \"" + one.key + "\" (result, placing, coins, gold, level, flight, height)");
          if (one.key == "result" && one.op != "=") return fail("result is compared with = only");
        } else if (one.key != "gameplay" && one.key != "racer") {
          return fail("unknown state \"" + one.key + "\" (gameplay or racer)");
        } else if (one.op != "=") {
          return fail("states are compared with = only");
        }
        out.expectations.push_back(one);
      }
    } else {
      return fail("unknown line \"" + line + "\"");
    }
  }
  // The runner walks the presses with a single index and needs them in time order. The sort is
  // stable so that a down and an up at the same time keep the order they were written in.
  std::stable_sort(out.finger.begin(), out.finger.end(), [](const Press& a, const Press& b) { return a.time < b.time; });
  return true;
}

bool Scenario::Load(const std::string& path, Scenario& out, std::string& error) {
  std::string text;
  if (!ReadTextFile(path, text)) {
    error = "scenario \"" + path + "\" could not be read";
    return false;
  }
  // The path serves as the name, so errors read "path:line: ...".
  return Parse(text, path, out, error);
}

std::string Scenario::Format() const {
  std::string s;
  // The name goes out as a comment, which Parse skips; a scenario read back takes its name from
  // the caller.
  if (!name.empty()) s += "# " + name + "\n";
  if (scene != "Scenes/Main") s += "scene " + scene + "\n";
  if (seed) s += fmt::format("seed {}\n", *seed);
  if (random) s += fmt::format("random {} {} {} {}\n", random->s0, random->s1, random->s2, random->s3);
  if (clock) s += fmt::format("clock {}\n", *clock);
  if (themes) s += "themes " + *themes + "\n";
  // Seventeen significant digits are enough for a double to read back to the same bits.
  if (start) s += fmt::format("start {:.17g} {:.17g}\n", start->game, start->real);
  if (continued) s += "continued\n";
  if (!pilot.empty()) s += "pilot " + pilot + "\n";
  std::string p;
  auto add = [&](const char* key, const auto& v) {
    // The test is whether a value is present, not whether it is zero, so gold=0 is still written.
    // The cast turns the tutorial flag into the 0 or 1 that Parse reads.
    if (v) p += fmt::format(" {}={}", key, static_cast<int32_t>(*v));
  };
  add("level", profile.level);
  add("gold", profile.gold);
  add("speed", profile.speed);
  add("boost", profile.boost);
  add("offline", profile.offline);
  add("tutorial", profile.tutorial);
  if (!p.empty()) s += "profile" + p + "\n";
  s += fmt::format("limit {}\n", limit);
  for (const Press& f : finger) s += fmt::format("{:.4f} {}\n", f.time, f.down ? "down" : "up");
  for (const Expectation& e : expectations) {
    std::string when = e.atEnd ? "end" : fmt::format("{:.4f}", e.time);
    s += fmt::format("expect {} {}{}{}\n", when, e.key, e.op, e.value);
  }
  return s;
}

bool Scenario::Save(const std::string& path) const {
  IgnoreFileSizeSignal();
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << Format();
  // Closed before the test because buffered text may reach the disk only now; a failed flush, like
  // a failed open, leaves the stream in a failed state.
  file.close();
  return static_cast<bool>(file);
}

}  // namespace updraft::game
