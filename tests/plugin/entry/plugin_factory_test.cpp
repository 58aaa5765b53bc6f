/*
 * Tests the plugin's factory and its reference counting. The factory makes an instance only when
 * asked for the contextual-menu type, and registers it under its factory ID with one reference.
 * QueryInterface answers the menu and IUnknown interfaces with that same pointer, adding one
 * reference each time, and refuses any other interface. Release returns the count that is left,
 * and the last release removes the registration.
 */
#include <gtest/gtest.h>

#include <CFPlugIn.h>
#include <HostProcesses.h>
#include <MacErrors.h>
#include "plugin/entry/plugin_instance.h"

namespace {

// A UUID that matches neither interface the instance answers to, used to check the refusal path.
constexpr CFUUIDBytes kOtherInterface = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,
                                         0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10};

// Assumes the factory accepts the type ID; every reference the test takes must be balanced by a
// Release.
PluginInstance* Create() {
  return static_cast<PluginInstance*>(AbstractCMPluginFactory(nullptr, kContextualMenuTypeID));
}

// Interface IDs given where a type ID is expected are refused, so no instance is created and none
// is registered.
TEST(PluginFactory, OtherTypeMakesNothingAndRegistersNothing) {
  EXPECT_EQ(AbstractCMPluginFactory(nullptr, kContextualMenuInterfaceID), nullptr);
  EXPECT_EQ(AbstractCMPluginFactory(nullptr, IUnknownUUID), nullptr);
  EXPECT_EQ(tb::PlugInInstanceCount(kVantorelFactoryID), 0);
}

TEST(PluginFactory, NewInstanceIsRegisteredWithCountOne) {
  PluginInstance* instance = Create();
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance->interfaceTable, &gInterfaceTable);
  EXPECT_EQ(instance->refCount, 1u);
  EXPECT_TRUE(CFEqual(instance->factoryID, kVantorelFactoryID));
  EXPECT_EQ(tb::PlugInInstanceCount(kVantorelFactoryID), 1);
  // Release returns the count that is left, so 0 here shows that the creation reference was the
  // only one.
  EXPECT_EQ(Release(instance), 0u);
}

TEST(PluginFactory, BothInterfacesGiveTheSamePointerAndRaiseTheCount) {
  PluginInstance* instance = Create();
  void* asMenu = nullptr;
  void* asUnknown = nullptr;
  EXPECT_EQ(QueryInterface(instance, CFUUIDGetUUIDBytes(kContextualMenuInterfaceID), &asMenu),
            S_OK);
  EXPECT_EQ(instance->refCount, 2u);
  EXPECT_EQ(QueryInterface(instance, CFUUIDGetUUIDBytes(IUnknownUUID), &asUnknown), S_OK);
  EXPECT_EQ(instance->refCount, 3u);
  EXPECT_EQ(asMenu, instance);
  EXPECT_EQ(asUnknown, instance);
  Release(instance);
  Release(instance);
  Release(instance);
}

TEST(PluginFactory, OtherInterfaceIsRefusedAndLeavesTheCount) {
  PluginInstance* instance = Create();
  // out starts non-null so the test can see that a refused query clears it.
  void* out = instance;
  EXPECT_EQ(QueryInterface(instance, kOtherInterface, &out), E_NOINTERFACE);
  // Pins the error's value as an unsigned 32-bit word, so a change to the constant is caught.
  EXPECT_EQ(static_cast<UInt32>(E_NOINTERFACE), 0x80000004u);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(instance->refCount, 1u);
  Release(instance);
}

TEST(PluginFactory, HostCallingOrderLeavesOneReferenceThenFreesOnLastRelease) {
  PluginInstance* instance = Create();
  void* menuInterface = nullptr;
  QueryInterface(instance, CFUUIDGetUUIDBytes(kContextualMenuInterfaceID), &menuInterface);
  // The host releases its creation reference after the query, which leaves the instance alive on
  // the reference the query added.
  EXPECT_EQ(Release(instance), 1u);  // the creation reference
  EXPECT_EQ(instance->refCount, 1u);
  EXPECT_EQ(tb::PlugInInstanceCount(kVantorelFactoryID), 1);

  // Reads the table pointer stored at the start of the returned object and calls Release through
  // it, the way an interface caller would.
  auto* table = *static_cast<ContextualMenuInterfaceStruct**>(menuInterface);
  EXPECT_EQ(table->Release(menuInterface), 0u);
  EXPECT_EQ(tb::PlugInInstanceCount(kVantorelFactoryID), 0);
}

TEST(PluginFactory, HandleSelectionDoesNothingForAnyCommand) {
  PluginInstance* instance = Create();
  // Covers zero, negative and four-character command values; the unchanged count afterwards shows
  // HandleSelection keeps no reference.
  for (SInt32 command : {1, 0, -1, static_cast<SInt32>('OfD%'), static_cast<SInt32>('OfPF')}) {
    EXPECT_EQ(HandleSelection(instance, nullptr, command), noErr);
  }
  EXPECT_EQ(instance->refCount, 1u);
  Release(instance);
}

}  // namespace
