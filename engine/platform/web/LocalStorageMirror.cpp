/*
 * Keeps texts in the browser's localStorage through small JavaScript functions. Key puts the
 * prefix in front of a name on the way in, and js_storage_names strips it on the way out. Strings
 * come back as heap buffers that Take copies and frees, with null for a missing key or a refused
 * storage. Exceptions are caught on the JavaScript side and reach the callers as null, false or
 * nothing.
 */
#include "engine/platform/web/LocalStorageMirror.h"

#include <emscripten.h>

#include <cstdlib>
#include <sstream>

namespace updraft {
namespace {

// A string made by JavaScript into the wasm heap (null for none); the caller
// frees it.
// clang-format off
EM_JS(char*, js_storage_names, (const char* prefix), {
  var p = UTF8ToString(prefix), out = [];
  try {
    for (var i = 0; i < localStorage.length; ++i) {
      var key = localStorage.key(i);
      // Keys without the prefix belong to something else on the page's origin and are passed over;
      // "updraft/a" is listed as "a".
      if (key !== null && key.indexOf(p) === 0) out.push(key.substring(p.length));
    }
  } catch (e) {
    return 0;
  }
  var text = out.join("\n"), size = lengthBytesUTF8(text) + 1, buf = _malloc(size);
  stringToUTF8(text, buf, size);
  return buf;
});

// A missing key gives null, while a stored empty text gives a buffer holding just the terminator,
// so Read can tell the two apart.
EM_JS(char*, js_storage_read, (const char* key), {
  var text = null;
  try { text = localStorage.getItem(UTF8ToString(key)); } catch (e) { return 0; }
  if (text === null) return 0;
  var size = lengthBytesUTF8(text) + 1, buf = _malloc(size);
  stringToUTF8(text, buf, size);
  return buf;
});

EM_JS(int, js_storage_write, (const char* key, const char* text), {
  try {
    localStorage.setItem(UTF8ToString(key), UTF8ToString(text));
    return 1;
  } catch (e) {
    return 0;
  }
});

EM_JS(void, js_storage_remove, (const char* key), {
  try { localStorage.removeItem(UTF8ToString(key)); } catch (e) {}
});
// clang-format on

std::optional<std::string> Take(char* js) {
  if (!js) return std::nullopt;
  std::string s(js);
  // Pairs with the _malloc in the JavaScript functions; `s` holds its own copy by now.
  std::free(js);
  return s;
}

std::string Key(const std::string& name) { return LocalStorageMirror::kKeyPrefix + name; }

}  // namespace

std::vector<std::string> LocalStorageMirror::Names() {
  std::vector<std::string> names;
  auto joined = Take(js_storage_names(kKeyPrefix));
  // A refused storage and one with no matching keys both come out as an empty list.
  if (!joined || joined->empty()) return names;
  std::istringstream in(*joined);
  for (std::string line; std::getline(in, line);) names.push_back(line);
  return names;
}

std::optional<std::string> LocalStorageMirror::Read(const std::string& name) {
  return Take(js_storage_read(Key(name).c_str()));
}

bool LocalStorageMirror::Write(const std::string& name, const std::string& text) {
  return js_storage_write(Key(name).c_str(), text.c_str()) != 0;
}

void LocalStorageMirror::Remove(const std::string& name) { js_storage_remove(Key(name).c_str()); }

}  // namespace updraft
