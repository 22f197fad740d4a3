// SDL events into pointer state and app events, and the frame loop's ticks.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/StaticState.h"
#include "engine/input/Input.h"
#include "engine/platform/AppLoop.h"
#include "engine/platform/PlatformEvents.h"
#include "engine/platform/Window.h"

using namespace updraft;

namespace {

// Keeps the calls as text in the order they arrive, so one comparison with a list catches a
// missing, doubled or misplaced call.
struct Recorder : PlatformListener {
  std::vector<std::string> calls;
  void OnPause(bool p) override { calls.push_back(p ? "pause" : "resume"); }
  void OnQuit() override { calls.push_back("quit"); }
  void OnResize(int w, int h) override { calls.push_back("resize " + std::to_string(w) + "x" + std::to_string(h)); }
  void OnToggleStats() override { calls.push_back("stats"); }
};

// SDL_Event is a union, so the coordinates must go into the member that the type selects.
// Positions are in window points; a which of SDL_TOUCH_MOUSEID marks a mouse event that SDL made
// from a touch. The button is ignored for motion.
SDL_Event Mouse(Uint32 type, int x, int y, Uint32 which = 0, Uint8 button = SDL_BUTTON_LEFT) {
  SDL_Event e{};
  e.type = type;
  if (type == SDL_MOUSEMOTION) {
    e.motion.which = which;
    e.motion.x = x;
    e.motion.y = y;
  } else {
    e.button.which = which;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
  }
  return e;
}

// Unlike the mouse, SDL gives finger positions as fractions of the window from 0 to 1, with y
// growing downwards.
SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

// For a size change a and b are the new width and height; the other window events used here leave
// them at zero.
SDL_Event Win(Uint8 ev, int a = 0, int b = 0) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = ev;
  e.window.data1 = a;
  e.window.data2 = b;
  return e;
}

SDL_Event Of(Uint32 type) {
  SDL_Event e{};
  e.type = type;
  return e;
}

class Platform : public ::testing::Test {
 protected:
  void SetUp() override {
    StaticState::ResetAll();
    // Half-size points on a double-density drawable.
    t.SetSize(270, 480, 540, 960);
  }
  // The events of one call all arrive before the next BeginTick, so the tests see them as
  // happening within a single tick.
  void Feed(std::initializer_list<SDL_Event> events) {
    for (const auto& e : events) t.Handle(e, rec);
  }
  EventTranslator t;
  Recorder rec;
};

TEST_F(Platform, MouseIsThePointerInBottomLeftPixels) {
  EXPECT_EQ(Input::ScreenSize(), Vec2(540, 960));
  Feed({Mouse(SDL_MOUSEBUTTONDOWN, 100, 40)});
  Input::BeginTick();
  EXPECT_TRUE(Input::PointerWentDown());
  // Points double to pixels, (100, 40) to (200, 80), and y is then counted up from the last row:
  // 959 - 80 = 879.
  EXPECT_EQ(Input::PointerPosition(), Vec2(200, 959 - 80));
  Feed({Mouse(SDL_MOUSEMOTION, 10, 470)});
  Input::BeginTick();
  EXPECT_TRUE(Input::PointerDown());
  // The press is reported for one tick only; after the next BeginTick the pointer is just held.
  EXPECT_FALSE(Input::PointerWentDown());
  EXPECT_EQ(Input::PointerPosition(), Vec2(20, 959 - 940));
  Feed({Mouse(SDL_MOUSEBUTTONDOWN, 5, 5, 0, SDL_BUTTON_RIGHT), Mouse(SDL_MOUSEBUTTONUP, 5, 5, 0, SDL_BUTTON_RIGHT)});
  Input::BeginTick();
  EXPECT_TRUE(Input::PointerDown()) << "other buttons are not the pointer";
  Feed({Mouse(SDL_MOUSEBUTTONUP, 10, 470)});
  Input::BeginTick();
  EXPECT_TRUE(Input::PointerWentUp());
  EXPECT_FALSE(Input::PointerDown());
}

