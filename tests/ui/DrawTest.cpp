// Draws the UI sample into an offscreen framebuffer of a hidden GL ES 3.0
// window and checks pixels at known points. Skipped without a display.
#include <GLES3/gl3.h>
#include <GLES3/gl31.h>
#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "UITestUtil.h"
#include "engine/ui/StbCodecs.h"
#include "engine/ui/UIRenderer.h"

// Sanitizer builds: the desktop bus client keeps an allocation for the
// life of the process; it is not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace updraft {
namespace {

constexpr int kW = 540, kH = 960;

class GLHarness {
 public:
  bool Open(std::string& why) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      why = SDL_GetError();
      return false;
    }
    sdl_ = true;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    window_ = SDL_CreateWindow("ui test", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window_) {
      why = SDL_GetError();
      return false;
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
      why = SDL_GetError();
      return false;
    }
    // Draw into our own framebuffer: a hidden window's pixels are not ours to read.
    glGenRenderbuffers(1, &color_);
    glBindRenderbuffer(GL_RENDERBUFFER, color_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kW, kH);
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      why = "offscreen framebuffer incomplete";
      return false;
    }
    glViewport(0, 0, kW, kH);
    UseGLUIRenderer();
    return true;
  }
  ~GLHarness() {
    if (context_) {
      glDeleteFramebuffers(1, &fbo_);
      glDeleteRenderbuffers(1, &color_);
      SDL_GL_DeleteContext(context_);
    }
    if (window_) SDL_DestroyWindow(window_);
    if (sdl_) SDL_Quit();
  }
  // RGBA rows, top row first.
  std::vector<uint8_t> Read() const {
    std::vector<uint8_t> px(static_cast<size_t>(kW) * kH * 4), flipped(px.size());
    glReadPixels(0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    for (int y = 0; y < kH; ++y)
      std::copy_n(&px[static_cast<size_t>(y) * kW * 4], kW * 4, &flipped[static_cast<size_t>(kH - 1 - y) * kW * 4]);
    return flipped;
  }

 private:
  bool sdl_ = false;
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  GLuint fbo_ = 0, color_ = 0;
};

struct Rgb {
  int r, g, b;
};
Rgb Hex(uint32_t c) { return Rgb{int(c >> 16 & 255), int(c >> 8 & 255), int(c & 255)}; }
Rgb Mix(Rgb a, Rgb b, float t) {
  return Rgb{int(a.r + (b.r - a.r) * t + 0.5f), int(a.g + (b.g - a.g) * t + 0.5f), int(a.b + (b.b - a.b) * t + 0.5f)};
}

// One window and context for the whole test program, never closed: the GL
// driver then stays loaded with what it holds until the process ends.
GLHarness* SharedGL(std::string& why) {
  static std::string error;
  static GLHarness* gl = [] {
    auto* h = new GLHarness;
    return h->Open(error) ? h : nullptr;
  }();
  why = error;
  return gl;
}

class DrawTest : public uitest::UIFixture {
 protected:
  void SetUp() override {
    UIFixture::SetUp();
    std::string why;
    gl_ = SharedGL(why);
    if (!gl_) GTEST_SKIP() << "no GL ES 3.0 context here (" << why << ")";
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      glClearColor(0, 0, 0, 1);
      glClear(GL_COLOR_BUFFER_BIT);
      sample.Tick(Time::kTickSeconds, true);
    }
  }
  // Pixel at (x, y) from the bottom left, as the UI measures.
  Rgb At(const std::vector<uint8_t>& px, int x, int y) {
    const uint8_t* p = &px[(static_cast<size_t>(kH - 1 - y) * kW + static_cast<size_t>(x)) * 4];
    return Rgb{p[0], p[1], p[2]};
  }
  void Save(const std::vector<uint8_t>& px, const char* name) {
    std::string file = std::string(UPDRAFT_TEST_OUTPUT_DIR) + "/" + name;
    if (ui_codec::WritePng(file, kW, kH, px.data())) std::printf("UI screenshot: %s\n", file.c_str());
  }
  GLHarness* gl_ = nullptr;
  Scene sample;
};

void ExpectColour(Rgb got, Rgb want, const char* what) {
  EXPECT_NEAR(got.r, want.r, 6) << what;
  EXPECT_NEAR(got.g, want.g, 6) << what;
  EXPECT_NEAR(got.b, want.b, 6) << what;
}

