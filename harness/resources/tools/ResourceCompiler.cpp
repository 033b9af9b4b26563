// The build-time resource compiler: reads the module's resource sources (the
// syntax is described in resources/README.md) and writes a C++ source that
// holds every resource's bytes and the table the Resource Manager opens.
//
//   tessivar-rescomp OUTPUT.cpp SOURCE.rdef...
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Token {
  enum Kind { kWord, kString, kOSType } kind;
  std::string text;  // a word as written; a string or a type as its bytes
};

struct Resource {
  uint32_t type;
  int16_t id;
  std::string name;
  std::vector<uint8_t> bytes;
  std::string where;
};

// Every error ends the run with a message naming the file and line.
[[noreturn]] void Fail(const std::string& where, const std::string& what) {
  std::cerr << "tessivar-rescomp: " << where << ": " << what << "\n";
  std::exit(1);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Bytes between quotes; the text itself must be plain ASCII, so that no
// source encoding decides what lands in a resource: other bytes are written
// as \xHH.
std::string QuotedBytes(const std::string& line, size_t* at, char quote, const std::string& where) {
  std::string bytes;
  size_t i = *at + 1;
  for (;;) {
    if (i >= line.size()) Fail(where, "unterminated quotation");
    char c = line[i++];
    if (c == quote) break;
    if (static_cast<unsigned char>(c) >= 0x80 || c < 0x20)
      Fail(where, "only printable ASCII may stand between quotes; write other bytes as \\xHH");
    if (c != '\\') {
      bytes += c;
      continue;
    }
    if (i >= line.size()) Fail(where, "unterminated escape");
    char e = line[i++];
    switch (e) {
      case 'n': bytes += '\n'; break;
      case 'r': bytes += '\r'; break;
      case 't': bytes += '\t'; break;
      case '0': bytes += '\0'; break;
      case '\\': case '"': case '\'': bytes += e; break;
      case 'x': {
        int hi = i < line.size() ? HexDigit(line[i]) : -1;
        int lo = i + 1 < line.size() ? HexDigit(line[i + 1]) : -1;
        if (hi < 0 || lo < 0) Fail(where, "\\x needs two hex digits");
        bytes += char(hi * 16 + lo);
        i += 2;
        break;
      }
      default: Fail(where, std::string("unknown escape \\") + e);
    }
  }
  *at = i;
  return bytes;
}

std::vector<Token> Tokenize(const std::string& line, const std::string& where) {
  std::vector<Token> tokens;
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '#') {
      break;
    } else if (c == '"') {
      tokens.push_back({Token::kString, QuotedBytes(line, &i, '"', where)});
    } else if (c == '\'') {
      std::string type = QuotedBytes(line, &i, '\'', where);
      if (type.size() != 4) Fail(where, "a type has exactly four characters");
      tokens.push_back({Token::kOSType, type});
    } else {
      size_t start = i;
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '#' &&
             line[i] != '"' && line[i] != '\'')
        ++i;
      tokens.push_back({Token::kWord, line.substr(start, i - start)});
    }
  }
  return tokens;
}

long long Number(const Token& t, long long lowest, long long highest, const std::string& where) {
  if (t.kind != Token::kWord) Fail(where, "a number was expected");
  size_t used = 0;
  long long value = 0;
  try {
    value = std::stoll(t.text, &used, 0);
  } catch (...) {
    used = 0;
  }
  if (used != t.text.size()) Fail(where, "'" + t.text + "' is not a number");
  if (value < lowest || value > highest) Fail(where, t.text + " is out of range");
  return value;
}

uint32_t PackedType(const std::string& four) {
  uint32_t v = 0;
  for (char c : four) v = (v << 8) | static_cast<unsigned char>(c);
  return v;
}

void PutBigEndian(std::vector<uint8_t>* out, long long value, int byteCount) {
  for (int i = byteCount - 1; i >= 0; --i) out->push_back(uint8_t(uint64_t(value) >> (8 * i)));
}