TEST_F(Platform, FirstFingerIsThePointerAndItsMouseEchoCountsOnce) {
  Feed({Finger(SDL_FINGERDOWN, 7, 0.25f, 0.75f), Mouse(SDL_MOUSEBUTTONDOWN, 67, 360, SDL_TOUCH_MOUSEID)});
  Input::BeginTick();
  EXPECT_TRUE(Input::PointerWentDown());
  // 0.25 of 540 is 135 and 0.75 of 960 is 720. The echo at x = 67 points would have given 134, so
  // 135 shows that the finger sets the position.
  EXPECT_EQ(Input::PointerPosition(), Vec2(135, 959 - 720));
  // A second finger and the echo's release change nothing.
  Feed({Finger(SDL_FINGERDOWN, 8, 0.9f, 0.1f), Finger(SDL_FINGERUP, 8, 0.9f, 0.1f),
        Mouse(SDL_MOUSEBUTTONUP, 67, 360, SDL_TOUCH_MOUSEID), Mouse(SDL_MOUSEMOTION, 1, 1, SDL_TOUCH_MOUSEID)});
  Input::BeginTick();
  // Finger 7 is still down, so neither finger 8 lifting nor the echo's button release may end the
  // press, and the echo's motion to (1, 1) may not move it.
  EXPECT_TRUE(Input::PointerDown());
  EXPECT_FALSE(Input::PointerWentDown());
  EXPECT_FALSE(Input::PointerWentUp());
  EXPECT_EQ(Input::PointerPosition(), Vec2(135, 959 - 720));
  Feed({Finger(SDL_FINGERMOTION, 7, 0.5f, 0.5f)});
  Input::BeginTick();
  EXPECT_EQ(Input::PointerPosition(), Vec2(270, 959 - 480));
  Feed({Finger(SDL_FINGERUP, 7, 0.5f, 0.5f)});
  Input::BeginTick();
  EXPECT_TRUE(Input::PointerWentUp());
  // A tick without events clears the release, so it too is seen once.
  Input::BeginTick();
  EXPECT_FALSE(Input::PointerDown());
  EXPECT_FALSE(Input::PointerWentUp());
}

