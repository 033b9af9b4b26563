// Parsing the event script: one command a line, '#' comments, numbers as
// whole numbers in the range of a coordinate, typed text from UTF-8 to Mac
// Roman.
#include "toolbox/gui/backends/EventScript.h"

#include <cctype>
#include <cstdlib>
#include <sstream>

#include "toolbox/core/MacRoman.h"

namespace tb {
namespace {

// Turns the text of an event script into a list of ScriptCommand records, or into one error with
// its line number. ParseEventScript splits each line into a command word and the rest; ParseLine
// matches the word, checks the arguments through Words, Number and TypedText, and fills the
// record. Parsing stops at the first bad line, and the caller's list is replaced only when the
// whole text has parsed.
constexpr const char* kCommandList =
    "press, move, release, click, press-item, move-item, release-item, click-item, type, key, snapshot";

struct KeyName {
  const char* name;
  ScriptKey key;
};
// The error message for key in ParseLine spells these names out by hand, so a change here needs
// the same change there.
constexpr KeyName kKeys[] = {
    {"return", ScriptKey::kReturn}, {"enter", ScriptKey::kEnter},         {"escape", ScriptKey::kEscape},
    {"tab", ScriptKey::kTab},       {"backspace", ScriptKey::kBackspace}, {"cmd-period", ScriptKey::kCmdPeriod},
};

struct PointCommand {
  const char* name;
  ScriptCommand::Kind kind;
  bool byItem;
};
// An item form shares its kind with the plain form and differs only in byItem. click-item is
// handled apart in ParseLine because it takes no offset.
constexpr PointCommand kPointCommands[] = {
    {"press", ScriptCommand::kPress, false},         {"move", ScriptCommand::kMove, false},
    {"release", ScriptCommand::kRelease, false},     {"click", ScriptCommand::kClick, false},
    {"press-item", ScriptCommand::kPress, true},     {"move-item", ScriptCommand::kMove, true},
    {"release-item", ScriptCommand::kRelease, true},
};

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// The words of the rest of a line, up to a '#' comment.
std::vector<std::string> Words(const std::string& rest) {
  std::vector<std::string> words;
  std::istringstream in(rest);
  std::string w;
  while (in >> w) {
    // A '#' starts a comment only at the beginning of a word; "10#5" stays one word, which Number
    // then refuses.
    if (w[0] == '#') break;
    words.push_back(w);
  }
  return words;
}

// The word must not be empty, which holds for what Words returns. At most six digits are accepted,
// not counting the sign, so strtol cannot overflow: "-32768" has five and passes, while "0000012"
// has seven and is refused.
bool Number(const std::string& word, long lowest, long highest, long* value, std::string* why) {
  size_t i = (word[0] == '-' || word[0] == '+') ? 1 : 0;
  bool digits = i < word.size();
  for (size_t k = i; k < word.size(); ++k) digits = digits && std::isdigit(static_cast<unsigned char>(word[k]));
  long v = digits && word.size() - i <= 6 ? std::strtol(word.c_str(), nullptr, 10) : 0;
  if (!digits || word.size() - i > 6 || v < lowest || v > highest) {
    *why = "'" + word + "' is not a whole number from " + std::to_string(lowest) + " to " + std::to_string(highest);
    return false;
  }
  *value = v;
  return true;
}

// UTF-8 to Mac Roman, refusing control characters and what Mac Roman has not.
bool TypedText(const std::string& utf8, std::string* out, std::string* why) {
  for (size_t i = 0; i < utf8.size();) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    // The lead byte gives the sequence's length, with 0 for a byte that cannot start one. For C3
    // A9, C3 means two bytes and leaves 3; A9 adds its low six bits, 0x29, which makes 0xE9.
    int length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    uint32_t code = length == 1 ? c : length == 2 ? c & 0x1F : length == 3 ? c & 0x0F : c & 0x07;
    bool valid = length > 0 && i + size_t(length) <= utf8.size();
    for (int k = 1; valid && k < length; ++k) {
      unsigned char next = static_cast<unsigned char>(utf8[i + size_t(k)]);
      valid = (next >> 6) == 2;
      code = (code << 6) | (next & 0x3F);
    }
    if (!valid) {
      *why = "the text to type is not valid UTF-8";
      return false;
    }
    uint8_t mac = TBUnicodeToMacRoman(code);
    // A result of 0 from the conversion counts as a character that Mac Roman lacks.
    if (code < 0x20 || code == 0x7F || (mac == 0 && code != 0)) {
      *why = "'" + utf8.substr(i, size_t(length)) +
             "' cannot be typed: only printable characters of Mac Roman (for tab and the like use key)";
      return false;
    }
    out->push_back(char(mac));
    i += size_t(length);
  }
  return true;
}

// On failure c may be partly filled, so the caller must discard it.
bool ParseLine(const std::string& command, const std::string& rest, ScriptCommand* c, std::string* why) {
  for (const PointCommand& p : kPointCommands) {
    if (command != p.name) continue;
    std::vector<std::string> w = Words(rest);
    c->kind = p.kind;
    c->byItem = p.byItem;
    size_t want = p.byItem ? 3 : 2;
    if (w.size() != want) {
      *why = command + (p.byItem ? " takes an item number and an offset: N DX DY" : " takes a point: X Y");
      return false;
    }
    long item = 0, x, y;
    if (p.byItem && !Number(w[0], 1, 32767, &item, why)) return false;
    // The coordinates are the last two words in both forms. "press-item 3 10 5" gives item 3, x 10
    // and y 5, stored as Point{5, 10} because a Point holds the vertical part first.
    if (!Number(w[want - 2], -32768, 32767, &x, why) || !Number(w[want - 1], -32768, 32767, &y, why)) return false;
    c->item = int16_t(item);
    c->at = Point{int16_t(y), int16_t(x)};
    return true;
  }
  if (command == "click-item") {
    std::vector<std::string> w = Words(rest);
    long item;
    if (w.size() != 1) {
      *why = "click-item takes an item number: N";
      return false;
    }
    if (!Number(w[0], 1, 32767, &item, why)) return false;
    c->kind = ScriptCommand::kClick;
    c->byItem = c->itemCentre = true;
    c->item = int16_t(item);
    return true;
  }
  if (command == "type") {
    c->kind = ScriptCommand::kType;
    if (rest.empty()) {
      *why = "type takes the text to type";
      return false;
    }
    // The rest is used whole, so a '#' or trailing blanks are typed too.
    return TypedText(rest, &c->text, why);
  }
  if (command == "key") {
    std::vector<std::string> w = Words(rest);
    c->kind = ScriptCommand::kKey;
    for (const KeyName& k : kKeys)
      if (w.size() == 1 && w[0] == k.name) {
        c->key = k.key;
        return true;
      }
    *why = "key takes one of return, enter, escape, tab, backspace, cmd-period";
    return false;
  }
  if (command == "snapshot") {
    c->kind = ScriptCommand::kSnapshot;
    // The whole rest is the file name, so it may contain blanks and '#'.
    c->text = Trim(rest);
    std::string lower = c->text;
    for (char& ch : lower) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    // Five characters is the least: one before ".png". Only the copy is lowercased, so "A.PNG"
    // passes and keeps its case.
    if (lower.size() < 5 || lower.compare(lower.size() - 4, 4, ".png") != 0) {
      *why = "snapshot takes a file name ending in .png";
      return false;
    }
    return true;
  }
  *why = "'" + command + "' is not a command (" + kCommandList + ")";
  return false;
}

}  // namespace

bool ParseEventScript(const std::string& text, std::vector<ScriptCommand>* commands, ScriptError* error) {
  std::vector<ScriptCommand> parsed;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    // Lets scripts with CR LF line ends parse the same way.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t start = line.find_first_not_of(" \t");
    // Blank and comment lines are skipped after they are counted, so error numbers match the lines
    // of the script.
    if (start == std::string::npos || line[start] == '#') continue;
    size_t end = line.find_first_of(" \t", start);
    std::string command = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // The text to type is everything after the one blank that follows "type".
    std::string rest = end == std::string::npos ? std::string() : line.substr(end + 1);
    // Text for type keeps its blanks: with two blanks after the command, the second one is typed.
    if (command != "type") rest = Trim(rest);
    ScriptCommand c;
    c.line = number;
    std::string why;
    if (!ParseLine(command, rest, &c, &why)) {
      *error = ScriptError{number, why};
      return false;
    }
    parsed.push_back(std::move(c));
  }
  *commands = std::move(parsed);
  return true;
}

}  // namespace tb
