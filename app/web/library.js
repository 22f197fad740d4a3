// The page's side of the browser build, linked into updraft.js.
mergeInto(LibraryManager.library, {
  // The canvas is drawn at the device's pixel ratio, but no finer than the
  // page allows (Module.maxPixelRatio, 2 unless the address says otherwise):
  // a phone's third pixel per point costs more frame time than it shows.
  emscripten_get_device_pixel_ratio: function() {
    var ratio = (typeof devicePixelRatio == 'number' && devicePixelRatio) || 1.0;
    var cap = Module['maxPixelRatio'] || 2;
    return Math.min(ratio, cap);
  },
});
