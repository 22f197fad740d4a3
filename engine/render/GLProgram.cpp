#include "engine/render/GLProgram.h"

#include "engine/core/Log.h"

namespace updraft::gl {

GLuint CompileShader(GLenum type, const char* defines, const char* src, const char* name, const char* who) {
  GLuint s = glCreateShader(type);
  const char* parts[] = {"#version 300 es\n", defines, src};
  glShaderSource(s, 3, parts, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    Log::Error("{}: shader {} does not compile: {}", who, name, log);
  }
  return s;
}

GLuint LinkProgram(const char* vs, const char* fs, const char* name, const char* defines, const char* who) {
  GLuint v = CompileShader(GL_VERTEX_SHADER, defines, vs, name, who);
  GLuint f = CompileShader(GL_FRAGMENT_SHADER, defines, fs, name, who);
  GLuint id = glCreateProgram();
  glAttachShader(id, v);
  glAttachShader(id, f);
  glLinkProgram(id);
  GLint ok = 0;
  glGetProgramiv(id, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetProgramInfoLog(id, sizeof log, nullptr, log);
    Log::Error("{}: program {} does not link: {}", who, name, log);
  }
  glDeleteShader(v);
  glDeleteShader(f);
  return id;
}

}  // namespace updraft::gl
