/*
 * Reads a timed list of pointer actions into sorted steps and reports the due ones to Input as
 * time advances. Load hands a file's text to Parse, and Play moves a cursor forward through the
 * steps, so a step is reported at most once.
 */
#include "game/core/FingerScript.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/io/Resources.h"

namespace updraft::game {

FingerScript FingerScript::Parse(const std::string& text, const std::string& where) {
  FingerScript script;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::string timeText, word, extra;
    if (!(words >> timeText)) continue;  // blank
    words >> word;
    float time = 0.0f;
    bool timeOk = false;
    try {
      size_t used = 0;
      time = std::stof(timeText, &used);
      // stof stops at the first character it cannot use: "1.5s" uses 3 of 4 and is refused. It
      // also accepts "inf" and "nan", which isfinite rejects.
      timeOk = used == timeText.size() && std::isfinite(time) && time >= 0.0f;
    } catch (...) {
      timeOk = false;
    }
    // A time with no action passes this test and is reported below as an unknown action with an
    // empty name.
    if (!timeOk || (words >> extra)) {
      Log::Error("{}:{}: expected \"<seconds> down|up|end\", got \"{}\"", where, number, line);
      continue;
    }
    if (word == "down") {
      script.steps_.push_back({time, Action::Down});
    } else if (word == "up") {
      script.steps_.push_back({time, Action::Up});
    } else if (word == "end") {
      // The earliest end line wins: 20 and then 15 gives 15.
      script.end_ = script.end_ ? std::min(*script.end_, time) : time;
    } else {
      Log::Error("{}:{}: unknown finger action \"{}\" (down, up or end)", where, number, word);
    }
  }
  std::stable_sort(script.steps_.begin(), script.steps_.end(),
                   [](const Step& a, const Step& b) { return a.time < b.time; });
  return script;
}

std::optional<FingerScript> FingerScript::Load(const std::string& path) {
  std::string text;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec) || !ReadTextFile(path, text)) {
    Log::Error("finger script \"{}\" could not be read", path);
    return std::nullopt;
  }
  return Parse(text, path);
}

int FingerScript::Play(float time, Vec2 at) {
  int played = 0;
  // A long frame catches up: steps at 0.5 and 0.6 both play at time 0.7, in order, and 2 is
  // returned.
  while (next_ < steps_.size() && steps_[next_].time <= time) {
    if (steps_[next_].action == Action::Down) {
      Input::ReportPress(at);
    } else {
      Input::ReportRelease(at);
    }
    ++next_;
    ++played;
  }
  return played;
}

}  // namespace updraft::game
