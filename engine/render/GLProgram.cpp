/*
 * Turns shader source into GL programs: LinkProgram compiles both stages through CompileShader,
 * then links them. Failures are logged, not returned, and the build carries on, so a caller that
 * must know asks ProgramLinked.
 */
#include "engine/render/GLProgram.h"

#include "engine/core/Log.h"

namespace updraft::gl {
namespace {

// Logs a stage's or a program's info log when it failed.
template <class GetIv, class GetLog>
void ReportFailure(GLuint id, GLenum status, GetIv getIv, GetLog getLog, const char* what, const char* who,
                   const char* name) {
  // Shaders and programs are queried by different GL functions of the same shape, so the caller
  // passes in the matching pair.
  GLint ok = 0;
  getIv(id, status, &ok);
  if (ok) return;
  char log[2048];
  getLog(id, sizeof log, nullptr, log);
  Log::Error("{}: {} {} does not {}: {}", who, status == GL_COMPILE_STATUS ? "shader" : "program", name, what, log);
}

}  // namespace

GLuint CompileShader(GLenum type, const char* defines, const char* src, const char* name, const char* who) {
  GLuint s = glCreateShader(type);
  // The version line must come first in the joined source, and defines must bring their own line
  // ends.
  const char* parts[] = {"#version 300 es\n", defines, src};
  glShaderSource(s, 3, parts, nullptr);
  glCompileShader(s);
  ReportFailure(s, GL_COMPILE_STATUS, glGetShaderiv, glGetShaderInfoLog, "compile", who, name);
  return s;
}

GLuint LinkProgram(const char* vs, const char* fs, const char* name, const char* defines, const char* who) {
  GLuint v = CompileShader(GL_VERTEX_SHADER, defines, vs, name, who);
  GLuint f = CompileShader(GL_FRAGMENT_SHADER, defines, fs, name, who);
  GLuint id = glCreateProgram();
  glAttachShader(id, v);
  glAttachShader(id, f);
  glLinkProgram(id);
  ReportFailure(id, GL_LINK_STATUS, glGetProgramiv, glGetProgramInfoLog, "link", who, name);
  // Shaders still attached are only marked here; GL frees them along with the program.
  glDeleteShader(v);
  glDeleteShader(f);
  return id;
}

bool ProgramLinked(GLuint program) {
  GLint ok = 0;
  // Id 0 counts as not linked, without asking GL.
  if (program) glGetProgramiv(program, GL_LINK_STATUS, &ok);
  return ok != 0;
}

}  // namespace updraft::gl