TEST_F(Platform, PauseQuitAndKeysReachTheListenerOncePerChange) {
  struct Case {
    const char* what;
    std::vector<SDL_Event> events;
    std::vector<std::string> calls;
  };
  SDL_Event f1{};
  f1.type = SDL_KEYDOWN;
  f1.key.keysym.sym = SDLK_F1;
  // Where two reasons to be away overlap, as with lost focus and a minimised window, the second
  // adds no pause and the two returns together give one resume.
  const Case cases[] = {
      {"minimise drops focus too: one pause; both must come back",
       {Win(SDL_WINDOWEVENT_FOCUS_LOST), Win(SDL_WINDOWEVENT_MINIMIZED), Win(SDL_WINDOWEVENT_RESTORED),
        Win(SDL_WINDOWEVENT_FOCUS_GAINED)},
       {"pause", "resume"}},
      {"background and foreground", {Of(SDL_APP_WILLENTERBACKGROUND), Of(SDL_APP_DIDENTERFOREGROUND)}, {"pause", "resume"}},
      {"focus alone", {Win(SDL_WINDOWEVENT_FOCUS_LOST), Win(SDL_WINDOWEVENT_FOCUS_GAINED)}, {"pause", "resume"}},
      {"a browser tab hidden and shown again", {Win(SDL_WINDOWEVENT_HIDDEN), Win(SDL_WINDOWEVENT_SHOWN)},
       {"pause", "resume"}},
      {"hidden tab that also loses focus: one pause",
       {Win(SDL_WINDOWEVENT_HIDDEN), Win(SDL_WINDOWEVENT_FOCUS_LOST), Win(SDL_WINDOWEVENT_SHOWN),
        Win(SDL_WINDOWEVENT_FOCUS_GAINED)},
       {"pause", "resume"}},
      {"close then quit: one quit", {Win(SDL_WINDOWEVENT_CLOSE), Of(SDL_QUIT)}, {"quit"}},
      {"resize and F1", {Win(SDL_WINDOWEVENT_SIZE_CHANGED, 300, 500), f1}, {"resize 300x500", "stats"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new translator for each case, so that a pause or quit remembered from one can't swallow
    // the calls of the next.
    EventTranslator fresh;
    Recorder r;
    for (const auto& e : c.events) fresh.Handle(e, r);
    EXPECT_EQ(r.calls, c.calls);
  }
}

// Records what the scene hands its components and systems.
struct Probe : Component {
  // The log belongs to the fixture and must be set before the scene calls either hook, as both
  // write through the pointer unchecked.
  UPDRAFT_COMPONENT(Probe)
  std::vector<std::string>* log = nullptr;
  void OnApplicationPause(bool p) override { log->push_back(p ? "OnApplicationPause(true)" : "OnApplicationPause(false)"); }
  void OnApplicationQuit() override { log->push_back("OnApplicationQuit"); }
};
// Ticks and draws are counted apart because one frame may run several ticks, or none, and draw at
// most once.
struct TickCounter : SceneSystem {
  int ticks = 0, renders = 0;
  void BeginTick(Scene&) override { ++ticks; }
  void Render(Scene&) override { ++renders; }
};

class Loop : public ::testing::Test {
 protected:
  void SetUp() override {
    StaticState::ResetAll();
    ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
    // Drops whatever SDL queued while starting, so the frames see only events that a test pushes.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    scene = std::make_unique<Scene>();
    counter = &scene->GetOrAddSystem<TickCounter>();
    scene->CreateObject("probe")->AddComponent<Probe>()->log = &log;
    loop = std::make_unique<AppLoop>(*scene, nullptr);
    // The loop reads time from the fixture's field, so a test moves time on by hand and the tick
    // counts don't depend on how fast the machine runs.
    loop->SetClock([this] { return now; });
  }
  void TearDown() override {
    // The loop was built on the scene, so it goes first, and SDL is shut down once both are gone.
    loop.reset();
    scene.reset();
    SDL_Quit();
  }
  double now = 100.0;
  std::vector<std::string> log;
  std::unique_ptr<Scene> scene;
  TickCounter* counter = nullptr;
  std::unique_ptr<AppLoop> loop;
};

TEST_F(Loop, RunsTheTicksRealTimeAsksForAndRendersTheLast) {
  ASSERT_TRUE(loop->RunFrame());  // first frame always draws
  EXPECT_EQ(counter->ticks, 1);
  EXPECT_EQ(counter->renders, 1);
  struct Step {
    double seconds;
    int ticks;
  };
  // Time left over carries to the next frame: 3.5 ticks run 3 and keep 0.5, 0.3 more makes 0.8 and
  // runs none, another 0.3 makes 1.1 and runs one. Half a second is 30 ticks but runs only 4, and
  // the single tick after it shows that the backlog was dropped.
  const Step steps[] = {{1 / 60.0, 1}, {3.5 / 60.0, 3}, {0.3 / 60.0, 0}, {0.3 / 60.0, 1}, {0.5, 4}, {1 / 60.0, 1}};
  for (const auto& s : steps) {
    int t0 = counter->ticks, r0 = counter->renders;
    now += s.seconds;
    ASSERT_TRUE(loop->RunFrame());
    EXPECT_EQ(counter->ticks - t0, s.ticks) << s.seconds;
    // A frame with no tick due draws nothing, and one with several draws once.
    EXPECT_EQ(counter->renders - r0, s.ticks > 0 ? 1 : 0) << s.seconds;
  }
}

// The first frame asks whether its picture shows anything; when not, that
// tick goes undrawn and the next is drawn at once, in the same frame. Only
// the first frame asks.
TEST_F(Loop, AFirstPictureThatShowsNothingGivesWayToTheNextTick) {
  struct Case {
    int answer;  // -1: nothing asked
    // With answer 0 the first tick goes undrawn and a second is drawn, so 2 ticks and 1 render; a
    // yes, or no callback at all, gives 1 and 1.
    int ticks, renders;
  } cases[] = {{-1, 1, 1}, {1, 1, 1}, {0, 2, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    // Run by hand because each case needs a loop that has not yet had its first frame.
    TearDown();
    SetUp();
    int asked = 0, ticksWhenAsked = -1;
    if (c.answer >= 0) {
      // The callback refers to locals of this round, so it must not run after the round ends; the
      // TearDown that follows destroys the loop that holds it.
      loop->firstPictureShows = [&] {
        ++asked;
        ticksWhenAsked = counter->ticks;
        return c.answer == 1;
      };
    }
    ASSERT_TRUE(loop->RunFrame());
    EXPECT_EQ(counter->ticks, c.ticks);
    EXPECT_EQ(counter->renders, c.renders);
    EXPECT_EQ(loop->ticksLastFrame(), c.ticks);
    EXPECT_EQ(asked, c.answer >= 0 ? 1 : 0);
    if (c.answer >= 0) {
      EXPECT_EQ(ticksWhenAsked, 1) << "asked in the first tick, before it draws";
    }
    // An ordinary frame follows: one tick later there is one more tick and one more draw, whatever
    // the first frame did.
    now += 1 / 60.0;
    ASSERT_TRUE(loop->RunFrame());
    EXPECT_EQ(counter->ticks, c.ticks + 1);
    EXPECT_EQ(counter->renders, c.renders + 1);
    EXPECT_EQ(asked, c.answer >= 0 ? 1 : 0) << "only the first frame asks";
  }
}

TEST_F(Loop, PauseAndQuitEventsReachTheScene) {
  // A minimised window, and a hidden browser tab: the same pause.
  const std::pair<Uint8, Uint8> awayAndBack[] = {{SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED},
                                                 {SDL_WINDOWEVENT_HIDDEN, SDL_WINDOWEVENT_SHOWN}};
  std::vector<std::string> expected;
  for (auto [away, back] : awayAndBack) {
    SCOPED_TRACE(int(away));
    SDL_Event e = Win(away);
    // Goes through SDL's own queue, so this covers the loop's polling as well as the translation
    // of the event.
    SDL_PushEvent(&e);
    now += 1 / 60.0;
    ASSERT_TRUE(loop->RunFrame());
    // Taken after the frame that saw the pause, so the check below concerns only the frames that
    // follow it.
    int ticks = counter->ticks;
    now += 1.0;
    ASSERT_TRUE(loop->RunFrame());
    EXPECT_EQ(counter->ticks, ticks) << "nothing runs while away";
    e = Win(back);
    SDL_PushEvent(&e);
    now += 1 / 60.0;
    ASSERT_TRUE(loop->RunFrame());
    // More than a second has gone by, enough to reach the limit of 4 ticks, yet just one runs:
    // time spent away is not owed.
    EXPECT_EQ(counter->ticks, ticks + 1) << "no catch-up burst after the pause";
    expected.insert(expected.end(), {"OnApplicationPause(true)", "OnApplicationPause(false)"});
  }
  SDL_Event e = Of(SDL_QUIT);
  SDL_PushEvent(&e);
  EXPECT_FALSE(loop->RunFrame());
  expected.push_back("OnApplicationQuit");
  // The log is compared whole at the end, so an extra pause or resume in either round would show
  // up here too.
  EXPECT_EQ(log, expected);
}

TEST(WindowSize, ParsesWidthByHeight) {
  int w = 0, h = 0;
  EXPECT_TRUE(ParseSize("1280x720", w, h));
  EXPECT_EQ(w, 1280);
  EXPECT_EQ(h, 720);
  // Both numbers must be present, positive and within a limit, with nothing before, between or
  // after them but the x: a sign, a space or a third number is refused.
  for (const char* bad : {"1280", "x720", "12x", "1280x720x3", "-5x10", "0x0", "99999x10", "1280 x 720"})
    EXPECT_FALSE(ParseSize(bad, w, h)) << bad;
}

#if defined(__linux__) && !defined(__ANDROID__) && !defined(__EMSCRIPTEN__)
// The window's libraries get an empty compose table unless the player set
// one: the game takes no typed text.
TEST(WindowEnvironment, GivesAnEmptyComposeTableUnlessThePlayerSetOne) {
  const char* before = std::getenv("XCOMPOSEFILE");
  // Copied because setenv and unsetenv may invalidate the pointer that getenv returned. Afterwards
  // the old pointer serves only to tell set from unset.
  const std::string kept = before ? before : "";
  struct Case {
    const char* set;  // null: unset
    const char* after;
  } cases[] = {{nullptr, "/dev/null"}, {"/home/player/.XCompose", "/home/player/.XCompose"}, {"", ""}};
  for (const Case& c : cases) {
    if (c.set) setenv("XCOMPOSEFILE", c.set, 1);
    else unsetenv("XCOMPOSEFILE");
    Window::PrepareEnvironment();
    // The second call must change nothing: it finds the variable already set, whether by the
    // player or by the first call.
    Window::PrepareEnvironment();
    const char* got = std::getenv("XCOMPOSEFILE");
    ASSERT_NE(got, nullptr) << (c.set ? c.set : "unset");
    EXPECT_STREQ(got, c.after) << (c.set ? c.set : "unset");
  }
  // The environment is shared by the whole test process, so it is put back as found, including
  // being unset.
  if (before) setenv("XCOMPOSEFILE", kept.c_str(), 1);
  else unsetenv("XCOMPOSEFILE");
}
#endif

}  // namespace
