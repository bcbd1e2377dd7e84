// The script compiler: resource statements to their binary forms (the forms
// are described in <win/resource.h>).
//
// Statements: name DIALOG/DIALOGEX (STYLE, EXSTYLE, CAPTION, FONT, MENU,
// CLASS; controls by CONTROL and by the keywords LTEXT RTEXT CTEXT
// PUSHBUTTON DEFPUSHBUTTON PUSHBOX CHECKBOX AUTOCHECKBOX STATE3 AUTO3STATE
// RADIOBUTTON AUTORADIOBUTTON GROUPBOX EDITTEXT COMBOBOX LISTBOX SCROLLBAR
// ICON with their usual default styles), MENU/MENUEX, STRINGTABLE,
// ACCELERATORS, TOOLBAR, BITMAP/ICON/CURSOR from files, VERSIONINFO, RCDATA,
// DLGINIT, HTML, MESSAGETABLE and any other type by name or number, from a
// file or a BEGIN ... END data block; LANGUAGE at the top or per resource.
// Names are numbers (expressions of #defined ids) or names; a symbol no
// header defines names a resource by that name. Styles combine with '|' and
// take bits away with NOT. BEGIN/END and braces are the same. Keywords do not
// care about case; symbols do.
#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "compiler.h"

namespace nv::rc {

namespace {

// The few style values the compiler itself applies.
constexpr uint32_t WS_POPUP = 0x80000000, WS_CHILD = 0x40000000, WS_VISIBLE = 0x10000000, WS_CAPTION = 0x00C00000,
                   WS_BORDER = 0x00800000, WS_SYSMENU = 0x00080000, WS_GROUP = 0x00020000, WS_TABSTOP = 0x00010000;
// Besides being a dialog style, this bit decides whether Dialog() writes the font fields, so the
// two must agree in the compiled dialog.
constexpr uint32_t DS_SETFONT = 0x40;
// Flags of the MENU form. The reader gets no item counts, so MF_END on the last item of a level is
// what ends it. MENUEX items mark popups and last items with other values, which WriteMenuEx
// writes itself.
constexpr uint32_t MF_GRAYED = 0x1, MF_DISABLED = 0x2, MF_CHECKED = 0x8, MF_POPUP = 0x10, MF_MENUBARBREAK = 0x20,
                   MF_MENUBREAK = 0x40, MF_END = 0x80, MF_SEPARATOR = 0x800, MF_HELP = 0x4000;
constexpr uint32_t FVIRTKEY = 0x01, FNOINVERT = 0x02, FSHIFT = 0x04, FCONTROL = 0x08, FALT = 0x10;

enum : uint16_t {
  kRtCursor = 12,  // RT_GROUP_CURSOR: the whole .cur file
  kRtBitmap = 2,
  kRtMenu = 4,
  kRtDialog = 5,
  kRtString = 6,
  kRtAccelerator = 9,
  kRtRcdata = 10,
  kRtMessageTable = 11,
  kRtIcon = 14,  // RT_GROUP_ICON: the whole .ico file
  kRtVersion = 16,
  kRtHtml = 23,
  kRtManifest = 24,
  kRtDlgInit = 240,
  kRtToolbar = 241,
};

// The cast matters: a negative char passed to toupper is undefined behaviour, and the bytes of
// UTF-8 text above 0x7F are negative where char is signed.
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Lengths are compared first, so a keyword does not match a longer one that starts with it, such
// as MENU and MENUEX.
bool SameNoCase(const std::string& a, const char* b) {
  size_t n = a.size();
  if (n != std::char_traits<char>::length(b)) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// A resource type or name, or a dialog's class, menu or control text:
// an ordinal or a text.
struct Ref {
  // An ordinal is the default, so code that stores a text must clear isOrd; otherwise PutRef
  // writes ordinal 0 and drops the text.
  bool isOrd = true;
  uint16_t ord = 0;
  std::u16string text;
};

// The word 0xFFFF announces an ordinal: class 0x80 becomes FFFF 0080, while the text "AB" becomes
// 0041 0042 0000. An empty text is a single zero word.
void PutRef(Bytes& b, const Ref& r) {
  if (r.isOrd) {
    b.U16(0xFFFF);
    b.U16(r.ord);
  } else {
    b.Str(r.text);
  }
}

// A dialog's menu or class, which may be absent.
void PutOptionalRef(Bytes& b, const Ref* r) {
  // Absence is one zero word, the same bytes as an empty text.
  if (!r)
    b.U16(0);
  else
    PutRef(b, *r);
}

// The result of an expression. isLong does not affect the arithmetic, which is 32 bits wide either
// way; it picks two or four bytes when the number is stored in a data block or a version VALUE.
struct Value {
  uint32_t v = 0;
  bool isLong = false;
};

// One parsed control, kept until the dialog's header is written. The id holds 32 bits because
// DIALOGEX stores them all; DIALOG stores the low 16.
struct Control {
  uint32_t style = 0, exStyle = 0, helpId = 0, id = 0;
  int32_t x = 0, y = 0, cx = 0, cy = 0;
  Ref cls, text;
};

// Serves both menu forms: options is filled for MENU, while type, state and helpId belong to
// MENUEX. Only a popup has nested items, and the parser refuses a popup without them.
struct MenuItem {
  bool popup = false, separator = false;
  std::u16string text;
  uint32_t id = 0, options = 0, type = 0, state = 0, helpId = 0;
  std::vector<MenuItem> items;
  Location at;
};

// A node of the version tree. The tree is built in full before WriteVerNode turns it into bytes,
// because a node's length covers its children.
struct VerNode {
  std::u16string key;
  bool text = true;
  std::vector<uint8_t> value;  // bytes as stored
  uint16_t valueLength = 0;    // in WCHARs for text, bytes otherwise
  std::vector<VerNode> children;
};

// The form selects the grammar: kText expects a text before the id, kNoText starts with the id,
// and kIcon takes a text that may also be an unquoted name, with an optional size.
struct ControlKeyword {
  const char* name;
  uint16_t cls;
  uint32_t style;
  enum { kText, kNoText, kIcon } form;
};

// These styles are added to WS_CHILD | WS_VISIBLE, and the script's own style list starts from the
// sum. A script can therefore drop a default, for instance with NOT WS_TABSTOP.
const ControlKeyword kControls[] = {
    {"LTEXT", 0x82, 0x0 | WS_GROUP, ControlKeyword::kText},
    {"CTEXT", 0x82, 0x1 | WS_GROUP, ControlKeyword::kText},
    {"RTEXT", 0x82, 0x2 | WS_GROUP, ControlKeyword::kText},
    {"PUSHBUTTON", 0x80, 0x0 | WS_TABSTOP, ControlKeyword::kText},
    {"DEFPUSHBUTTON", 0x80, 0x1 | WS_TABSTOP, ControlKeyword::kText},
    {"CHECKBOX", 0x80, 0x2 | WS_TABSTOP, ControlKeyword::kText},
    {"AUTOCHECKBOX", 0x80, 0x3 | WS_TABSTOP, ControlKeyword::kText},
    {"RADIOBUTTON", 0x80, 0x4 | WS_TABSTOP, ControlKeyword::kText},
    {"STATE3", 0x80, 0x5 | WS_TABSTOP, ControlKeyword::kText},
    {"AUTO3STATE", 0x80, 0x6 | WS_TABSTOP, ControlKeyword::kText},
    {"GROUPBOX", 0x80, 0x7, ControlKeyword::kText},
    {"AUTORADIOBUTTON", 0x80, 0x9 | WS_TABSTOP, ControlKeyword::kText},
    {"PUSHBOX", 0x80, 0xA | WS_TABSTOP, ControlKeyword::kText},
    {"EDITTEXT", 0x81, 0x0 | WS_BORDER | WS_TABSTOP, ControlKeyword::kNoText},  // ES_LEFT
    {"LISTBOX", 0x83, 0x1 | WS_BORDER, ControlKeyword::kNoText},                // LBS_NOTIFY
    {"SCROLLBAR", 0x84, 0x0, ControlKeyword::kNoText},                          // SBS_HORZ
    {"COMBOBOX", 0x85, 0x1 | WS_TABSTOP, ControlKeyword::kNoText},              // CBS_SIMPLE
    {"ICON", 0x82, 0x3, ControlKeyword::kIcon},                                 // SS_ICON
};

// Window classes that are stored as an ordinal instead of a text. The ordinals are the ones
// kControls uses, so CONTROL with class BUTTON and PUSHBUTTON name the same class.
struct ClassName {
  const char* name;
  uint16_t ord;
};
const ClassName kClasses[] = {{"BUTTON", 0x80},  {"EDIT", 0x81},      {"STATIC", 0x82},
                              {"LISTBOX", 0x83}, {"SCROLLBAR", 0x84}, {"COMBOBOX", 0x85}};

// Words that scripts may put after a resource type. They are accepted and have no effect on the
// output.
const char* const kMemoryOptions[] = {"PRELOAD", "LOADONCALL", "FIXED",  "MOVEABLE",
                                      "DISCARDABLE", "PURE", "IMPURE", "SHARED", "NONSHARED"};

// A recursive-descent parser with one cursor, i_, over the token list. Each statement reads its
// whole source form, builds the bytes and hands the resource to Add(). Strings are the exception:
// they are gathered in strings_ and become resources at the end. Errors are thrown, so no method
// has to undo a half-read statement.
class Parser {
 public:
  // The tokens, preprocessor and sources are held by reference and must outlive the parser.
  Parser(const std::vector<Token>& t, Preprocessor& pp, Sources& sources) : t_(t), pp_(pp), sources_(sources) {}

  std::vector<Resource> Run() {
    while (Peek().kind != Tok::End) Statement();
    // Strings wait until every statement is read, because several STRINGTABLEs may each fill part
    // of the same block of sixteen.
    FlushStrings();
    // The result is moved out, so Run() serves for one call per parser.
    return std::move(out_);
  }

 private:
  // ---------------------------------------------------------------- tokens
  const Token& Peek(size_t k = 0) const { return t_[std::min(i_ + k, t_.size() - 1)]; }
  // Returns the current token and steps on, but stays on the last one. The list must therefore be
  // non-empty and finish with an End token, which is what stops Run(). The reference stays valid
  // after further steps, since the list is not changed while parsing.
  const Token& Next() {
    const Token& t = Peek();
    if (i_ < t_.size() - 1) ++i_;
    return t;
  }
  static std::string Describe(const Token& t) {
    switch (t.kind) {
      case Tok::End: return "end of file";
      case Tok::String: return "\"" + Utf16ToUtf8(t.str) + "\"";
      default: return "'" + t.text + "'";
    }
  }
  // Reports at the current token. Where the fault lies in something already read, callers save its
  // Location first and throw Error themselves.
  [[noreturn]] void Fail(const std::string& message) const { throw Error(Peek().at, message); }
  [[noreturn]] void Expected(const std::string& what) const {
    Fail("expected " + what + ", found " + Describe(Peek()));
  }
  // Only identifiers count as keywords, so a quoted "BEGIN" is plain text.
  static bool IsKw(const Token& t, const char* kw) { return t.kind == Tok::Ident && SameNoCase(t.text, kw); }
  // The Accept methods step forward only on a match; on false the cursor has not moved and the
  // caller can try something else.
  bool AcceptKw(const char* kw) {
    if (!IsKw(Peek(), kw)) return false;
    Next();
    return true;
  }
  bool IsP(const char* p, size_t k = 0) const { return Peek(k).kind == Tok::Punct && Peek(k).text == p; }
  bool AcceptP(const char* p) {
    if (!IsP(p)) return false;
    Next();
    return true;
  }
  void ExpectComma() {
    if (!AcceptP(",")) Expected("','");
  }
  // The two spellings are equal at each end separately, so a block opened with BEGIN may be closed
  // with a brace.
  bool AtBegin() const { return IsKw(Peek(), "BEGIN") || IsP("{"); }
  bool AtEnd() const { return IsKw(Peek(), "END") || IsP("}"); }
  void ExpectBegin(const char* what) {
    if (!AtBegin()) Expected(std::string("BEGIN of ") + what);
    Next();
  }
  // True (and consumed) at END; an error at the end of the file.
  bool AcceptEnd(const char* what) {
    // Tested first, so that an unclosed block is reported as a missing END and not as bad content
    // of the block.
    if (Peek().kind == Tok::End) Fail(std::string("missing END of ") + what);
    if (!AtEnd()) return false;
    Next();
    return true;
  }

  // ---------------------------------------------------------------- values
  Value Expr() { return Or(); }
  // Loosest level of the expression grammar. Each level calls the next tighter one for its
  // operands, down to Unary(), and loops so that equal operators group from the left: 1 | 2 + 3 is
  // 1 | 5, which is 5, and 10 - 4 - 3 is 3.
  Value Or() {
    Value v = Xor();
    while (AcceptP("|")) v = Combine(v, Xor(), '|');
    return v;
  }
  Value Xor() {
    Value v = And();
    while (AcceptP("^")) v = Combine(v, And(), '^');
    return v;
  }
  Value And() {
    Value v = Shift();
    while (AcceptP("&")) v = Combine(v, Shift(), '&');
    return v;
  }
  // Both shift operators are passed to Combine as a single character, '<' or '>'.
  Value Shift() {
    Value v = Add();
    for (;;) {
      if (AcceptP("<<"))
        v = Combine(v, Add(), '<');
      else if (AcceptP(">>"))
        v = Combine(v, Add(), '>');
      else
        return v;
    }
  }
  Value Add() {
    Value v = Mul();
    for (;;) {
      if (AcceptP("+"))
        v = Combine(v, Mul(), '+');
      else if (AcceptP("-"))
        v = Combine(v, Mul(), '-');
      else
        return v;
    }
  }
  Value Mul() {
    Value v = Unary();
    for (;;) {
      if (AcceptP("*")) {
        v = Combine(v, Unary(), '*');
      } else if (IsP("/") || IsP("%")) {
        char op = Next().text[0];
        // The position of the divisor, read after the operator is consumed, so the error points at
        // the value that is zero.
        Location at = Peek().at;
        Value r = Unary();
        // Combine divides without a test of its own, so a zero divisor has to be stopped here.
        if (r.v == 0) throw Error(at, "division by zero");
        v = Combine(v, r, op);
      } else {
        return v;
      }
    }
  }
  // Arithmetic is unsigned and wraps at 32 bits: 1 - 2 gives 0xFFFFFFFF. The result is long as
  // soon as one operand is, so 1 + 1L takes four bytes in a data block.
  static Value Combine(Value a, Value b, char op) {
    Value r;
    r.isLong = a.isLong || b.isLong;
    switch (op) {
      case '|': r.v = a.v | b.v; break;
      case '^': r.v = a.v ^ b.v; break;
      case '&': r.v = a.v & b.v; break;
      // A shift by 32 or more is undefined in C++ for a 32-bit value; here it gives 0.
      case '<': r.v = b.v >= 32 ? 0 : a.v << b.v; break;
      case '>': r.v = b.v >= 32 ? 0 : a.v >> b.v; break;
      case '+': r.v = a.v + b.v; break;
      case '-': r.v = a.v - b.v; break;
      case '*': r.v = a.v * b.v; break;
      // Division is signed: -7 / 2 gives -3. The divisor is widened to 64 bits because -2147483648
      // / -1 does not fit in 32; it yields 2147483648, stored as 0x80000000.
      case '/': r.v = static_cast<uint32_t>(static_cast<int32_t>(a.v) / static_cast<int64_t>(static_cast<int32_t>(b.v))); break;
      // The remainder takes the sign of the left operand, as in C++: -7 % 2 gives -1, stored as
      // 0xFFFFFFFF.
      case '%': r.v = static_cast<uint32_t>(static_cast<int32_t>(a.v) % static_cast<int64_t>(static_cast<int32_t>(b.v))); break;
    }
    return r;
  }
  Value Unary() {
    // Signs and ~ apply to a single operand and bind tighter than the binary operators, so -2 + 5
    // is 3. They may be repeated, and they keep the L mark of their operand.
    if (AcceptP("-")) {
      Value v = Unary();
      // Subtracting from an unsigned zero is defined for every value, including 0x80000000, which
      // maps to itself.
      v.v = 0u - v.v;
      return v;
    }
    if (AcceptP("+")) return Unary();
    if (AcceptP("~")) {
      Value v = Unary();
      v.v = ~v.v;
      return v;
    }
    if (AcceptP("(")) {
      Value v = Expr();
      if (!AcceptP(")")) Expected("')'");
      return v;
    }
    const Token& t = Peek();
    if (t.kind == Tok::Number) {
      Next();
      return {t.value, t.isLong};
    }
    // A name without a numeric value is an error, not 0, so a misspelt id does not slip into the
    // output.
    if (t.kind == Tok::Ident) Fail("undefined symbol '" + t.text + "'");
    Expected("a number");
  }
  // Tells whether an expression may start here, without consuming anything. Identifiers count, so
  // that an undefined symbol gets its own message from Unary(); NOT, BEGIN and END do not, since
  // they have a meaning around expressions.
  bool AtExpr() const {
    const Token& t = Peek();
    return t.kind == Tok::Number || IsP("(") || IsP("-") || IsP("~") || IsP("+") ||
           (t.kind == Tok::Ident && !IsKw(t, "NOT") && !IsKw(t, "BEGIN") && !IsKw(t, "END"));
  }
  uint32_t Number() { return Expr().v; }
  int16_t Coord() {
    Location at = Peek().at;
    // Read as signed before the range test: -5 arrives as 0xFFFFFFFB and becomes -5 again, while
    // 40000 is refused.
    int32_t v = static_cast<int32_t>(Number());
    if (v < -32768 || v > 32767) throw Error(at, "value out of range for a dialog coordinate");
    return static_cast<int16_t>(v);
  }
  uint16_t Word(const char* what) {
    Location at = Peek().at;
    uint32_t v = Number();
    // Values from 0xFFFF0000 up are negative numbers down to -65536, and they pass with their low
    // 16 bits: IDC_STATIC, which is -1, becomes 0xFFFF. A value such as 70000 lies between the two
    // ranges and is refused.
    if (v > 0xFFFF && v < 0xFFFF0000u) throw Error(at, std::string(what) + " out of range (0 to 65535)");
    return static_cast<uint16_t>(v);
  }
  // Styles: items joined with '|'; "NOT x" takes bits away from what the
  // items before it (and the defaults) set.
  uint32_t Style(uint32_t value) {
    // Items are read with Xor(), one level below '|', so that '|' stays a separator here and each
    // item can have its own NOT. They apply from left to right: starting from 0x50000000, "NOT
    // WS_VISIBLE | WS_BORDER" gives 0x40000000 and then 0x40800000.
    for (;;) {
      if (AcceptKw("NOT"))
        value &= ~Xor().v;
      else
        value |= Xor().v;
      if (!AcceptP("|")) return value;
    }
  }
  // One string, or several written side by side.
  std::u16string Text(const char* what) {
    if (Peek().kind != Tok::String) Expected(std::string("a string for ") + what);
    std::u16string s;
    while (Peek().kind == Tok::String) s += Next().str;
    return s;
  }
  // A menu's item text ends at its first NUL in the compiled menu, and what
  // followed it would be read as the next items: such a text is refused.
  std::u16string MenuText(const char* what) {
    // Saved before Text() moves on, so the error points at the start of the text.
    const Location at = Peek().at;
    std::u16string s = Text(what);
    if (s.find(u'\0') != std::u16string::npos) throw Error(at, std::string(what) + " text holds a NUL character");
    return s;
  }
  // Takes exactly one string, unlike Text(), which joins neighbours.
  std::string FileName() {
    if (Peek().kind != Tok::String) Expected("a quoted file name");
    return Utf16ToUtf8(Next().str);
  }

  // ---------------------------------------------------------------- statements
  void Statement() {
    // Applies to the resources that follow, up to the next LANGUAGE at this level; those already
    // added keep theirs.
    if (AcceptKw("LANGUAGE")) {
      lang_ = Language();
      return;
    }
    // These statements have no name in front, so they are tested before Name(). A resource called
    // by one of these words must have its name in quotes.
    if (IsKw(Peek(), "STRINGTABLE")) {
      Next();
      StringTable();
      return;
    }
    if (AcceptKw("CHARACTERISTICS") || AcceptKw("VERSION")) {
      // The value must be a proper expression, but nothing is stored from it.
      Number();
      return;
    }
    Resource r;
    r.at = Peek().at;
    // Copied before the statement is read, so that a LANGUAGE option inside the resource can
    // replace it for this resource alone.
    r.language = lang_;
    Name(r);
    // This reference still names the type's token after Next(), which the later uses of its
    // position rely on.
    const Token& type = Peek();
    if (type.kind == Tok::End) Fail("resource without a type");
    if (type.kind == Tok::Ident) {
      std::string kw = Upper(type.text);
      Next();
      if (kw == "DIALOG" || kw == "DIALOGEX")
        Dialog(r, kw == "DIALOGEX");
      else if (kw == "MENU" || kw == "MENUEX")
        Menu(r, kw == "MENUEX");
      else if (kw == "ACCELERATORS")
        Accelerators(r);
      else if (kw == "TOOLBAR")
        Toolbar(r);
      else if (kw == "VERSIONINFO")
        VersionInfo(r);
      else if (kw == "BITMAP" || kw == "ICON" || kw == "CURSOR")
        Picture(r, kw);
      else if (kw == "RCDATA")
        Data(r, kRtRcdata, "");
      else if (kw == "HTML")
        Data(r, kRtHtml, "");
      else if (kw == "MESSAGETABLE")
        Data(r, kRtMessageTable, "");
      else if (kw == "DLGINIT")
        Data(r, kRtDlgInit, "");
      else
        Data(r, 0, kw);  // REGISTRY, TYPELIB and every other named type
    } else if (type.kind == Tok::String) {
      // A quoted type is a type name even when it spells a keyword: "RCDATA" in quotes is stored
      // under that name and not as type 10.
      std::string name = Upper(Utf16ToUtf8(Next().str));
      Data(r, 0, name);
    } else {
      // A type given by number is read as raw data, even if that number also has a keyword: type 5
      // here does not parse a dialog.
      uint16_t id = Word("resource type");
      // Zero is reserved: a typeId of 0 means that the resource goes by its typeName.
      if (id == 0) throw Error(type.at, "resource type 0 is not allowed");
      Data(r, id, "");
    }
  }

  // Names are stored in upper case, so two spellings that differ only in ASCII case are the same
  // resource. The nameId then stays unset.
  void Name(Resource& r) {
    const Token& t = Peek();
    if (t.kind == Tok::String) {
      r.name = Upper(Utf16ToUtf8(t.str));
      Next();
    } else if (t.kind == Tok::Ident) {  // a symbol no header defines: a named resource
      r.name = Upper(t.text);
      Next();
    } else {
      if (!AtExpr()) Expected("a resource name or id");
      r.nameId = Word("resource id");
      // As with types, 0 is kept free to mean that the resource has a name and no number.
      if (r.nameId == 0) throw Error(t.at, "resource id 0 is not allowed");
    }
  }

  // Packs the primary language into the low 10 bits and the sublanguage above them: 9, 1 gives (1
  // << 10) | 9, which is 0x0409.
  uint16_t Language() {
    uint32_t primary = Number();
    ExpectComma();
    uint32_t sub = Number();
    return static_cast<uint16_t>((sub << 10) | (primary & 0x3FF));
  }

  // Takes the words in any order and number, and stops after a full pass over the table that
  // matched none.
  void MemoryOptions() {
    for (bool more = true; more;) {
      more = false;
      for (const char* kw : kMemoryOptions)
        if (AcceptKw(kw)) more = true;
    }
  }

  // LANGUAGE, CHARACTERISTICS and VERSION before a resource's BEGIN.
  bool CommonOption(Resource& r) {
    // Changes the resource only and leaves lang_ alone, so the next statement is back to the
    // language of the top level. A false result means nothing was consumed, and the caller can
    // report the token.
    if (AcceptKw("LANGUAGE")) {
      r.language = Language();
      return true;
    }
    if (AcceptKw("CHARACTERISTICS") || AcceptKw("VERSION")) {
      Number();
      return true;
    }
    return false;
  }

  // The single way into the result. A resource is identified by type, name and language together,
  // so the same id may appear once per language. Either typeId is set and typeName is empty, or
  // typeId is 0 and typeName holds the type.
  void Add(Resource r, uint16_t type, const std::string& typeName) {
    r.typeId = type;
    r.typeName = typeName;
    for (const Resource& o : out_) {
      // The search runs through all resources added so far, because the result keeps the order in
      // which they were added and has no index.
      if (o.typeId == r.typeId && o.typeName == r.typeName && o.nameId == r.nameId && o.name == r.name &&
          o.language == r.language)
        throw Error(r.at, "duplicate resource (first defined at " + sources_.Describe(o.at) + ")");
    }
    out_.push_back(std::move(r));
  }

  // Returns the whole file as bytes. Binary mode keeps line-end bytes as they are. The position
  // passed in is that of the file name in the script, and both failures are reported there.
  std::vector<uint8_t> ReadFile(const std::string& name, Location at) {
    std::string path = pp_.Locate(name, at);
    if (path.empty()) throw Error(at, "cannot find file '" + name + "'");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Error(at, "cannot read '" + path + "'");
    // Recorded only after the file has opened, so a failed attempt does not enter the list.
    sources_.Add(path);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // ---------------------------------------------------------------- dialogs
  void Dialog(Resource& r, bool ex) {
    // The whole dialog is parsed before a byte is written: the style and the number of controls
    // come early in the binary form, but the options and controls that settle them come later in
    // the script.
    MemoryOptions();
    int16_t x = Coord();
    ExpectComma();
    int16_t y = Coord();
    ExpectComma();
    int16_t cx = Coord();
    ExpectComma();
    int16_t cy = Coord();
    uint32_t helpId = 0;
    // A plain DIALOG has no help id, so a comma here is left unread and ends up as an error in the
    // option loop.
    if (ex && AcceptP(",")) helpId = Number();

    // Used when the script gives no STYLE; a STYLE starts from 0 and replaces this default instead
    // of adding to it.
    uint32_t style = WS_POPUP | WS_BORDER | WS_SYSMENU, exStyle = 0;
    bool styleSet = false, hasCaption = false, hasFont = false, hasMenu = false, hasClass = false;
    std::u16string caption, face;
    uint16_t pointSize = 0, weight = 0;
    // The weight, italic and charset may also be written in a plain DIALOG, but only DIALOGEX
    // stores them. The charset stays 1 when FONT does not name one.
    uint8_t italic = 0, charset = 1;
    Ref menu, cls;
    // Options come in any order up to BEGIN. A second STYLE, EXSTYLE or CAPTION replaces the
    // first.
    while (!AtBegin()) {
      if (AcceptKw("STYLE")) {
        style = Style(0);
        styleSet = true;
      } else if (AcceptKw("EXSTYLE")) {
        exStyle = Style(0);
      } else if (AcceptKw("CAPTION")) {
        caption = Text("CAPTION");
        hasCaption = true;
      } else if (AcceptKw("FONT")) {
        pointSize = Word("font size");
        ExpectComma();
        face = Text("FONT");
        if (AcceptP(",")) {
          weight = Word("font weight");
          if (AcceptP(",")) {
            italic = static_cast<uint8_t>(Number() != 0);
            if (AcceptP(",")) charset = static_cast<uint8_t>(Number());
          }
        }
        hasFont = true;
      } else if (AcceptKw("MENU")) {
        menu = NameRef("MENU");
        hasMenu = true;
      } else if (AcceptKw("CLASS")) {
        if (Peek().kind == Tok::String) {
          cls.isOrd = false;
          cls.text = Text("CLASS");
        } else {
          cls.ord = Word("class");
        }
        hasClass = true;
      } else if (!CommonOption(r)) {
        if (Peek().kind == Tok::End) Fail("missing BEGIN of DIALOG");
        Fail("unexpected " + Describe(Peek()) + " in DIALOG");
      }
    }
    // A caption brings its title bar only with the default style, which becomes 0x80C80000. A
    // script that writes its own STYLE decides this itself.
    if (!styleSet && hasCaption) style |= WS_CAPTION;
    if (hasFont) style |= DS_SETFONT;
    Next();  // BEGIN

    std::vector<Control> controls;
    while (!AcceptEnd("DIALOG")) controls.push_back(ControlStatement(ex));
    // The count is stored in 16 bits.
    if (controls.size() > 0xFFFF) Fail("too many controls");

    Bytes b;
    // The 0xFFFF in the second word tells the extended form from the plain one, which starts with
    // the style. The order differs as well: the extended form puts exStyle before style, both here
    // and in each control.
    if (ex) {
      b.U16(1);
      b.U16(0xFFFF);
      b.U32(helpId);
      b.U32(exStyle);
      b.U32(style);
    } else {
      b.U32(style);
      b.U32(exStyle);
    }
    b.U16(static_cast<uint32_t>(controls.size()));
    // The casts keep negative coordinates in two's complement: -1 is stored as 0xFFFF.
    b.U16(static_cast<uint16_t>(x));
    b.U16(static_cast<uint16_t>(y));
    b.U16(static_cast<uint16_t>(cx));
    b.U16(static_cast<uint16_t>(cy));
    PutOptionalRef(b, hasMenu ? &menu : nullptr);
    PutOptionalRef(b, hasClass ? &cls : nullptr);
    b.Str(caption);
    // The test is on the style bit and not on hasFont, because a reader goes by the bit, and STYLE
    // can set it without a FONT statement. The size is then 0 and the face empty.
    if (style & DS_SETFONT) {
      b.U16(pointSize);
      if (ex) {
        b.U16(weight);
        b.U8(italic);
        b.U8(charset);
      }
      b.Str(face);
    }
    for (const Control& c : controls) {
      // Each control starts on a four-byte boundary counted from the start of the resource. The
      // texts before it have varying lengths, so without the padding a reader would look in the
      // wrong place.
      b.Align4();
      if (ex) {
        b.U32(c.helpId);
        b.U32(c.exStyle);
        b.U32(c.style);
      } else {
        b.U32(c.style);
        b.U32(c.exStyle);
      }
      b.U16(static_cast<uint16_t>(c.x));
      b.U16(static_cast<uint16_t>(c.y));
      b.U16(static_cast<uint16_t>(c.cx));
      b.U16(static_cast<uint16_t>(c.cy));
      if (ex)
        b.U32(c.id);
      else
        b.U16(c.id & 0xFFFF);
      PutRef(b, c.cls);
      PutRef(b, c.text);
      b.U16(0);  // no creation data
    }
    r.data = std::move(b.data);
    // The resource is moved away here, so r is not usable afterwards.
    Add(std::move(r), kRtDialog, "");
  }

  // A menu named by a dialog: an id, or a name as resources are named.
  Ref NameRef(const char* what) {
    Ref ref;
    const Token& t = Peek();
    if (t.kind == Tok::String || t.kind == Tok::Ident) {
      ref.isOrd = false;
      // Upper case, as Name() stores resource names, so that the dialog's reference matches the
      // menu however the script spells it.
      ref.text = Utf8ToUtf16(Upper(t.kind == Tok::String ? Utf16ToUtf8(t.str) : t.text));
      Next();
    } else {
      ref.ord = Word(what);
    }
    return ref;
  }

  // Reads one of two layouts. CONTROL has text, id, class, style and rectangle; the keywords have
  // an optional text, id and rectangle, with the style after them. Both may go on with an extended
  // style and, in DIALOGEX, a help id.
  Control ControlStatement(bool ex) {
    const Token& kw = Peek();
    if (kw.kind != Tok::Ident) Expected("a control");
    Control c;
    if (AcceptKw("CONTROL")) {
      c.text = ControlText(false);
      ExpectComma();
      c.id = Number();
      ExpectComma();
      c.cls = ClassRef();
      ExpectComma();
      // The script's list starts from these two bits, so a control is a visible child unless it
      // says NOT WS_VISIBLE.
      c.style = Style(WS_CHILD | WS_VISIBLE);
      ExpectComma();
      Rect(c);
      if (AcceptP(",")) {
        c.exStyle = Style(0);
        // In a plain DIALOG the comma is not consumed; the control loop then finds it where a
        // control should start and reports it.
        if (ex && AcceptP(",")) c.helpId = Number();
      }
      return c;
    }
    const ControlKeyword* k = nullptr;
    for (const ControlKeyword& ck : kControls)
      if (SameNoCase(kw.text, ck.name)) k = &ck;
    // Raised before the keyword is consumed, so the message gives its position.
    if (!k) Fail("unknown control " + Describe(kw));
    Next();
    c.cls.ord = k->cls;
    if (k->form != ControlKeyword::kNoText) {
      c.text = ControlText(k->form == ControlKeyword::kIcon);
      ExpectComma();
    } else {
      // A control without a text gets an empty one, written as a single zero word. Left as an
      // ordinal, it would be written as FFFF 0000.
      c.text.isOrd = false;
    }
    c.id = Number();
    ExpectComma();
    c.x = Coord();
    ExpectComma();
    c.y = Coord();
    // For LTEXT this gives 0x50020000: a visible child with WS_GROUP.
    c.style = WS_CHILD | WS_VISIBLE | k->style;
    if (k->form == ControlKeyword::kIcon) {
      // An ICON may stop after its position, and its size then stays 0 by 0. To give a style, the
      // script must write the size first.
      if (!AcceptP(",")) return c;
      c.cx = Coord();
      ExpectComma();
      c.cy = Coord();
    } else {
      ExpectComma();
      c.cx = Coord();
      ExpectComma();
      c.cy = Coord();
    }
    if (AcceptP(",")) {
      // A combo box's type comes from the script when it names one:
      // "COMBOBOX ..., CBS_DROPDOWN" is a drop-down, not CBS_SIMPLE | CBS_DROPDOWN
      // (which would read as a drop-down list with no edit field).
      const bool combo = k->cls == 0x85;
      // For a combo box the two low bits are cleared before the script's styles are added: with
      // CBS_DROPDOWN, which is 2, the default 1 goes to 0 and then to 2. Other controls keep their
      // default bits.
      c.style = Style(combo ? c.style & ~0x3u : c.style);
      // If the script's styles name no combo type, as with WS_VSCROLL alone, the default type
      // comes back.
      if (combo && (c.style & 0x3) == 0) c.style |= 0x1;
      if (AcceptP(",")) {
        c.exStyle = Style(0);
        if (ex && AcceptP(",")) c.helpId = Number();
      }
    }
    return c;
  }

  void Rect(Control& c) {
    c.x = Coord();
    ExpectComma();
    c.y = Coord();
    ExpectComma();
    c.cx = Coord();
    ExpectComma();
    c.cy = Coord();
  }

  // A control's text: a string, or an ordinal (the picture of an ICON or of
  // a picture control). An ICON may name its picture by a name.
  Ref ControlText(bool icon) {
    Ref ref;
    const Token& t = Peek();
    if (t.kind == Tok::String) {
      ref.isOrd = false;
      ref.text = Text("the control text");
    } else if (icon && t.kind == Tok::Ident) {
      ref.isOrd = false;
      // Upper case again, to match the stored name of the icon resource.
      ref.text = Utf8ToUtf16(Upper(t.text));
      Next();
    } else {
      if (!AtExpr()) Expected("the control text");
      ref.ord = Word("control text id");
    }
    return ref;
  }

  // The six built-in names become ordinals whether they are quoted or not, and in any case.
  // Another quoted name is kept as the script spells it.
  Ref ClassRef() {
    Ref ref;
    const Token& t = Peek();
    std::string name;
    if (t.kind == Tok::String)
      name = Utf16ToUtf8(t.str);
    else if (t.kind == Tok::Ident)
      name = t.text;
    else
      Expected("a window class");
    Next();
    for (const ClassName& k : kClasses) {
      if (SameNoCase(name, k.name)) {
        ref.ord = k.ord;
        return ref;
      }
    }
    // An unquoted name outside the table is refused, so a misspelt built-in class does not turn
    // into a class of that name.
    if (t.kind == Tok::Ident) throw Error(t.at, "unknown window class '" + name + "' (quote other class names)");
    ref.isOrd = false;
    ref.text = Utf8ToUtf16(name);
    return ref;
  }

  // ---------------------------------------------------------------- menus
  void Menu(Resource& r, bool ex) {
    // The items are read into a tree first, since the writers must know which item is the last of
    // its level.
    MemoryOptions();
    while (!AtBegin()) {
      if (!CommonOption(r)) Expected("BEGIN of MENU");
    }
    Location at = Peek().at;
    Next();
    std::vector<MenuItem> items = MenuItems(ex, "MENU");
    // An empty list would leave no item to carry the end mark.
    if (items.empty()) throw Error(at, "empty menu");
    Bytes b;
    if (ex) {
      // Header of the extended form. The 4 is the distance from the end of its own word to the
      // first item, which skips the four-byte field written next.
      b.U16(1);
      b.U16(4);
      b.U32(0);
      WriteMenuEx(b, items);
    } else {
      b.U16(0);
      b.U16(0);
      WriteMenu(b, items);
    }
    r.data = std::move(b.data);
    Add(std::move(r), kRtMenu, "");
  }

  // Reads items up to and including the END of this level, and calls itself for each POPUP, so the
  // nesting of the script becomes the nesting of the vectors.
  std::vector<MenuItem> MenuItems(bool ex, const char* what) {
    std::vector<MenuItem> items;
    while (!AcceptEnd(what)) {
      MenuItem m;
      m.at = Peek().at;
      if (AcceptKw("MENUITEM")) {
        if (AcceptKw("SEPARATOR")) {
          m.separator = true;
          // For the MENUEX writer, which stores the type as it stands; the MENU writer goes by the
          // separator flag.
          m.type = MF_SEPARATOR;
        } else {
          m.text = MenuText("MENUITEM");
          if (ex) {
            ExOptions(m, false);
          } else {
            ExpectComma();
            m.id = Word("menu item id");
            m.options = Options();
          }
        }
      } else if (AcceptKw("POPUP")) {
        m.popup = true;
        m.text = MenuText("POPUP");
        if (ex)
          ExOptions(m, true);
        else
          m.options = Options();
        ExpectBegin("POPUP");
        m.items = MenuItems(ex, "POPUP");
        if (m.items.empty()) throw Error(m.at, "empty POPUP");
      } else {
        Expected("MENUITEM, POPUP or END");
      }
      items.push_back(std::move(m));
    }
    return items;
  }

  // The commas between options may be left out, but a comma must be followed by an option. ",
  // GRAYED, CHECKED" gives 0x1 | 0x8, which is 9.
  uint32_t Options() {
    uint32_t v = 0;
    for (;;) {
      size_t save = i_;
      bool comma = AcceptP(",");
      if (AcceptKw("CHECKED"))
        v |= MF_CHECKED;
      else if (AcceptKw("GRAYED"))
        v |= MF_GRAYED;
      else if (AcceptKw("INACTIVE"))
        v |= MF_DISABLED;
      else if (AcceptKw("HELP"))
        v |= MF_HELP;
      else if (AcceptKw("MENUBARBREAK"))
        v |= MF_MENUBARBREAK;
      else if (AcceptKw("MENUBREAK"))
        v |= MF_MENUBREAK;
      else if (comma)
        Expected("a menu option (CHECKED, GRAYED, HELP, INACTIVE, MENUBARBREAK, MENUBREAK)");
      else {
        i_ = save;
        return v;
      }
    }
  }

  // MENUEX: [, id [, type [, state [, helpID]]]]; any of them may be left empty.
  void ExOptions(MenuItem& m, bool popup) {
    uint32_t* fields[] = {&m.id, &m.type, &m.state, &m.helpId};
    // A help id is read for popups only, as WriteMenuEx stores it only for them.
    int count = popup ? 4 : 3;
    // An empty field keeps its 0: after the text, ", 100, , 8" sets the id to 100, leaves the type
    // at 0 and sets the state to 8. A comma beyond the last field stays unread and is reported by
    // the caller.
    for (int k = 0; k < count && AcceptP(","); ++k)
      if (!IsP(",") && AtExpr()) *fields[k] = Number();
  }

  // Writes the tree depth first: the items of a popup follow its text directly, before the next
  // item of the popup's own level.
  void WriteMenu(Bytes& b, const std::vector<MenuItem>& items) {
    for (size_t k = 0; k < items.size(); ++k) {
      const MenuItem& m = items[k];
      // The end mark is worked out here from the position in the list: a grayed last item gets 0x1
      // | 0x80, which is 0x81.
      uint32_t flags = m.options | (m.popup ? MF_POPUP : 0) | (m.separator ? MF_SEPARATOR : 0) |
                       (k + 1 == items.size() ? MF_END : 0);
      b.U16(flags);
      // A popup has no id word. Its MF_POPUP flag tells a reader that the text comes next.
      if (!m.popup) b.U16(m.id);
      b.Str(m.text);
      if (m.popup) WriteMenu(b, m.items);
    }
  }

  void WriteMenuEx(Bytes& b, const std::vector<MenuItem>& items) {
    for (size_t k = 0; k < items.size(); ++k) {
      const MenuItem& m = items[k];
      // The fixed part of an item takes 14 bytes and its text varies, so both the item and what
      // follows the text are padded. With the text "A" an item is 18 bytes and is filled up to 20.
      b.Align4();
      b.U32(m.type);
      b.U32(m.state);
      b.U32(m.id);
      // In this form the popup mark is 0x01 and not MF_POPUP; the mark of the last item is 0x80 in
      // both.
      b.U16((m.popup ? 0x01 : 0) | (k + 1 == items.size() ? 0x80 : 0));
      b.Str(m.text);
      b.Align4();
      if (m.popup) {
        b.U32(m.helpId);
        WriteMenuEx(b, m.items);
      }
    }
  }

  // ---------------------------------------------------------------- accelerators
  void Accelerators(Resource& r) {
    MemoryOptions();
    while (!AtBegin()) {
      if (!CommonOption(r)) Expected("BEGIN of ACCELERATORS");
    }
    Next();
    Bytes b;
    while (!AcceptEnd("ACCELERATORS")) {
      Location at = Peek().at;
      uint32_t key = 0;
      bool isString = Peek().kind == Tok::String, control = false;
      if (isString) {
        std::u16string s = Next().str;
        // "^X" stands for a control character. The letter is folded to upper case and counted from
        // '@': "^c" becomes 'C', and 0x43 - 0x40 is 3. The accepted range '@' to '_' gives the
        // codes 0 to 31.
        if (s.size() == 2 && s[0] == u'^') {
          char16_t c = s[1];
          if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
          if (c < u'@' || c > u'_') throw Error(at, "'^' must be followed by a letter");
          key = c - u'@';
          control = true;
        } else if (s.size() == 1) {
          key = s[0];
        } else {
          throw Error(at, "an accelerator key is one character or \"^X\"");
        }
      } else {
        if (!AtExpr()) Expected("an accelerator key");
        key = Word("accelerator key");
      }
      ExpectComma();
      uint16_t cmd = Word("command id");
      uint32_t flags = 0;
      // Kept only for the conflict test below. An ASCII key is stored as one without FVIRTKEY,
      // which is also what a key without either word gets.
      bool ascii = false;
      while (AcceptP(",")) {
        if (AcceptKw("VIRTKEY"))
          flags |= FVIRTKEY;
        else if (AcceptKw("ASCII"))
          ascii = true;
        else if (AcceptKw("NOINVERT"))
          flags |= FNOINVERT;
        else if (AcceptKw("SHIFT"))
          flags |= FSHIFT;
        else if (AcceptKw("CONTROL"))
          flags |= FCONTROL;
        else if (AcceptKw("ALT"))
          flags |= FALT;
        else
          Expected("an accelerator option (VIRTKEY, ASCII, NOINVERT, SHIFT, CONTROL, ALT)");
      }
      if (ascii && (flags & FVIRTKEY)) throw Error(at, "an accelerator cannot be both ASCII and VIRTKEY");
      if (control && (flags & FVIRTKEY)) throw Error(at, "\"^X\" keys are characters: VIRTKEY is not allowed");
      // A character key already includes the effect of SHIFT and CONTROL, so these need a virtual
      // key. ALT is allowed with both kinds.
      if (!(flags & FVIRTKEY) && (flags & (FSHIFT | FCONTROL)))
        throw Error(at, "SHIFT and CONTROL need VIRTKEY");
      // A virtual key written as a letter is the letter's key code.
      if ((flags & FVIRTKEY) && isString && key >= 'a' && key <= 'z') key -= 32;
      // Each entry takes six bytes, with a zero byte after the flags. No count and no end mark is
      // written, so the number of entries follows from the size of the data.
      b.U8(flags);
      b.U8(0);
      b.U16(key);
      b.U16(cmd);
    }
    r.data = std::move(b.data);
    Add(std::move(r), kRtAccelerator, "");
  }

  // ---------------------------------------------------------------- strings
  void StringTable() {
    MemoryOptions();
    // A local copy, so a LANGUAGE in front of BEGIN holds for this table only.
    uint16_t lang = lang_;
    for (;;) {
      if (AcceptKw("LANGUAGE"))
        lang = Language();
      else if (AcceptKw("CHARACTERISTICS") || AcceptKw("VERSION"))
        Number();
      else
        break;
    }
    ExpectBegin("STRINGTABLE");
    while (!AcceptEnd("STRINGTABLE")) {
      Location at = Peek().at;
      if (!AtExpr()) Expected("a string id");
      uint16_t id = Word("string id");
      // The comma between id and text is optional.
      AcceptP(",");
      std::u16string s = Text("the string");
      // Ids must be unique within a language across all tables, not just within one table. The
      // same id in another language is a separate string.
      auto key = std::make_pair(lang, id);
      auto found = strings_.find(key);
      if (found != strings_.end())
        throw Error(at, "duplicate string id " + std::to_string(id) + " (first defined at " +
                            sources_.Describe(found->second.first) + ")");
      // The length is stored in 16 bits.
      if (s.size() > 0xFFFF) throw Error(at, "string too long");
      strings_[key] = {at, s};
    }
  }

  // Turns the gathered strings into resources of sixteen strings each. The blocks hold pointers
  // into strings_, which must not change while they are in use.
  void FlushStrings() {
    std::map<std::pair<uint16_t, uint16_t>, std::vector<const std::pair<Location, std::u16string>*>> blocks;
    for (auto& [key, value] : strings_) {
      // Id 100 goes to block 100 / 16 + 1, which is 7, at place 100 % 16, which is 4. Blocks count
      // from 1, as 0 is not a resource id.
      auto& block = blocks[{key.first, static_cast<uint16_t>(key.second / 16 + 1)}];
      // Makes the sixteen empty places the first time a block is met, and changes nothing after
      // that.
      block.resize(16, nullptr);
      block[key.second % 16] = &value;
    }
    for (auto& [key, block] : blocks) {
      Resource r;
      r.nameId = key.second;
      r.language = key.first;
      Bytes b;
      for (auto* s : block) {
        if (!s) {
          // A missing id still takes a zero length, so the later strings keep their places. An
          // empty string is stored the same way.
          b.U16(0);
          continue;
        }
        // The block takes the position of its first string, which a duplicate-resource error then
        // reports.
        if (r.at.file < 0) r.at = s->first;
        // Strings are stored with a length and no terminator, so a string may hold NUL characters.
        b.U16(static_cast<uint32_t>(s->second.size()));
        for (char16_t c : s->second) b.U16(c);
      }
      r.data = std::move(b.data);
      Add(std::move(r), kRtString, "");
    }
  }

  // ---------------------------------------------------------------- toolbars
  void Toolbar(Resource& r) {
    MemoryOptions();
    uint16_t w = Word("button width");
    ExpectComma();
    uint16_t h = Word("button height");
    while (!AtBegin()) {
      if (!CommonOption(r)) Expected("BEGIN of TOOLBAR");
    }
    Next();
    std::vector<uint16_t> ids;
    while (!AcceptEnd("TOOLBAR")) {
      if (AcceptKw("SEPARATOR")) {
        // A separator is stored as command id 0.
        ids.push_back(0);
      } else if (AcceptKw("BUTTON")) {
        ids.push_back(Word("command id"));
      } else {
        Expected("BUTTON, SEPARATOR or END");
      }
    }
    Bytes b;
    // The layout is a leading 1, the button size, the number of entries and then one word per
    // entry. Separators count as entries.
    b.U16(1);
    b.U16(w);
    b.U16(h);
    b.U16(static_cast<uint32_t>(ids.size()));
    for (uint16_t id : ids) b.U16(id);
    r.data = std::move(b.data);
    Add(std::move(r), kRtToolbar, "");
  }

  // ---------------------------------------------------------------- pictures and data
  void Picture(Resource& r, const std::string& kw) {
    MemoryOptions();
    Location at = Peek().at;
    std::string name = FileName();
    // Outside the try block, since its errors already carry a position and name the file.
    std::vector<uint8_t> file = ReadFile(name, at);
    try {
      if (kw == "BITMAP")
        r.data = BitmapResource(file);
      else
        r.data = IconResource(file, kw == "CURSOR");
    } catch (const Error&) {
      // Error is itself a std::exception, so without this clause the one below would wrap it a
      // second time and replace its position.
      throw;
    } catch (const std::exception& e) {
      // The picture functions know nothing of the script, so their message gets the file name and
      // its position here.
      throw Error(at, name + ": " + e.what());
    }
    Add(std::move(r), kw == "BITMAP" ? kRtBitmap : kw == "ICON" ? kRtIcon : kRtCursor, "");
  }

  // Reads the contents as raw bytes, from a file or from a block. The type is a number with an
  // empty name, or 0 with a name, as Add() expects.
  void Data(Resource& r, uint16_t type, const std::string& typeName) {
    MemoryOptions();
    while (!AtBegin() && Peek().kind != Tok::String) {
      if (!CommonOption(r)) Expected("a quoted file name or BEGIN");
    }
    if (Peek().kind == Tok::String) {
      Location at = Peek().at;
      r.data = ReadFile(FileName(), at);
    } else {
      Next();
      Bytes b;
      while (!AcceptEnd("data")) {
        // Strings add their characters without a terminator: two bytes each for L"...", single
        // bytes otherwise. A script that needs a terminator writes "\0".
        if (Peek().kind == Tok::String) {
          const Token& s = Next();
          if (s.wide)
            for (char16_t c : s.str) b.U16(c);
          else
            b.Raw(std::vector<uint8_t>(s.narrow.begin(), s.narrow.end()));
        } else {
          if (!AtExpr()) Expected("a number, a string or END");
          Value v = Expr();
          // 1 is stored as 01 00 and 1L as 01 00 00 00.
          if (v.isLong)
            b.U32(v.v);
          else
            b.U16(v.v);
        }
        // Commas are optional, but they do separate numbers: "5, -3" is two values, while "5 -3"
        // is one expression with the value 2.
        AcceptP(",");
      }
      r.data = std::move(b.data);
    }
    Add(std::move(r), type, typeName);
  }

  // ---------------------------------------------------------------- versions
  void VersionInfo(Resource& r) {
    MemoryOptions();
    // The fixed part of the version block, 13 numbers of four bytes. Places 2 and 3 hold the file
    // version, 4 and 5 the product version, and 6 to 10 the options below; the last two stay 0.
    uint32_t fixed[13] = {0xFEEF04BD, 0x00010000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    while (!AtBegin()) {
      if (AcceptKw("FILEVERSION")) {
        FourPart(&fixed[2]);
      } else if (AcceptKw("PRODUCTVERSION")) {
        FourPart(&fixed[4]);
      } else if (AcceptKw("FILEFLAGSMASK")) {
        fixed[6] = Number();
      } else if (AcceptKw("FILEFLAGS")) {
        fixed[7] = Number();
      } else if (AcceptKw("FILEOS")) {
        fixed[8] = Number();
      } else if (AcceptKw("FILETYPE")) {
        fixed[9] = Number();
      } else if (AcceptKw("FILESUBTYPE")) {
        fixed[10] = Number();
      } else if (!CommonOption(r)) {
        if (Peek().kind == Tok::End) Fail("missing BEGIN of VERSIONINFO");
        Fail("unexpected " + Describe(Peek()) + " in VERSIONINFO");
      }
    }
    Next();
    VerNode root;
    root.key = u"VS_VERSION_INFO";
    root.text = false;
    // The numbers are split into bytes with the lowest first, as the Bytes class stores its own.
    for (uint32_t v : fixed)
      for (int k = 0; k < 4; ++k) root.value.push_back(static_cast<uint8_t>(v >> (8 * k)));
    // Counted in bytes because the value is not text: 13 * 4.
    root.valueLength = 52;
    root.children = VersionBlock("VERSIONINFO");
    Bytes b;
    WriteVerNode(b, root);
    if (b.size() > 0xFFFF) throw Error(r.at, "version block larger than 64 KB");
    r.data = std::move(b.data);
    Add(std::move(r), kRtVersion, "");
  }

  // Fills two numbers with two 16-bit parts each: 1,2,3,4 gives 0x00010002 and 0x00030004. Parts
  // the script leaves out are 0.
  void FourPart(uint32_t* ms) {
    uint32_t part[4] = {0, 0, 0, 0};
    part[0] = Word("version part");
    for (int k = 1; k < 4 && AcceptP(","); ++k) part[k] = Word("version part");
    ms[0] = (part[0] << 16) | part[1];
    ms[1] = (part[2] << 16) | part[3];
  }

  // Reads the nodes of one level up to its END and calls itself for each BLOCK. A BLOCK has no
  // value of its own, so its valueLength stays 0.
  std::vector<VerNode> VersionBlock(const char* what) {
    std::vector<VerNode> nodes;
    while (!AcceptEnd(what)) {
      VerNode n;
      if (AcceptKw("BLOCK")) {
        n.key = Text("BLOCK");
        ExpectBegin("BLOCK");
        n.children = VersionBlock("BLOCK");
      } else if (AcceptKw("VALUE")) {
        Location at = Peek().at;
        n.key = Text("VALUE");
        std::u16string text;
        Bytes bin;
        bool anyText = false, anyNumber = false;
        // Each comma brings one more piece. Texts are joined even across commas, so "a", "b" gives
        // "ab", and numbers are appended one after the other.
        while (AcceptP(",")) {
          if (Peek().kind == Tok::String) {
            text += Text("VALUE");
            anyText = true;
          } else {
            Value v = Expr();
            if (v.isLong)
              bin.U32(v.v);
            else
              bin.U16(v.v);
            anyNumber = true;
          }
        }
        if (anyText && anyNumber) throw Error(at, "a VALUE holds either text or numbers");
        if (anyNumber) {
          n.text = false;
          n.value = std::move(bin.data);
          // Numbers are counted in bytes: 0x409, 1200 is stored as 09 04 B0 04, with a length of
          // 4.
          n.valueLength = static_cast<uint16_t>(n.value.size());
        } else {
          // One terminator, whatever "\0" the script wrote at the end.
          while (!text.empty() && text.back() == 0) text.pop_back();
          Bytes t;
          t.Str(text);
          n.value = std::move(t.data);
          // Text is counted in characters including the terminator, so "1.0" has the length 4. A
          // VALUE with nothing after its name becomes an empty text of length 1.
          n.valueLength = static_cast<uint16_t>(text.size() + 1);
        }
      } else {
        Expected("BLOCK, VALUE or END");
      }
      nodes.push_back(std::move(n));
    }
    return nodes;
  }

  void WriteVerNode(Bytes& b, const VerNode& n) {
    // The length comes first but is known last, so its place is remembered and filled in after the
    // children. With the key "k" and the text "1.0", the node has 6 bytes of header and 4 of key,
    // is padded to 12, and ends at 20 with the value.
    size_t start = b.size();
    b.U16(0);  // the length, set at the end
    b.U16(n.valueLength);
    b.U16(n.text ? 1 : 0);
    b.Str(n.key);
    b.Align4();
    b.Raw(n.value);
    for (const VerNode& c : n.children) {
      // Padded before the child records its start, so these bytes count in the parent's length and
      // not in that of the child before.
      b.Align4();
      WriteVerNode(b, c);
    }
    // The length field has 16 bits. Nodes keep no source position, so this error has none to give.
    if (b.size() - start > 0xFFFF) throw Error(Location{}, "version block larger than 64 KB");
    b.Put16(start, static_cast<uint32_t>(b.size() - start));
  }

  const std::vector<Token>& t_;
  // Index of the current token; Next() keeps it within the list.
  size_t i_ = 0;
  Preprocessor& pp_;
  Sources& sources_;
  // The language of the top level, 0 until the script names one.
  uint16_t lang_ = 0;
  std::vector<Resource> out_;
  // Language and id to the position and text of each string. The map is sorted, so the string
  // blocks come out by language and then by number, whatever the order of the script.
  std::map<std::pair<uint16_t, uint16_t>, std::pair<Location, std::u16string>> strings_;
};

}  // namespace

// The parser lives for this call only, which is why it can hold references to its arguments. The
// first error leaves as an exception, so the caller gets either all the resources or none.
std::vector<Resource> Compile(const std::vector<Token>& tokens, Preprocessor& pp, Sources& sources) {
  return Parser(tokens, pp, sources).Run();
}

}  // namespace nv::rc
