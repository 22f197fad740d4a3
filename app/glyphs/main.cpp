// updraft-glyph-fields: writes Fonts/NAME.fields beside every Fonts/NAME.ttf
// of the assets folder (or of the folder given), with the fields of the
// glyphs the game's texts use: printable ASCII, the degree sign and the
// middle dot.
//
//   updraft-glyph-fields [ASSETS_DIR]
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/io/Resources.h"
#include "engine/ui/Font.h"

using namespace updraft;

int main(int argc, char** argv) {
  if (argc > 2 || (argc == 2 && std::string(argv[1]).rfind("-", 0) == 0)) {
    std::fprintf(stderr, "usage: updraft-glyph-fields [ASSETS_DIR]\n");
    return 2;
  }
  if (argc == 2) Resources::SetRoot(argv[1]);
  std::vector<uint32_t> codepoints;
  for (uint32_t c = 32; c < 127; ++c) codepoints.push_back(c);
  codepoints.push_back(0xB0);  // degree sign
  codepoints.push_back(0xB7);  // middle dot
  const std::vector<std::string> fonts = Resources::List("Fonts", Font::kFileExtension);
  if (fonts.empty()) {
    std::fprintf(stderr, "updraft-glyph-fields: no fonts under %s/Fonts\n", Resources::Root().c_str());
    return 1;
  }
  int status = 0;
  for (const std::string& name : fonts) {
    const std::string path = "Fonts/" + name;
    // From the font's bytes alone: the fields written before are not read.
    std::ifstream in(Resources::FullPath(path, Font::kFileExtension), std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto font = in || in.eof() ? Font::FromBytes(std::move(bytes), path) : nullptr;
    const std::string out = Resources::FullPath(path, Font::kFieldsExtension);
    if (!font || !font->WriteFields(out, codepoints)) {
      std::fprintf(stderr, "updraft-glyph-fields: could not write %s\n", out.c_str());
      status = 1;
      continue;
    }
    std::printf("%s\n", out.c_str());
  }
  return status;
}