// A fixed-size record: SIZE bytes of FILL with strings placed at offsets.
void Record(const std::vector<Token>& t, std::vector<uint8_t>* out, const std::string& where) {
  if (t.size() < 3) Fail(where, "record needs a size and a fill byte");
  size_t size = size_t(Number(t[1], 1, 1 << 20, where));
  uint8_t fill;
  if (t[2].kind == Token::kString) {
    if (t[2].text.size() != 1) Fail(where, "the fill of a record is one byte");
    fill = uint8_t(t[2].text[0]);
  } else {
    fill = uint8_t(Number(t[2], 0, 255, where));
  }
  std::vector<uint8_t> record(size, fill);
  std::vector<bool> placed(size, false);
  for (size_t i = 3; i < t.size(); i += 3) {
    if (t[i].kind != Token::kWord || t[i].text != "at" || i + 2 >= t.size() || t[i + 2].kind != Token::kString)
      Fail(where, "record fields are written: at OFFSET \"TEXT\"");
    size_t offset = size_t(Number(t[i + 1], 0, (long long)size, where));
    const std::string& text = t[i + 2].text;
    if (offset + text.size() > size) Fail(where, "\"" + text + "\" runs past the end of the record");
    for (size_t k = 0; k < text.size(); ++k) {
      if (placed[offset + k]) Fail(where, "fields of the record overlap");
      placed[offset + k] = true;
      record[offset + k] = uint8_t(text[k]);
    }
  }
  out->insert(out->end(), record.begin(), record.end());
}

void Data(const std::vector<Token>& t, Resource* r, const std::string& where) {
  const std::string& op = t[0].text;
  std::vector<uint8_t>& out = r->bytes;
  auto strings = [&](bool prefix, bool terminate) {
    for (size_t i = 1; i < t.size(); ++i) {
      if (t[i].kind != Token::kString) Fail(where, op + " takes quoted strings");
      if (prefix && t[i].text.size() > 255) Fail(where, "a length-prefixed string holds at most 255 bytes");
      if (prefix) out.push_back(uint8_t(t[i].text.size()));
      out.insert(out.end(), t[i].text.begin(), t[i].text.end());
      if (terminate) out.push_back(0);
    }
  };
  if (op == "text") {
    strings(false, false);
  } else if (op == "cstring") {
    strings(false, true);
  } else if (op == "pstring") {
    strings(true, false);
  } else if (op == "hex") {
    for (size_t i = 1; i < t.size(); ++i) {
      const std::string& h = t[i].text;
      if (t[i].kind != Token::kWord || h.size() % 2 != 0) Fail(where, "hex takes pairs of hex digits");
      for (size_t k = 0; k < h.size(); k += 2) {
        int hi = HexDigit(h[k]), lo = HexDigit(h[k + 1]);
        if (hi < 0 || lo < 0) Fail(where, "'" + h + "' is not hex");
        out.push_back(uint8_t(hi * 16 + lo));
      }
    }
  } else if (op == "byte" || op == "int16" || op == "int32") {
    int width = op == "byte" ? 1 : op == "int16" ? 2 : 4;
    long long lowest = -(1LL << (8 * width - 1));
    long long highest = (1LL << (8 * width)) - 1;
    for (size_t i = 1; i < t.size(); ++i) PutBigEndian(&out, Number(t[i], lowest, highest, where), width);
  } else if (op == "ostype") {
    for (size_t i = 1; i < t.size(); ++i) {
      if (t[i].kind != Token::kOSType) Fail(where, "ostype takes four-character types in single quotes");
      PutBigEndian(&out, PackedType(t[i].text), 4);
    }
  } else if (op == "align") {
    if (t.size() != 2) Fail(where, "align takes one number");
    size_t n = size_t(Number(t[1], 1, 4096, where));
    while (out.size() % n != 0) out.push_back(0);
  } else if (op == "record") {
    Record(t, &out, where);
  } else {
    Fail(where, "unknown directive '" + op + "'");
  }
}

