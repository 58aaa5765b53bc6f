// The Apple event handlers of the Finder service: reveal, update, delete and copy here, open in
// open_request.cpp.
#include <stdint.h>

#include <chrono>
#include <iterator>

#include "desktop/finder_service/service.h"

namespace desktop::finder {
namespace {

void Report(ItemOutcome::Action action, const std::string& item, const std::string& destination,
            OSErr error) {
  // With no itemDone set, no report is made; each handler still writes its own journal line.
  if (CurrentCallbacks().itemDone) CurrentCallbacks().itemDone({action, item, destination, error});
}

OSErr HandleReveal(const AppleEvent* event, AppleEvent*, SRefCon) {
  std::vector<Item> items;
  // Whatever items ItemsOf returned are acted on, and its error is still the result.
  OSErr err = ItemsOf(event, keyDirectObject, &items);
  for (const Item& item : items) {
    if (CurrentCallbacks().reveal) CurrentCallbacks().reveal(FolderOf(item.path), item.path);
    Record("reveal " + item.path);
  }
  return err;
}

OSErr HandleUpdate(const AppleEvent* event, AppleEvent*, SRefCon) {
  std::vector<Item> items;
  OSErr err = ItemsOf(event, keyDirectObject, &items);
  for (const Item& item : items) {
    if (CurrentCallbacks().update) CurrentCallbacks().update(FolderOf(item.path), item.path);
    Record("update " + item.path);
  }
  return err;
}

OSErr HandleDelete(const AppleEvent* event, AppleEvent*, SRefCon) {
  std::vector<Item> items;
  OSErr err = ItemsOf(event, keyDirectObject, &items);
  for (const Item& item : items) {
    const Callbacks& callbacks = CurrentCallbacks();
    OSErr e = callbacks.trash ? callbacks.trash(item.spec) : tb::files::MoveItemToTrash(item.spec);
    Report(ItemOutcome::Action::trash, item.path, "", e);
    // Only a success is journaled. The first error, from ItemsOf or from an item, becomes the
    // event's result, and later items are still tried: with three items and the second locked, the
    // third is still trashed and fLckdErr is returned.
    if (e == noErr) {
      Record("trash " + item.path);
    } else if (err == noErr) {
      err = e;
    }
  }
  return err;
}

OSErr HandleCopy(const AppleEvent* event, AppleEvent*, SRefCon) {
  std::vector<Item> destination;
  OSErr err = ItemsOf(event, keyAEInsertHere, &destination);
  // Exactly one destination is needed. With none or several, nothing is copied, and the result is
  // ItemsOf's error, or else paramErr.
  if (destination.size() != 1) return err != noErr ? err : OSErr{paramErr};
  const std::string& folder = destination.front().path;
  std::vector<Item> items;
  // err now starts from the read of the items to copy.
  err = ItemsOf(event, keyDirectObject, &items);
  for (const Item& item : items) {
    const Callbacks& callbacks = CurrentCallbacks();
    OSErr e = callbacks.copy ? callbacks.copy(item.path, folder)
                             : tb::files::CopyItemInto(item.path, folder);
    Report(ItemOutcome::Action::copy, item.path, folder, e);
    if (e == noErr) {
      Record("copy " + item.path + " -> " + folder);
    } else if (err == noErr) {
      err = e;
    }
  }
  return err;
}

// The items are named by the places they were trashed from, which hold nothing now.
OSErr HandlePutAway(const AppleEvent* event, AppleEvent*, SRefCon) {
  std::vector<FSSpec> places;
  OSErr err = PlacesOf(event, keyDirectObject, &places);
  for (const FSSpec& place : places) {
    auto path = PlacePath(place);
    // A place with no path counts as dirNFErr and is not put back, so *path is read only on
    // success.
    OSErr e = path ? tb::files::PutBackFromTrash(*path) : OSErr{dirNFErr};
    if (e == noErr) {
      Record("put back " + *path);
    } else if (err == noErr) {
      err = e;
    }
  }
  return err;
}

struct Handler {
  AEEventClass eventClass;
  AEEventID eventID;
  AEEventHandlerProcPtr proc;
};
// Each entry's index is passed to Dispatch as its refcon, so every event here goes through the
// single Dispatch entry point.
constexpr Handler kHandlers[] = {
    {kCoreEventClass, kAEOpenDocuments, HandleOpen},
    {kAEMiscStandards, kAEMakeObjectsVisible, HandleReveal},
    {kAEFinderSuite, kAESync, HandleUpdate},
    {kAECoreSuite, kAEDelete, HandleDelete},
    {kAECoreSuite, kAEClone, HandleCopy},
    {kAEFinderSuite, kAEPutAway, HandlePutAway},
};

// Set when the program starts, so a service that has had no request yet counts as idle from
// startup.
std::chrono::steady_clock::time_point gLastRequest = std::chrono::steady_clock::now();

// Every request passes here, so that an idle service can tell how long it has been idle.
OSErr Dispatch(const AppleEvent* event, AppleEvent* reply, SRefCon index) {
  gLastRequest = std::chrono::steady_clock::now();
  // The refcon is an index into kHandlers; the handler itself is given a null refcon.
  return kHandlers[reinterpret_cast<uintptr_t>(index)].proc(event, reply, nullptr);
}

}  // namespace

std::string ItemOutcome::Name() const {
  return LeafOf(item);
}

std::string ItemOutcome::Folder() const {
  return FolderOf(item);
}

std::string ItemOutcome::CopyPath() const {
  // Destination /home/a/Docs and item /tmp/x.txt give /home/a/Docs/x.txt, whether or not the copy
  // was made.
  return destination + "/" + Name();
}

OSErr InstallHandlers() {
  for (uintptr_t i = 0; i < std::size(kHandlers); ++i) {
    OSErr err =
        AEInstallEventHandler(kHandlers[i].eventClass, kHandlers[i].eventID,
                              NewAEEventHandlerUPP(Dispatch), reinterpret_cast<SRefCon>(i), false);
    // Stops at the first failure, and the handlers already installed stay installed.
    if (err != noErr) return err;
  }
  // The process starts listening for Apple events only after every handler is in place.
  return tb::ae::StartListening();
}

void RemoveHandlers() {
  for (const Handler& h : kHandlers) {
    // Each event is removed by its class and ID.
    AERemoveEventHandler(h.eventClass, h.eventID, NewAEEventHandlerUPP(Dispatch), false);
  }
}

std::chrono::steady_clock::time_point LastRequest() {
  return gLastRequest;
}

}  // namespace desktop::finder
