// Alias files and symbolic links resolved in place; making alias files.
#include <unistd.h>

#include <PascalStrings.h>
#include <Resources.h>
#include "tests/toolbox/aliases/alias_fixture.h"
#include "toolbox/aliases/alias_file.h"

namespace tb::test {
namespace {

namespace fs = std::filesystem;

// Everything one call to ResolveAliasFileWithMountFlagsNoUI reports: its error, the spec it
// rewrote in place, and the two flags it set.
struct FileOutcome {
  OSErr err;
  FSSpec spec;
  Boolean isFolder;
  Boolean aliased;
};

class AliasFiles : public AliasTest {
 protected:
  // Each test starts with a folder "Folder" and a file "doc.txt" holding "text" in the disk's
  // root.
  void SetUp() override {
    AliasTest::SetUp();
    fs::create_directories(disk() / "Folder");
    Touch(disk() / "doc.txt", "text");
  }
  // Makes disk()/name an alias file to `target`.
  void MakeAlias(const fs::path& target, const std::string& name) {
    FSSpec aliasFile{};
    // fnfErr is required because the name must not exist yet; the spec that comes back names the
    // file MakeAliasFile then creates.
    ASSERT_EQ(Spec(":" + name, &aliasFile), fnfErr);
    ASSERT_EQ(aliases::MakeAliasFile(SpecAt(target), aliasFile), noErr) << name;
  }
  FileOutcome ResolveFile(const fs::path& path, bool chains) {
    FileOutcome out{};
    out.spec = SpecAt(path);
    // Both flags start at 2, which is neither true nor false, so a case sees whether the call
    // actually wrote them.
    out.isFolder = out.aliased = 2;
    // The spec is replaced by the target on success; with chains false only one alias or link is
    // followed.
    out.err = ResolveAliasFileWithMountFlagsNoUI(&out.spec, chains, &out.isFolder, &out.aliased,
                                                 kResolveAliasFileNoUI);
    return out;
  }
  // Writes a resource fork holding 'alis' 0 with these bytes, and sets the alias flag.
  void WriteAliasFile(const std::string& name, const std::vector<unsigned char>* alis) {
    FSSpec spec{};
    ASSERT_EQ(Spec(":" + name, &spec), fnfErr);
    // A null vector makes a plain file with no resource fork. An empty vector adds an 'alis'
    // resource with ID 1, so a fork exists but it has no 'alis' 0.
    if (alis) {
      FSpCreateResFile(&spec, 'MACS', 'fdrp', smSystemScript);
      ASSERT_EQ(ResError(), noErr);
      SInt16 file = FSpOpenResFile(&spec, fsRdWrPerm);
      ASSERT_NE(file, -1);
      Handle h = NewHandleWith(alis->data(), Size(alis->size()));
      AddResource(h, 'alis', alis->empty() ? 1 : 0, tb::PStr(""));  // empty: no 'alis' 0 at all
      CloseResFile(file);
    } else {
      ASSERT_EQ(FSpCreate(&spec, 'MACS', 'fdrp', smSystemScript), noErr);
    }
    FInfo info{};
    ASSERT_EQ(FSpGetFInfo(&spec, &info), noErr);
    // The alias flag is set in every case, so broken files still reach the resolver as alias
    // files.
    info.fdFlags |= kIsAlias;
    ASSERT_EQ(FSpSetFInfo(&spec, &info), noErr);
  }
};

TEST_F(AliasFiles, AliasFileIsWrittenAsTheFinderDoes) {
  MakeAlias(disk() / "doc.txt", "doc alias");
  FSSpec spec = SpecAt(disk() / "doc alias");
  FInfo info{};
  ASSERT_EQ(FSpGetFInfo(&spec, &info), noErr);
  EXPECT_TRUE(info.fdFlags & kIsAlias);
  // FSpOpenResFile makes the opened file current, so the previous current file is saved here and
  // restored at the end.
  SInt16 saved = CurResFile();
  SInt16 file = FSpOpenResFile(&spec, fsRdPerm);
  ASSERT_NE(file, -1);
  // Get1Resource searches only the current file, which is the alias file just opened.
  Handle alis = Get1Resource('alis', 0);
  ASSERT_NE(alis, nullptr);
  Str255 name;
  SInt16 id = -1;
  ResType type = 0;
  GetResInfo(alis, &id, &type, name);
  // This is the Pascal length byte; 0 means the resource has no name.
  EXPECT_EQ(name[0], 0);
  // The handle holds exactly the alias record, with no trailing bytes.
  EXPECT_EQ(GetAliasSize(reinterpret_cast<AliasHandle>(alis)), GetHandleSize(alis));
  CloseResFile(file);
  UseResFile(saved);
  // Relative to the alias file: both in the system disk's root folder.
  auto bytes = ReadBytes(disk() / "._doc alias");
  // A nonempty "._" companion file on the host shows that the fork reached the disk.
  EXPECT_FALSE(bytes.empty());
}

// The target name under disk(), and the type and creator the alias file should be given.
struct TypeCase {
  const char* name;
  const char* target;  // made by the fixture below
  OSType type;
  OSType creator;
};

// An empty target leaves disk() itself as the path, so that alias points at the volume.
const TypeCase kTypeCases[] = {
    {"document", "doc.txt", 'TEXT', 'ttxt'},
    {"folder", "Folder", 'fdrp', 'MACS'},
    {"application_package", "Tool.app", 'adrp', 'MACS'},
    {"application_file", "Classic App", 'adrp', 'MACS'},
    {"volume", "", 'hdsk', 'MACS'},
};

class AliasFileTypes : public AliasFiles, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(AliasFileTypes, FollowTheTarget) {
  // A folder with Contents has the shape of a package and is expected to get 'adrp' rather than
  // 'fdrp'. The plain file typed 'APPL' is expected to count as an application too.
  fs::create_directories(disk() / "Tool.app" / "Contents");
  Touch(disk() / "Classic App");
  SetTypeCreator(disk() / "Classic App", 'APPL', 'CLAP');
  // The document case expects the alias to copy the target's own type and creator.
  SetTypeCreator(disk() / "doc.txt", 'TEXT', 'ttxt');
  MakeAlias(disk() / GetParam().target, "the alias");
  FSSpec spec = SpecAt(disk() / "the alias");
  FInfo info{};
  ASSERT_EQ(FSpGetFInfo(&spec, &info), noErr);
  EXPECT_EQ(info.fdType, GetParam().type);
  EXPECT_EQ(info.fdCreator, GetParam().creator);
  EXPECT_TRUE(info.fdFlags & kIsAlias);
}

INSTANTIATE_TEST_SUITE_P(Table, AliasFileTypes, ::testing::ValuesIn(kTypeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AliasFiles, ResolvesToFilesAndFolders) {
  MakeAlias(disk() / "doc.txt", "to doc");
  MakeAlias(disk() / "Folder", "to folder");
  // A relative link is read against its own folder; the next one is absolute.
  fs::create_symlink("Folder", disk() / "link to folder");
  fs::create_symlink(disk() / "doc.txt", disk() / "absolute link");
  struct Case {
    const char* item;
    fs::path target;
    bool isFolder;
    bool aliased;
  };
  // Links report aliased just as alias files do. Plain items resolve to themselves with aliased
  // false.
  for (Case c :
       {Case{"to doc", "doc.txt", false, true}, Case{"to folder", "Folder", true, true},
        Case{"link to folder", "Folder", true, true}, Case{"absolute link", "doc.txt", false, true},
        Case{"doc.txt", "doc.txt", false, false}, Case{"Folder", "Folder", true, false}}) {
    // Every item is at most one hop from its target, so one step and a full chain agree.
    for (bool chains : {false, true}) {
      SCOPED_TRACE(std::string(c.item) + (chains ? " with chains" : ""));
      FileOutcome r = ResolveFile(disk() / c.item, chains);
      ASSERT_EQ(r.err, noErr);
      // FSSpec has no ==, so its volume, parent ID and name are compared as a string.
      EXPECT_EQ(Describe(r.spec), Describe(SpecAt(disk() / c.target)));
      EXPECT_EQ(r.isFolder, c.isFolder);
      EXPECT_EQ(r.aliased, c.aliased);
    }
  }
}

// Builds second -> first -> Folder, with the link third pointing at second.
TEST_F(AliasFiles, ChainsStepOnceOrToTheEnd) {
  MakeAlias(disk() / "Folder", "first");
  MakeAlias(disk() / "first", "second");
  fs::create_symlink("second", disk() / "third");

  FileOutcome one = ResolveFile(disk() / "second", false);
  ASSERT_EQ(one.err, noErr);
  EXPECT_EQ(Describe(one.spec), Describe(SpecAt(disk() / "first")));
  EXPECT_FALSE(one.isFolder);  // the next alias file, not the folder
  EXPECT_TRUE(one.aliased);

  // The full chain crosses the link and both alias files to reach Folder.
  for (const char* start : {"second", "third"}) {
    FileOutcome all = ResolveFile(disk() / start, true);
    ASSERT_EQ(all.err, noErr) << start;
    EXPECT_EQ(Describe(all.spec), Describe(SpecAt(disk() / "Folder")));
    EXPECT_TRUE(all.isFolder);
    EXPECT_TRUE(all.aliased);
  }

  // The FSRef form also resolves in place; FSCompareFSRefs returns noErr when both refs name the
  // same item.
  FSRef ref = Ref(disk() / "second");
  Boolean isFolder = false, aliased = false;
  ASSERT_EQ(FSResolveAliasFile(&ref, true, &isFolder, &aliased), noErr);
  FSRef folder = Ref(disk() / "Folder");
  EXPECT_EQ(FSCompareFSRefs(&ref, &folder), noErr);
}

TEST_F(AliasFiles, LoopsEndWithAnError) {
  // a -> b -> a, made by replacing b once a points at it.
  MakeAlias(disk() / "doc.txt", "b");
  // b first points at doc.txt so that a can be made to point at an existing b. Then b and its
  // "._b" fork file are removed, so the new b starts with no leftover fork.
  MakeAlias(disk() / "b", "a");
  fs::remove(disk() / "b");
  fs::remove(disk() / "._b");
  MakeAlias(disk() / "a", "b");
  // This gives a two-link loop and a link that points at itself.
  fs::create_symlink("link2", disk() / "link1");
  fs::create_symlink("link1", disk() / "link2");
  fs::create_symlink("self", disk() / "self");
  for (const char* item : {"a", "link1", "self"}) {
    FSSpec before = SpecAt(disk() / item);
    FileOutcome r = ResolveFile(disk() / item, true);
    // A loop ends in fnfErr and leaves the spec untouched.
    EXPECT_EQ(r.err, fnfErr) << item;
    EXPECT_EQ(Describe(r.spec), Describe(before)) << item;           // left as it was
    EXPECT_TRUE(ResolveFile(disk() / item, false).aliased) << item;  // one step is fine
  }
}

TEST_F(AliasFiles, BrokenAliasFilesAndLinksGiveErrors) {
  Touch(disk() / "gone");
  MakeAlias(disk() / "gone", "to gone");
  // Removing the target after the alias is made leaves the alias file broken.
  fs::remove(disk() / "gone");
  fs::create_symlink("nowhere", disk() / "dangling");
  // Here a folder along the link's path is missing, not just its last item.
  fs::create_symlink("missing/deeper", disk() / "dangling deeper");
  std::vector<unsigned char> garbage = {0, 0, 0, 0, 0, 10, 0, 2, 1, 2};
  std::vector<unsigned char> none;
  WriteAliasFile("garbage alis", &garbage);
  WriteAliasFile("no alis 0", &none);
  WriteAliasFile("no fork", nullptr);
  struct Case {
    const char* item;
    OSErr err;
  };
  // Each way of breaking gets its own error: a missing target gives fnfErr, an unparsable record
  // gives paramErr, a missing 'alis' 0 gives resNotFound, and no fork gives mapReadErr.
  for (Case c : {Case{"to gone", fnfErr}, Case{"dangling", fnfErr}, Case{"dangling deeper", fnfErr},
                 Case{"garbage alis", paramErr}, Case{"no alis 0", resNotFound},
                 Case{"no fork", mapReadErr}}) {
    FileOutcome r = ResolveFile(disk() / c.item, false);
    EXPECT_EQ(r.err, c.err) << c.item;
    EXPECT_TRUE(r.aliased) << c.item;  // defined flags even so: an alias, no folder
    EXPECT_FALSE(r.isFolder) << c.item;
  }
}

TEST_F(AliasFiles, AliasFileFollowsItsRenamedTarget) {
  MakeAlias(disk() / "doc.txt", "doc alias");
  // The alias record still finds the file after it moves to another folder under a new name.
  fs::rename(disk() / "doc.txt", disk() / "Folder" / "renamed.txt");
  FileOutcome r = ResolveFile(disk() / "doc alias", true);
  ASSERT_EQ(r.err, noErr);
  EXPECT_EQ(Describe(r.spec), Describe(SpecAt(disk() / "Folder" / "renamed.txt")));
}

TEST_F(AliasFiles, ResolvingLeavesTheResourceChainAsItWas) {
  MakeAlias(disk() / "doc.txt", "doc alias");
  FSSpec spec = SpecAt(disk() / "doc alias");
  // The resolver must restore this file as current afterwards and must not close it.
  SInt16 open = FSpOpenResFile(&spec, fsRdPerm);  // the caller has the alias file open
  ASSERT_NE(open, -1);
  FileOutcome r = ResolveFile(disk() / "doc alias", true);
  ASSERT_EQ(r.err, noErr);
  EXPECT_EQ(CurResFile(), open);
  EXPECT_NE(Get1Resource('alis', 0), nullptr);  // still open
  CloseResFile(open);
}

}  // namespace
}  // namespace tb::test
