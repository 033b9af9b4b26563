// JSON action files: a descriptor to replay, or the one a run recorded, with
// the dialog choice. Text is UTF-8 in the file and Mac Roman in the
// descriptor; every fault in a file is told in one line.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "host/descriptor/Descriptor.h"

namespace {

using Json = nlohmann::ordered_json;

constexpr size_t kCodeLength = 4;
constexpr mode_t kActionFileMode = 0644;

struct TypeName {
  DescriptorTypeID type;
  const char* name;
};

// Used in both directions: ParseItem looks up the type by name and FormatItem the name by type. A
// new type also needs a case in ParseValue and in FormatItem.
constexpr TypeName kTypeNames[] = {
    {typeInteger, "integer"}, {typeFloat, "float"},           {typeBoolean, "boolean"},
    {typeChar, "text"},       {typeEnumerated, "enumerated"},
};

// JSON has no form for these, so they travel as strings.
constexpr const char* kNaNText = "nan";
constexpr const char* kInfinityText = "inf";
constexpr const char* kMinusInfinityText = "-inf";

// A user's string quoted and escaped, so that the message stays one line.
std::string Quoted(const std::string& s) { return Json(s).dump(-1, ' ', false, Json::error_handler_t::replace); }

// The highest byte comes first, the order in which ParseCode hands the characters to FourCC, so a
// code survives being written and read again.
std::string CodeText(OSType code) {
  std::string bytes;
  for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(char(code >> shift));
  return HostMacRomanToUtf8(bytes);
}

// The messages start with a space or colon because the caller puts the member's name in front, as
// in "\"key\" must be a string of four characters".
bool ParseCode(const Json& value, OSType* code, std::string* error) {
  std::string macRoman;
  if (!value.is_string()) {
    *error = " must be a string of four characters";
    return false;
  }
  const std::string& text = value.get_ref<const std::string&>();
  if (!HostUtf8ToMacRoman(text, &macRoman, error)) {
    *error = ": " + *error;
    return false;
  }
  // The length is counted after the conversion: an accented letter takes two bytes in UTF-8 but
  // one in Mac Roman, and a code needs exactly four bytes.
  if (macRoman.size() != kCodeLength) {
    *error = " must be four characters, not " + Quoted(text);
    return false;
  }
  *code = FourCC(macRoman[0], macRoman[1], macRoman[2], macRoman[3]);
  return true;
}

// The parser stores numbers without a minus sign as unsigned, so these are compared with hi before
// any conversion; 18446744073709551615 would otherwise turn into -1. That branch does not look at
// lo, so lo must be 0 or less and hi not negative. A number written as 3.0 is a float to the
// parser and is refused.
bool WholeNumberIn(const Json& value, int64_t lo, int64_t hi, int64_t* out) {
  if (value.is_number_unsigned()) {
    uint64_t u = value.get<uint64_t>();
    if (u > uint64_t(hi)) return false;
    *out = int64_t(u);
    return true;
  }
  if (!value.is_number_integer()) return false;
  int64_t i = value.get<int64_t>();
  if (i < lo || i > hi) return false;
  *out = i;
  return true;
}

// Takes any JSON number, whole ones included, and the three strings that FormatReal writes,
// spelled exactly so.
bool ParseReal(const Json& value, double* out) {
  if (value.is_number()) {
    *out = value.get<double>();
    return true;
  }
  if (!value.is_string()) return false;
  const std::string& s = value.get_ref<const std::string&>();
  if (s == kNaNText)
    *out = std::nan("");
  else if (s == kInfinityText)
    *out = HUGE_VAL;
  else if (s == kMinusInfinityText)
    *out = -HUGE_VAL;
  else
    return false;
  return true;
}

// The value of item by its declared type; false with the reason in error.
bool ParseValue(const Json& entry, HostDescriptorItem* item, std::string* error) {
  auto value = entry.find("value");
  if (value == entry.end()) {
    *error = "missing \"value\"";
    return false;
  }
  int64_t whole;
  // item->type must be set before the call, as it decides which field of item is filled and which
  // JSON form is accepted.
  switch (item->type) {
    case typeInteger:
      if (!WholeNumberIn(*value, INT32_MIN, INT32_MAX, &whole)) {
        *error = "\"value\" must be a whole number from -2147483648 to 2147483647";
        return false;
      }
      item->integer = int32_t(whole);
      return true;
    case typeFloat:
      if (!ParseReal(*value, &item->real)) {
        *error = "\"value\" must be a number (or \"nan\", \"inf\", \"-inf\")";
        return false;
      }
      return true;
    case typeBoolean:
      if (!value->is_boolean()) {
        *error = "\"value\" must be true or false";
        return false;
      }
      item->boolean = value->get<bool>();
      return true;
    case typeChar:
      if (!value->is_string()) {
        *error = "\"value\" must be a string";
        return false;
      }
      if (!HostUtf8ToMacRoman(value->get_ref<const std::string&>(), &item->text, error)) {
        *error = "\"value\": " + *error;
        return false;
      }
      return true;
    // ParseItem takes types only from kTypeNames, so what remains here is typeEnumerated. It needs
    // a second member, "enum", for the type of the enumeration, beside the value itself.
    default: {
      auto enumType = entry.find("enum");
      if (enumType == entry.end()) {
        *error = "missing \"enum\"";
        return false;
      }
      if (!ParseCode(*enumType, &item->enumType, error)) {
        *error = "\"enum\"" + *error;
        return false;
      }
      // An enumerated value is read as an unsigned 32-bit number, the same form in which
      // FormatItem writes it, and not as a four-character code.
      if (!WholeNumberIn(*value, 0, UINT32_MAX, &whole)) {
        *error = "\"value\" must be a whole number from 0 to 4294967295";
        return false;
      }
      item->enumValue = DescriptorEnumID(whole);
      return true;
    }
  }
}

// Reads the key before the type and value, so that later faults can name it. The messages continue
// the caller's "descriptor item 2", for example with " (key \"abcd\"): missing \"type\"".
bool ParseItem(const Json& entry, HostDescriptorItem* item, std::string* error) {
  if (!entry.is_object()) {
    *error = ": must be an object";
    return false;
  }
  auto key = entry.find("key");
  if (key == entry.end()) {
    *error = ": missing \"key\"";
    return false;
  }
  if (!ParseCode(*key, &item->key, error)) {
    *error = ": \"key\"" + *error;
    return false;
  }
  std::string where = " (key " + Quoted(CodeText(item->key)) + "): ";
  auto type = entry.find("type");
  if (type == entry.end()) {
    *error = where + "missing \"type\"";
    return false;
  }
  const TypeName* named = nullptr;
  // is_string is tested first because get_ref throws on a value of another kind; a type such as 5
  // then simply matches no name and gets the message below.
  for (const TypeName& t : kTypeNames)
    if (type->is_string() && type->get_ref<const std::string&>() == t.name) named = &t;
  if (!named) {
    *error = where + "\"type\" must be one of \"integer\", \"float\", \"boolean\", \"text\", \"enumerated\", not " +
             type->dump(-1, ' ', false, Json::error_handler_t::replace);
    return false;
  }
  item->type = named->type;
  if (!ParseValue(entry, item, error)) {
    *error = where + *error;
    return false;
  }
  return true;
}

// nlohmann's text begins with its own tag: "[json.exception.parse_error.101] ".
std::string WithoutTag(const char* what) {
  // Cuts after the first "] " only when the text starts with a bracket; the text of other
  // exceptions passes through whole.
  const char* end = strstr(what, "] ");
  return end && what[0] == '[' ? std::string(end + 2) : std::string(what);
}

// Everything is gathered in parsed and moved to action at the end, so a fault in the last item
// leaves the caller's action untouched. Members with other names are ignored.
bool ParseDocument(const Json& doc, HostAction* action, std::string* error) {
  if (!doc.is_object()) {
    *error = "the action must be a JSON object with \"dialog\" and \"descriptor\"";
    return false;
  }
  auto dialog = doc.find("dialog");
  if (dialog == doc.end()) {
    *error = "missing \"dialog\"";
    return false;
  }
  if (!dialog->is_boolean()) {
    *error = "\"dialog\" must be true or false";
    return false;
  }
  auto descriptor = doc.find("descriptor");
  if (descriptor == doc.end()) {
    *error = "missing \"descriptor\"";
    return false;
  }
  if (!descriptor->is_array()) {
    *error = "\"descriptor\" must be an array of items";
    return false;
  }
  HostAction parsed;
  parsed.dialog = dialog->get<bool>();
  // Items keep the order of the file, and an empty array gives an empty descriptor. Messages count
  // from 1.
  for (size_t i = 0; i < descriptor->size(); i++) {
    HostDescriptorItem item;
    if (!ParseItem((*descriptor)[i], &item, error)) {
      *error = "descriptor item " + std::to_string(i + 1) + *error;
      return false;
    }
    parsed.descriptor.push_back(std::move(item));
  }
  *action = std::move(parsed);
  return true;
}

// The counterpart of ParseReal: the library would write a NaN or an infinity as null, which
// ParseReal refuses.
Json FormatReal(double v) {
  if (std::isnan(v)) return kNaNText;
  if (std::isinf(v)) return v > 0 ? kInfinityText : kMinusInfinityText;
  return v;
}

// The ordered JSON type keeps members in the order they are added here, so every item in the file
// reads key, type, then its value.
Json FormatItem(const HostDescriptorItem& item) {
  Json entry;
  entry["key"] = CodeText(item.key);
  // This starting name goes with the default case below, which writes the integer field.
  const char* typeName = "integer";
  for (const TypeName& t : kTypeNames)
    if (t.type == item.type) typeName = t.name;
  entry["type"] = typeName;
  switch (item.type) {
    case typeFloat:
      entry["value"] = FormatReal(item.real);
      break;
    case typeBoolean:
      entry["value"] = item.boolean;
      break;
    case typeChar:
      entry["value"] = HostMacRomanToUtf8(item.text);
      break;
    case typeEnumerated:
      entry["enum"] = CodeText(item.enumType);
      entry["value"] = item.enumValue;
      break;
    default:
      entry["value"] = item.integer;
      break;
  }
  return entry;
}

std::string SystemError(int err) { return std::string(strerror(err)); }

}  // namespace