// The quad modes drawn through one shared vertex program (program pipelines)
// and through whole programs of their own give the same pixels.
TEST_F(DrawTest, SharedVertexStageAndWholeProgramsDrawTheSamePixels) {
  Input::SetScreenSize(Vec2(kW, kH));
  std::vector<uint8_t> pictures[2];
  for (int shared = 0; shared < 2; ++shared) {
    SCOPED_TRACE(shared);
    UseGLUIRenderer(shared == 1);
    Scene s;
    ASSERT_TRUE(LoadSceneFile(s, "Scenes/UISample"));
    s.GetOrAddSystem<UISystem>().SetScreenSize(Vec2(kW, kH));
    for (int i = 0; i < 40; ++i) {
      glClearColor(0, 0, 0, 1);
      glClear(GL_COLOR_BUFFER_BIT);
      s.Tick(Time::kTickSeconds, true);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    pictures[shared] = gl_->Read();
    GLint program = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    EXPECT_EQ(program, 0) << "no program left in use";
  }
  UseGLUIRenderer();
  size_t lit = 0;
  for (size_t i = 0; i < pictures[0].size(); i += 4) lit += pictures[0][i] + pictures[0][i + 1] > 0;
  EXPECT_GT(lit, pictures[0].size() / 8) << "something was drawn";
  EXPECT_TRUE(pictures[0] == pictures[1]) << "the two ways differ";
}

// The three quad modes' fragment programs read the same inputs, so the
// driver sets their triangles up with one piece of code (UIRendererGL.cpp).
// Linked whole, a program drops the varyings its fragment stage never reads
// and then the vertex attributes that only fed them.
TEST_F(DrawTest, EveryQuadModeReadsTheSameFragmentInputs) {
  GLint major = 0, minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  if (major * 10 + minor < 31) GTEST_SKIP() << "no OpenGL ES 3.1 here";
  auto compile = [](GLenum stage, const std::string& text) {
    GLuint shader = glCreateShader(stage);
    const char* src = text.c_str();
    glShaderSource(shader, 1, &src, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    EXPECT_TRUE(ok) << text;
    return shader;
  };
  std::vector<std::string> attributes[3];
  for (int mode = 0; mode < 3; ++mode) {
    SCOPED_TRACE(mode);
    GLuint vs = compile(GL_VERTEX_SHADER, UIVertexShaderText());
    GLuint fs = compile(GL_FRAGMENT_SHADER, UIFragmentShaderText(mode));
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    ASSERT_TRUE(linked);
    GLint count = 0;
    glGetProgramiv(program, GL_ACTIVE_ATTRIBUTES, &count);
    for (GLint i = 0; i < count; ++i) {
      char name[64] = {};
      GLint size = 0;
      GLenum type = 0;
      glGetActiveAttrib(program, static_cast<GLuint>(i), sizeof name, nullptr, &size, &type, name);
      attributes[mode].push_back(name);
    }
    std::sort(attributes[mode].begin(), attributes[mode].end());
    glDeleteProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
  }
  const std::vector<std::string> all{"a_color", "a_pos", "a_shape", "a_uv"};
  EXPECT_EQ(attributes[2], all) << "a shape reads its position, texture place, colour and shape";
  EXPECT_EQ(attributes[0], attributes[2]) << "textured quads read what shapes read";
  EXPECT_EQ(attributes[1], attributes[2]) << "text reads what shapes read";
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(DrawTest, UISampleShowsItsPopupAndHidesItOnCollect) {
  Input::SetScreenSize(Vec2(kW, kH));
  ASSERT_TRUE(LoadSceneFile(sample, "Scenes/UISample"));
  UISystem& sys = sample.GetOrAddSystem<UISystem>();
  sys.SetScreenSize(Vec2(kW, kH));
  Frames(40);
  auto px = gl_->Read();
  Save(px, "ui_sample.png");
  const Rgb sky = Hex(0x4FB8EC), dim = Hex(0x0A2340);
  const float dimAlpha = 0x73 / 255.0f;
  struct Probe {
    int x, y;
    Rgb colour;
    const char* what;
  } shown[] = {
      {70, 500, Hex(0xFFFFFF), "popup panel"},
      {202, 485, Hex(0xFFC928), "coin on the reward"},
      {155, 370, Hex(0x2EC27E), "collect button"},
      {20, 700, Mix(sky, dim, dimAlpha), "sky under the dim"},
      {20, 100, Mix(Hex(0x7FD0F5), dim, dimAlpha), "horizon under the dim"},
  };
  for (const auto& p : shown) ExpectColour(At(px, p.x, p.y), p.colour, p.what);
  // Text is drawn: the header's glyph strokes make dark pixels on the white panel.
  int dark = 0;
  for (int x = 80; x < 460; ++x)
    if (At(px, x, 500 + 195 - 55).r < 100) ++dark;
  EXPECT_GT(dark, 20) << "the header text shows";

  // Collect: the popup fades out and the sky shows undimmed.
  Input::ReportPress(Vec2(270, 370));
  Frames(1);
  Input::ReportRelease(Vec2(270, 370));
  Frames(40);
  px = gl_->Read();
  Save(px, "ui_sample_closed.png");
  ExpectColour(At(px, 70, 500), sky, "sky where the popup was");
  ExpectColour(At(px, 20, 100), Hex(0x7FD0F5), "horizon");
  // The slider's fill covers 65% of its track (track from 67 to 473 px at y 595).
  ExpectColour(At(px, 67 + 4 + 100, 595), Hex(0xFFC928), "slider fill");
  ExpectColour(At(px, 473 - 30, 595), Hex(0x1E5A8C), "slider track beyond the fill");
}

}  // namespace
}  // namespace updraft
