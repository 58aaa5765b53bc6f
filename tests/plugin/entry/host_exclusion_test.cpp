// Every host the plug-in stays out of adds nothing, and hosts with a near name are served.
#include <gtest/gtest.h>

#include <CFURL.h>
#include <HostStrings.h>
#include <MacErrors.h>
#include "plugin/entry/menu_cycle.h"
#include "plugin/entry/plugin_instance.h"
#include "tests/support/plugin_fixture.h"

namespace {

// One front-process signature and how many command pairs ExamineContext must append for a plain
// folder: 0 for the four excluded hosts, 1 for every other.
struct HostCase {
  const char* label;
  OSType signature;
  long expectedPairs;
};

// The near names show that exclusion matches the whole four-character code exactly: 'mswd' differs
// from 'MSWD' only in case, 'XCEK' from 'XCEL' in one letter, and 'PPT4' from 'PPT3' in one digit,
// yet each still gets its pair.
const HostCase kHostCases[] = {
    {"Word", 'MSWD', 0},
    {"Excel", 'XCEL', 0},
    {"PowerPoint", 'PPT3', 0},
    {"Entourage", 'OPIM', 0},
    {"Finder", 'MACS', 1},
    {"OtherHost", 'hOST', 1},
    {"WordInOtherCase", 'mswd', 1},
    {"ExcelOneLetterOff", 'XCEK', 1},
    {"PowerPointOtherVersion", 'PPT4', 1},
};

class HostExclusion : public tb::test::PluginFixture,
                      public ::testing::WithParamInterface<HostCase> {
 protected:
  void SetUp() override {
    PluginFixture::SetUp();
    CFURLRef url = tb::CFURLFromPath(installedBundle(), true);
    bundle_ = CFBundleCreate(nullptr, url);
    CFRelease(url);
    instance_ = AbstractCMPluginFactory(nullptr, kContextualMenuTypeID);
    // An empty list, not a record; ExamineContext appends its pairs here and TearDown disposes of
    // it.
    AECreateList(nullptr, 0, false, &pairs_);
  }
  void TearDown() override {
    PostMenuCleanup(instance_);
    DisposeSavedContext();
    AEDisposeDesc(&pairs_);
    Release(instance_);
    CFRelease(bundle_);
    PluginFixture::TearDown();
  }

  CFBundleRef bundle_ = nullptr;
  void* instance_ = nullptr;
  AEDescList pairs_;
};

TEST_P(HostExclusion, ExcludedHostsGetNoItem) {
  BeFrontProcess(GetParam().signature);
  FSSpec folder = MakeFolder("Users/Shared/Work");
  EXPECT_EQ(ExamineContext(instance_, &Context({folder}), &pairs_), noErr);
  long pairs = 0;
  AECountItems(&pairs_, &pairs);
  EXPECT_EQ(pairs, GetParam().expectedPairs);
  // The menu handler is installed exactly when a pair is added, so an excluded host leaves no
  // handler behind.
  EXPECT_EQ(gMenuHandlerRef != nullptr, GetParam().expectedPairs != 0);
}

INSTANTIATE_TEST_SUITE_P(Hosts, HostExclusion, ::testing::ValuesIn(kHostCases),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