// Parsing and checking have a try block each: the first reports text that is not JSON, the second
// turns anything thrown while the members are read into an ordinary failure with a message.
bool HostParseAction(const std::string& json, HostAction* action, std::string* error) {
  Json doc;
  try {
    doc = Json::parse(json);
  } catch (const Json::exception& e) {
    *error = "not valid JSON: " + WithoutTag(e.what());
    return false;
  }
  try {
    return ParseDocument(doc, action, error);
  } catch (const std::exception& e) {
    *error = WithoutTag(e.what());
  }
  return false;
}

// May throw, since dump refuses strings that are not valid UTF-8; HostWriteActionFile catches
// this.
std::string HostFormatAction(const HostAction& action) {
  Json doc;
  doc["dialog"] = action.dialog;
  // Set even when there are no items, so that the file holds [] and not null, which ParseDocument
  // would refuse as not being an array.
  doc["descriptor"] = Json::array();
  for (const HostDescriptorItem& item : action.descriptor) doc["descriptor"].push_back(FormatItem(item));
  return doc.dump(2) + "\n";
}

bool HostReadActionFile(const std::string& path, HostAction* action, std::string* error) {
  struct stat info;
  // A folder is caught first because on Linux a stream can open one and only the reading fails,
  // which would give a less clear message. If stat itself fails, the open below reports why.
  if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    *error = path + ": is a folder, not an action file";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = path + ": cannot open the action file (" + SystemError(errno) + ")";
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) {
    *error = path + ": cannot read the action file";
    return false;
  }
  if (!HostParseAction(text.str(), action, error)) {
    *error = path + ": " + *error;
    return false;
  }
  return true;
}

