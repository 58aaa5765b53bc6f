// The script driver's words and key names.
#include <gtest/gtest.h>

#include <sstream>

#include <CarbonEvents.h>
#include <DriverInput.h>
#include <ScriptInput.h>

namespace {

using namespace tb::drivers::script;

// Each input line exercises one splitting rule. A quoted word keeps its space. Blank lines and
// lines whose first non-blank character is # give no command. A tab and a trailing CR both
// separate words. A backslash inside quotes escapes a quote mark. A quote left open still yields a
// command.
TEST(ScriptReader, SplitsWordsWithQuotesAndSkipsComments) {
  std::istringstream in(
      "click \"/a b/c\" d\n"
      "\n"
      "  # a comment\n"
      "point 1\t2\r\n"
      "say \"q\\\"x\"\n"
      "click \"open\n");
  Reader reader(in);
  Command command;
  std::string error;
  ASSERT_TRUE(reader.Next(&command, &error));
  EXPECT_EQ(command.line, 1);
  EXPECT_EQ(command.words, (std::vector<std::string>{"click", "/a b/c", "d"}));
  ASSERT_TRUE(reader.Next(&command, &error));
  EXPECT_EQ(command.line, 4);
  EXPECT_EQ(command.words, (std::vector<std::string>{"point", "1", "2"}));
  ASSERT_TRUE(reader.Next(&command, &error));
  EXPECT_EQ(command.words, (std::vector<std::string>{"say", "q\"x"}));
  ASSERT_TRUE(reader.Next(&command, &error));  // a line that cannot be split still comes back
  EXPECT_EQ(error, "unterminated quote");
  // After a split failure the words are emptied instead of keeping the previous command's, and
  // Next still returns true so the caller can report that line. Next returns false only at the end
  // of input.
  EXPECT_TRUE(command.words.empty());
  EXPECT_FALSE(reader.Next(&command, &error));
}

TEST(ScriptReader, NotesWhichWordsWereQuoted) {
  std::istringstream in("show \"2\" 2 a\"b c\"d \"\"\n");
  Reader reader(in);
  Command command;
  std::string error;
  ASSERT_TRUE(reader.Next(&command, &error));
  // A quote can open in the middle of a word: a"b c"d joins into the one word "ab cd", and ""
  // gives an empty word. Both count as quoted, which is how a quoted "2" is told apart from a bare
  // 2 with the same text.
  EXPECT_EQ(command.words, (std::vector<std::string>{"show", "2", "2", "ab cd", ""}));
  EXPECT_EQ(command.quoted, (std::vector<bool>{false, true, false, true, true}));
}

// Only plain decimal digits within 1..65535 are accepted. Zero, values past the UInt16 range, a
// sign, trailing letters and the empty word all fail.
TEST(ScriptReader, ItemIndexesAreOneTo65535) {
  struct Case {
    const char* word;
    bool ok;
    UInt16 index;
  };
  const Case cases[] = {{"1", true, 1},      {"65535", true, 65535}, {"0", false, 0},
                        {"65536", false, 0}, {"-1", false, 0},       {"2x", false, 0},
                        {"", false, 0}};
  for (const Case& c : cases) {
    UInt16 index = 0;
    EXPECT_EQ(ParseItemIndex(c.word, &index), c.ok) << c.word;
    if (c.ok) {
      EXPECT_EQ(index, c.index);
    }
  }
}

TEST(KeyNames, ParseAndPrintInAFixedOrder) {
  // Starting from 1 shows that "none" really stores 0 and does not leave the old value in place.
  UInt32 modifiers = 1;
  EXPECT_TRUE(ParseModifiers("none", &modifiers));
  EXPECT_EQ(modifiers, 0u);
  EXPECT_TRUE(ParseModifiers("control+caps+cmd", &modifiers));
  EXPECT_EQ(modifiers, UInt32{controlKey | alphaLock | cmdKey});
  // Printing uses a fixed order, whatever order the names were written in: cmd, then caps, then
  // control here. That makes the printed text one canonical spelling of a set.
  EXPECT_EQ(ModifiersText(modifiers), "cmd+caps+control");
  EXPECT_EQ(ModifiersText(0), "none");
  // An empty name on either side of +, an unknown name, and "none" joined with a real modifier are
  // all rejected.
  for (const char* bad : {"", "cmd+", "+cmd", "hyper", "cmd+none"}) {
    EXPECT_FALSE(ParseModifiers(bad, &modifiers)) << bad;
  }
}

TEST(KeyNames, KeysWithModifiers) {
  struct Case {
    const char* text;
    bool ok;
    UInt16 charCode;
    UInt32 modifiers;
    const char* printed;  // KeyText of what was read
  };
  // After the modifiers comes either a lowercase key name from a fixed set or exactly one
  // character. "+" alone or after "cmd+" is the character itself. "none+x" reads but prints
  // without "none". "Return" fails because names are case-sensitive, and "ww" fails because it is
  // more than one character.
  const Case cases[] = {
      {"return", true, 13, 0, "return"},
      {"enter", true, 3, 0, "enter"},
      {"escape", true, 27, 0, "escape"},
      {"tab", true, 9, 0, "tab"},
      {"backspace", true, 8, 0, "backspace"},
      {"space", true, 32, 0, "space"},
      {"w", true, 'w', 0, "w"},
      {"cmd+w", true, 'w', cmdKey, "cmd+w"},
      {"shift+cmd+tab", true, 9, cmdKey | shiftKey, "cmd+shift+tab"},
      {"none+x", true, 'x', 0, "x"},
      {"+", true, '+', 0, "+"},
      {"cmd++", true, '+', cmdKey, "cmd++"},
      {"\xC3\xA9", true, 0xE9, 0, "\xC3\xA9"},
      {"option+\xC3\xA9", true, 0xE9, optionKey, "option+\xC3\xA9"},
      {"", false, 0, 0, ""},
      {"cmd+", false, 0, 0, ""},
      {"hyper+w", false, 0, 0, ""},
      {"ww", false, 0, 0, ""},
      {"Return", false, 0, 0, ""},
      {"\x7F", false, 0, 0, ""},
      {"\xF0\x9F\x98\x80", false, 0, 0, ""},  // beyond a 16-bit character code
  };
  for (const Case& c : cases) {
    UInt16 charCode = 0;
    UInt32 modifiers = 0;
    EXPECT_EQ(ParseKey(c.text, &charCode, &modifiers), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(charCode, c.charCode) << c.text;
    EXPECT_EQ(modifiers, c.modifiers) << c.text;
    // Printing what was parsed must give the canonical text, so each case checks parsing and
    // printing together.
    EXPECT_EQ(KeyText(charCode, modifiers), c.printed) << c.text;
  }
}

}  // namespace
