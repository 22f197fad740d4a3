#pragma once
// Compiling and linking OpenGL ES 3.0 shader programs, for the renderer and
// the user interface alike. Shader sources carry no version line: it comes
// first, then the variant's defines, then the source. A shader that does not
// compile or a program that does not link is reported in the log under the
// name given; the program still exists (and draws nothing).
#include <GLES3/gl3.h>

#include <cstdint>
#include <string>
#include <unordered_map>

namespace updraft::gl {

// Compiles one shader stage; `who` names the drawing part in the log.
GLuint CompileShader(GLenum type, const char* defines, const char* src, const char* name, const char* who);

// Compiles both stages and links them; the shaders are released after.
GLuint LinkProgram(const char* vs, const char* fs, const char* name, const char* defines, const char* who);
// Whether a program from LinkProgram linked (a stage that did not compile
// does not link either).
bool ProgramLinked(GLuint program);

// A linked program with its uniform locations looked up once each.
struct Program {
  GLuint id = 0;
  int64_t frame = -1;  // the frame whose camera and light values it holds
  std::unordered_map<std::string, GLint> locations;
  GLint U(const char* name) {
    auto it = locations.find(name);
    if (it != locations.end()) return it->second;
    GLint l = glGetUniformLocation(id, name);
    locations[name] = l;
    return l;
  }
};

}  // namespace updraft::gl
