// The items a request names, as FSSpecs and Linux paths.
#include "desktop/finder_service/service.h"

namespace desktop::finder {
namespace {

OSErr Found(const FSSpec& spec, std::vector<Item>* items) {
  auto path = PathOf(spec);
  if (!path) return fnfErr;
  items->push_back({spec, *path});
  return noErr;
}

OSErr Listed(const FSSpec& spec, std::vector<FSSpec>* places) {
  places->push_back(spec);
  return noErr;
}

// The specs of a parameter, each handed to `take`; the first error met.
template <typename Out, typename Take>
OSErr SpecsOf(const AppleEvent* event, AEKeyword key, Out* out, Take take) {
  AEDesc param{typeNull, nullptr};
  OSErr err = AEGetParamDesc(event, key, typeWildCard, &param);
  if (err != noErr) return err;
  FSSpec spec;
  if (param.descriptorType != typeAEList) {
    Size size = 0;
    err = AEGetParamPtr(event, key, typeFSS, nullptr, &spec, sizeof spec, &size);
    if (err == noErr && size != static_cast<Size>(sizeof spec)) err = errAECoercionFail;
    if (err == noErr) err = take(spec, out);
    AEDisposeDesc(&param);
    return err;
  }
  long count = 0;
  AECountItems(&param, &count);
  OSErr first = noErr;
  for (long i = 1; i <= count; ++i) {
    Size size = 0;
    OSErr e = AEGetNthPtr(&param, i, typeFSS, nullptr, nullptr, &spec, sizeof spec, &size);
    if (e == noErr && size != static_cast<Size>(sizeof spec)) e = errAECoercionFail;
    if (e == noErr) e = take(spec, out);
    if (first == noErr) first = e;
  }
  AEDisposeDesc(&param);
  return first;
}

}  // namespace

std::optional<std::string> PathOf(const FSSpec& spec) {
  FSRef ref;
  if (FSpMakeFSRef(&spec, &ref) != noErr) return std::nullopt;
  UInt8 path[4096];
  if (FSRefMakePath(&ref, path, sizeof path) != noErr) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(path));
}

std::string FolderOf(const std::string& path) {
  auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string LeafOf(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

OSErr ItemsOf(const AppleEvent* event, AEKeyword key, std::vector<Item>* items) {
  items->clear();
  return SpecsOf(event, key, items, Found);
}

OSErr PlacesOf(const AppleEvent* event, AEKeyword key, std::vector<FSSpec>* places) {
  places->clear();
  return SpecsOf(event, key, places, Listed);
}

std::optional<std::string> PlacePath(const FSSpec& spec) {
  static const unsigned char kFolderItself[1] = {0};
  FSSpec folder;
  if (FSMakeFSSpec(spec.vRefNum, spec.parID, kFolderItself, &folder) != noErr) return std::nullopt;
  auto path = PathOf(folder);
  if (!path) return std::nullopt;
  std::string name(reinterpret_cast<const char*>(spec.name + 1), spec.name[0]);
  for (char& c : name) c = c == '/' ? ':' : c;  // a toolbox name's slash is a Linux colon
  return (*path == "/" ? "" : *path) + "/" + name;
}

}  // namespace desktop::finder
