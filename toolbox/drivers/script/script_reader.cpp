/*
 * Reads a script line by line and splits each line into words. Blanks separate words, and double
 * quotes group text with backslash escapes. Each word records whether any part of it was quoted,
 * so callers can tell a quoted "1" from a bare number. Reader::Next skips blank lines and lines
 * whose first word starts with '#', and counts lines from 1.
 */
#include "toolbox/host/ScriptInput.h"

#include <charconv>

namespace tb::drivers::script {

bool SplitWords(std::string_view line, std::vector<std::string>* words, std::string* error,
                std::vector<bool>* quoted) {
  words->clear();
  if (quoted) quoted->clear();
  size_t i = 0;
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (i < line.size()) {
    while (i < line.size() && blank(line[i])) ++i;
    if (i == line.size()) break;
    std::string word;
    bool hadQuotes = false;
    while (i < line.size() && !blank(line[i])) {
      // Quoted runs join the unquoted text around them: ab"c d"e is the single word abc de.
      if (line[i] != '"') {
        word += line[i++];
        continue;
      }
      ++i;  // the opening quote
      hadQuotes = true;
      bool closed = false;
      while (i < line.size()) {
        char c = line[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        // A backslash takes the next character literally, so \" puts a quote inside the word.
        if (c == '\\' && i < line.size()) c = line[i++];
        word += c;
      }
      if (!closed) {
        *error = "unterminated quote";
        words->clear();
        if (quoted) quoted->clear();
        return false;
      }
    }
    words->push_back(std::move(word));
    if (quoted) quoted->push_back(hadQuotes);
  }
  return true;
}

bool Reader::Next(Command* command, std::string* error) {
  std::string text;
  while (std::getline(in_, text)) {
    ++line_;
    error->clear();
    command->line = line_;
    if (!text.empty() && text.back() == '\r') text.pop_back();
    command->text = text;
    // A split error still returns true, with error set, so the caller reports it against this line
    // and reading goes on.
    if (!SplitWords(text, &command->words, error, &command->quoted)) return true;
    if (command->words.empty() || command->words.front().starts_with("#")) continue;
    return true;
  }
  return false;
}

bool ParseItemIndex(std::string_view word, UInt16* index) {
  unsigned value = 0;
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  // Rejects signs, trailing text, 0 and anything over 0xFFFF. For example, "3x" and "70000" both
  // fail.
  if (ec != std::errc() || end != word.data() + word.size() || value == 0 || value > 0xFFFF) {
    return false;
  }
  *index = static_cast<UInt16>(value);
  return true;
}

}  // namespace tb::drivers::script
