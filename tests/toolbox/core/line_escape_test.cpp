// Text for line-based output: whatever a name holds, it stays on its line, cannot drive a
// terminal, and reads back unambiguously.
#include <gtest/gtest.h>

#include <string>

#include <HostStrings.h>

namespace {

// One escaping case: the input text, the quote character to escape (0 for none), and the expected
// output.
struct EscapeCase {
  const char* name;
  std::string text;
  char quote;
  std::string printed;
};

// Names the case in test output instead of printing its raw text, which may hold control bytes.
void PrintTo(const EscapeCase& c, std::ostream* os) {
  *os << c.name;
}

// A parameterised suite that runs each EscapeCase through the single test below.
class LineEscape : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(LineEscape, PrintsControlsAsEscapes) {
  // Each case compares the whole escaped output, so an unexpected escape anywhere in the text
  // makes it fail.
  EXPECT_EQ(tb::EscapeForLine(GetParam().text, GetParam().quote), GetParam().printed);
}

using namespace std::string_literals;

// The two quote cases differ only in the quote argument: a double quote is escaped only when it is
// passed in as the quote.
INSTANTIATE_TEST_SUITE_P(
    AllTexts, LineEscape,
    ::testing::Values(EscapeCase{"Plain", "report 2024.txt", 0, "report 2024.txt"},
                      EscapeCase{"Accents", "Caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x93\x81", 0,
                                 "Caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x93\x81"},
                      EscapeCase{"ForgedLine", "x\n  open FAKE-ENTRY", 0, "x\\n  open FAKE-ENTRY"},
                      EscapeCase{"CarriageReturnAndTab", "a\rb\tc", 0, "a\\rb\\tc"},
                      EscapeCase{"TaggedTitle", "Vantorel\0"s, 0, "Vantorel\\0"},
                      EscapeCase{"TerminalSequence", "\x1B]0;owned\x07\x1B[2J", 0,
                                 "\\x1B]0;owned\\x07\\x1B[2J"},
                      EscapeCase{"Delete", "a\x7F", 0, "a\\x7F"},
                      EscapeCase{"C1Controls",
                                 "\xC2\x85next\xC2\x9B"
                                 "31m",
                                 0, "\\u0085next\\u009B31m"},
                      EscapeCase{"NotUtf8", "\xFF\xC3(\xE2\x82", 0, "\\xFF\\xC3(\\xE2\\x82"},
                      EscapeCase{"Backslash", "a\\nb", 0, "a\\\\nb"},
                      EscapeCase{"QuoteLeftAlone", "say \"hi\"", 0, "say \"hi\""},
                      EscapeCase{"QuoteEscaped", "say \"hi\"", '"', "say \\\"hi\\\""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
