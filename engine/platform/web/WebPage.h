#pragma once
// What the game needs from the page it runs in, set up once at the top of
// main in the browser build:
//   - the authored content comes packed with the page and is read from
//     /assets in the module's file system;
//   - the player's saves live in the page's local storage
//     (LocalStorageMirror), restored on every load of the page.
namespace updraft::web {

inline constexpr const char* kAssetsRoot = "/assets";

void PrepareForPage();

}  // namespace updraft::web
