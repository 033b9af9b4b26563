// The escaping of Mac Roman text for the log page: the HTML specials and the
// accented letters and signs that have a named entity. Characters without a
// Latin-1 counterpart get the nearest one (the bullet a middle dot, the en
// dash a soft hyphen); every byte not listed is written as it is.
#include "harness/log/LogEscape.h"

#include "harness/util/Strings.h"

namespace {

struct Entity {
  uint8_t byte;
  const char* text;
};

const Entity kEntities[] = {
    {0x22, "&quot;"},   {0x26, "&amp;"},    {0x3C, "&lt;"},     {0x3E, "&gt;"},     {0x5C, "&#92;"},
    {0x80, "&Auml;"},   {0x81, "&Aring;"},  {0x82, "&Ccedil;"}, {0x83, "&Eacute;"}, {0x84, "&Ntilde;"},
    {0x85, "&Ouml;"},   {0x86, "&Uuml;"},   {0x87, "&aacute;"}, {0x88, "&agrave;"}, {0x89, "&acirc;"},
    {0x8A, "&auml;"},   {0x8B, "&atilde;"}, {0x8C, "&aring;"},  {0x8D, "&ccedil;"}, {0x8E, "&eacute;"},
    {0x8F, "&egrave;"}, {0x90, "&ecirc;"},  {0x91, "&euml;"},   {0x92, "&iacute;"}, {0x93, "&igrave;"},
    {0x94, "&icirc;"},  {0x95, "&iuml;"},   {0x96, "&ntilde;"}, {0x97, "&oacute;"}, {0x98, "&ograve;"},
    {0x99, "&ocirc;"},  {0x9A, "&ouml;"},   {0x9B, "&otilde;"}, {0x9C, "&uacute;"}, {0x9D, "&ugrave;"},
    {0x9E, "&ucirc;"},  {0x9F, "&uuml;"},   {0xA1, "&deg;"},    {0xA2, "&cent;"},   {0xA3, "&pound;"},
    {0xA4, "&sect;"},   {0xA5, "&middot;"}, {0xA6, "&para;"},   {0xA7, "&szlig;"},  {0xA8, "&reg;"},
    {0xA9, "&copy;"},   {0xAB, "&acute;"},  {0xAC, "&uml;"},    {0xAE, "&AElig;"},  {0xAF, "&Oslash;"},
    {0xB1, "&plusmn;"}, {0xB4, "&yen;"},    {0xB5, "&micro;"},  {0xBB, "&ordf;"},   {0xBC, "&ordm;"},
    {0xBE, "&aelig;"},  {0xBF, "&oslash;"}, {0xC0, "&iquest;"}, {0xC1, "&iexcl;"},  {0xC2, "&not;"},
    {0xC7, "&laquo;"},  {0xC8, "&raquo;"},  {0xCA, "&nbsp;"},   {0xCB, "&Agrave;"}, {0xCC, "&Atilde;"},
    {0xCD, "&Otilde;"}, {0xD0, "&shy;"},    {0xD6, "&divide;"}, {0xD8, "&yuml;"},   {0xE1, "&middot;"},
    {0xE5, "&Acirc;"},  {0xE6, "&Ecirc;"},  {0xE7, "&Aacute;"}, {0xE8, "&Euml;"},   {0xE9, "&Egrave;"},
    {0xEA, "&Iacute;"}, {0xEB, "&Icirc;"},  {0xEC, "&Iuml;"},   {0xED, "&Igrave;"}, {0xEE, "&Oacute;"},
    {0xEF, "&Ocirc;"},  {0xF1, "&Ograve;"}, {0xF2, "&Uacute;"}, {0xF3, "&Ucirc;"},  {0xF4, "&Ugrave;"},
    {0xF8, "&macr;"},   {0xFC, "&cedil;"},
};
static_assert(sizeof kEntities / sizeof kEntities[0] == 87, "87 bytes are replaced");

// Each byte's piece as a length-prefixed string, made once.
struct EscapeTable {
  Str255 piece[256];
  EscapeTable() {
    for (int b = 0; b < 256; ++b) {
      piece[b][0] = 1;
      piece[b][1] = uint8_t(b);
    }
    for (const Entity& e : kEntities) {
      int n = 0;
      while (e.text[n]) {
        piece[e.byte][n + 1] = uint8_t(e.text[n]);
        ++n;
      }
      piece[e.byte][0] = uint8_t(n);
    }
  }
};

const EscapeTable& _Table() {
  static const EscapeTable table;
  return table;
}

}  // namespace

void _EscapeHTML(const unsigned char* text, size_t length, Str255 escaped) {
  const EscapeTable& table = _Table();
  escaped[0] = 0;
  for (size_t i = 0; i < length; ++i) ConcatPStrings(escaped, table.piece[text[i]], escaped);
}