void ReadSource(const std::string& path, std::vector<Resource>* resources) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail(path, "cannot be read");
  std::string base = path.substr(path.find_last_of('/') + 1);
  std::string line;
  int lineNumber = 0;
  long open = -1;  // index of the resource being read
  while (std::getline(in, line)) {
    std::string where = base + ":" + std::to_string(++lineNumber);
    std::vector<Token> t = Tokenize(line, where);
    if (t.empty()) continue;
    if (t[0].kind != Token::kWord) Fail(where, "a line begins with a directive");
    if (t[0].text == "resource") {
      if (open >= 0) Fail(where, "resource inside a resource (an 'end' is missing)");
      if (t.size() < 3 || t.size() > 4 || t[1].kind != Token::kOSType || (t.size() == 4 && t[3].kind != Token::kString))
        Fail(where, "write: resource 'TYPE' ID [\"name\"]");
      Resource r{PackedType(t[1].text), int16_t(Number(t[2], -32768, 32767, where)), t.size() == 4 ? t[3].text : "",
                 {}, where};
      for (const Resource& other : *resources)
        if (other.type == r.type && other.id == r.id)
          Fail(where, "'" + t[1].text + "' " + t[2].text + " is already defined at " + other.where);
      resources->push_back(std::move(r));
      open = long(resources->size()) - 1;
    } else if (t[0].text == "end") {
      if (open < 0 || t.size() != 1) Fail(where, "'end' closes a resource");
      open = -1;
    } else {
      if (open < 0) Fail(where, "data outside a resource");
      Data(t, &(*resources)[size_t(open)], where);
    }
  }
  if (open >= 0) Fail(base, "the last resource has no 'end'");
}

std::string CLiteral(const std::string& bytes) {
  std::string out = "\"";
  for (unsigned char c : bytes) {
    if (c == '"' || c == '\\' || c < 0x20 || c >= 0x7f) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\%03o", c);
      out += buffer;
    } else {
      out += char(c);
    }
  }
  return out + "\"";
}

std::string TypeExpression(uint32_t type) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%08Xu", type);
  return buffer;
}

void WriteOutput(const std::string& path, const std::vector<Resource>& resources) {
  std::ostringstream s;
  s << "// Generated by tessivar-rescomp from the filter's resource sources; do not edit.\n"
    << "#include \"harness/resources/PluginResources.h\"\n\nnamespace {\n\n";
  for (size_t i = 0; i < resources.size(); ++i) {
    if (resources[i].bytes.empty()) continue;
    s << "const uint8_t kData" << i << "[] = {";
    for (size_t k = 0; k < resources[i].bytes.size(); ++k)
      s << (k % 16 == 0 ? "\n    " : " ") << unsigned(resources[i].bytes[k]) << ",";
    s << "\n};\n\n";
  }
  s << "}  // namespace\n\nconst TBResourceEntry kPluginResources[] = {\n";
  for (size_t i = 0; i < resources.size(); ++i) {
    const Resource& r = resources[i];
    s << "    {" << TypeExpression(r.type) << ", " << r.id << ", " << CLiteral(r.name) << ", ";
    if (r.bytes.empty())
      s << "nullptr, 0},\n";
    else
      s << "kData" << i << ", sizeof kData" << i << "},\n";
  }
  if (resources.empty()) s << "    {0, 0, nullptr, nullptr, 0},\n";
  s << "};\nconst size_t kPluginResourceCount = " << resources.size() << ";\n";

  // Written only when it changed, so that an unchanged table rebuilds nothing.
  std::ifstream old(path, std::ios::binary);
  std::ostringstream oldText;
  oldText << old.rdbuf();
  if (old && oldText.str() == s.str()) return;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << s.str();
  if (!out) Fail(path, "cannot be written");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: tessivar-rescomp OUTPUT.cpp SOURCE.rdef...\n";
    return 2;
  }
  std::vector<Resource> resources;
  std::vector<std::string> sources(argv + 2, argv + argc);
  for (const std::string& source : sources) ReadSource(source, &resources);
  WriteOutput(argv[1], resources);
  return 0;
}