// Writes the text to a temporary file beside path and renames it into place. Because rename
// replaces the name in one step, a failed write leaves an existing action file as it was.
bool HostWriteActionFile(const std::string& path, const HostAction& action, std::string* error) {
  std::string text;
  try {
    // Formatted before any file is created, so a failure here leaves nothing to remove.
    text = HostFormatAction(action);
  } catch (const std::exception& e) {
    *error = path + ": cannot format the action (" + WithoutTag(e.what()) + ")";
    return false;
  }
  // The temporary file has to be in the same folder, as rename can't move a file to another file
  // system. mkstemp replaces the X's in the string itself, so temporary then holds the real name.
  std::string temporary = path + ".XXXXXX";
  int fd = mkstemp(&temporary[0]);
  if (fd < 0) {
    *error = path + ": cannot write the action file (" + SystemError(errno) + ")";
    return false;
  }
  int err = 0;
  // mkstemp creates the file for its owner alone, so the usual mode of an action file is set here.
  if (fchmod(fd, kActionFileMode) != 0) err = errno;
  // write may take only part of the text, so done moves on by what was accepted. A call
  // interrupted by a signal is repeated, and the first real error ends the loop.
  for (size_t done = 0; err == 0 && done < text.size();) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0)
      err = errno;
    else
      done += size_t(n);
  }
  // The file is closed whatever happened before, but an earlier error is kept because it is the
  // cause. Some file systems report a failed write only at close, so this must come before the
  // rename.
  if (close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && rename(temporary.c_str(), path.c_str()) != 0) err = errno;
  if (err != 0) {
    // Every failure after mkstemp comes through here, so no temporary file is left beside the
    // target.
    unlink(temporary.c_str());
    *error = path + ": cannot write the action file (" + SystemError(err) + ")";
    return false;
  }
  return true;
}
