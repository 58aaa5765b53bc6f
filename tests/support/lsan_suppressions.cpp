// GIO keeps its content-type tables for the life of the process, reached through pointers
// LeakSanitizer does not see; they are not leaks of the toolbox. GTK and the libraries under
// it keep their caches (fonts, themes, type classes) the same way.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libgio-2.0.so\nleak:libglib-2.0.so\nleak:libgobject-2.0.so\n"
         "leak:libgtk-3.so\nleak:libgdk-3.so\nleak:libgdk_pixbuf-2.0.so\n"
         "leak:libfontconfig.so\nleak:libpango\nleak:libcairo.so\nleak:libharfbuzz.so\n"
         "leak:libX11.so\nleak:libatk\nleak:libepoxy.so\nleak:libdbus-1.so\nleak:libfreetype.so\n";
}
