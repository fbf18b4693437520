// The station's core builds against Qt Core alone: this header stands first on the core's include
// path, so that any Qt Gui or Qt Widgets header pulled into the core stops the build here.
#error "the station's core must not include Qt Gui or Qt Widgets headers"
