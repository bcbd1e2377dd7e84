// The preprocessor of resource scripts.
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <win/assert.h>

#include "compiler.h"

namespace nv::rc {

namespace {

// Turns a script and the files it includes into one flat list of tokens, with macros expanded and
// skipped groups left out. Run starts ProcessFile, which cuts the text into logical lines and
// hands each to Directive or to Lex and Expand; the tokens collect in out_. Include calls
// ProcessFile again, so nested files share the macros, the stack of open conditionals (conds_) and
// the list of once-only files. #if and #elif go through Evaluate, which replaces defined and
// __has_include, expands the rest and lets CondEval compute the value. Errors are thrown with the
// file and line they belong to.
struct Line {
  int number;
  std::string text;
};

// Follows symbolic links. A directory is no file here, so a search goes on past a directory of the
// wanted name.
bool IsFile(const std::string& p) {
  struct stat st{};
  return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// "main.rc" gives ".", "/main.rc" gives "/", and "/a/main.rc" gives "/a", so a slash and a name
// can follow in each case.
std::string DirOf(const std::string& p) {
  size_t slash = p.find_last_of('/');
  return slash == std::string::npos ? "." : p.substr(0, slash == 0 ? 1 : slash);
}

std::string Canonical(const std::string& p) {
  char buf[PATH_MAX];
  return realpath(p.c_str(), buf) ? std::string(buf) : p;
}

// Decides by the extension, in any case, whether a file gives only its directives. A dot in a
// directory name does not count: "v1.h/script" has no extension. "part.rc2" is not on the list, so
// its text is compiled.
bool IsHeader(const std::string& p) {
  size_t dot = p.find_last_of('.');
  if (dot == std::string::npos || p.find('/', dot) != std::string::npos) return false;
  std::string ext = p.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == "h" || ext == "hh" || ext == "hpp" || ext == "hxx" || ext == "c" || ext == "cc" || ext == "cpp" ||
         ext == "inl";
}

// Logical lines: continuations joined, comments gone (a comment becomes one
// blank; a block comment over several lines joins them into the first).
std::vector<Line> SplitLines(const std::string& text, int file) {
  std::vector<Line> lines;
  int commentLine = 0;
  std::string cur;
  // line counts physical lines, start is where the current logical line began. Joined lines
  // advance only line, so errors name the first line of the group.
  int line = 1, start = 1;
  bool inBlock = false;
  char quote = 0;
  size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    char c = text[i];
    char next = i + 1 < n ? text[i + 1] : '\0';
    // Tested before the comment and quote states, so a continuation also joins lines inside a
    // string or a block comment. Both LF and CR LF endings count.
    if (c == '\\' && (next == '\n' || (next == '\r' && i + 2 < n && text[i + 2] == '\n'))) {
      i += next == '\n' ? 1 : 2;
      ++line;
      continue;
    }
    if (inBlock) {
      if (c == '*' && next == '/') {
        inBlock = false;
        ++i;
        cur += ' ';
      } else if (c == '\n') {
        ++line;
      }
      continue;
    }
    if (c == '\n') {
      // With CR LF endings the CR has already been added to cur.
      if (!cur.empty() && cur.back() == '\r') cur.pop_back();
      lines.push_back({start, cur});
      cur.clear();
      // A quote left open ends with its line. The lexer can then report it there, and an odd
      // apostrophe does not swallow the lines after it.
      quote = 0;
      start = ++line;
      continue;
    }
    if (quote) {
      cur += c;
      if (c == '\\' && next != '\n' && next != '\0') {
        cur += next;
        ++i;
      } else if (c == quote) {
        quote = 0;
      }
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
      cur += c;
      continue;
    }
    // Stops in front of the newline, which the next round needs to close the line.
    if (c == '/' && next == '/') {
      while (i + 1 < n && text[i + 1] != '\n') ++i;
      continue;
    }
    if (c == '/' && next == '*') {
      inBlock = true;
      commentLine = line;
      ++i;
      continue;
    }
    cur += c;
  }
  // Reported where the comment was opened, since the end of the text says nothing about the cause.
  if (inBlock) throw Error(Location{file, commentLine}, "comment without its end");
  // The last line may lack its newline.
  if (!cur.empty()) lines.push_back({start, cur});
  return lines;
}

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\f\v");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r\f\v");
  return s.substr(b, e - b + 1);
}

// #if arithmetic, C rules, 64-bit.
class CondEval {
 public:
  CondEval(const std::vector<Token>& t, Location at) : t_(t), at_(at) {}
  // The methods below form a ladder from the loosest operator to the tightest: each reads its
  // operands through the next one, and i_ is the shared position. Tokens left over are an error,
  // as in "1 2".
  int64_t Run() {
    if (t_.empty()) throw Error(at_, "#if with no expression");
    int64_t v = Cond();
    if (i_ != t_.size()) throw Error(at_, "unexpected '" + Text(t_[i_]) + "' in #if");
    return v;
  }

 private:
  static std::string Text(const Token& t) { return t.kind == Tok::String ? "\"" + Utf16ToUtf8(t.str) + "\"" : t.text; }
  bool Is(const char* p) const { return i_ < t_.size() && t_[i_].kind == Tok::Punct && t_[i_].text == p; }
  bool Accept(const char* p) {
    if (!Is(p)) return false;
    ++i_;
    return true;
  }
  // The last operand is read by Cond again, so a ? b : c ? d : e groups to the right. Both arms
  // are read whichever is chosen, because i_ must pass their tokens.
  int64_t Cond() {
    int64_t c = Or();
    if (!Accept("?")) return c;
    int64_t a = Cond();
    if (!Accept(":")) throw Error(at_, "expected ':' in #if");
    int64_t b = Cond();
    return c ? a : b;
  }
  int64_t Or() {
    int64_t v = And();
    while (Accept("||")) {
      // Read into r first: written as v || And(), a true v would skip the call and leave the right
      // operand's tokens unread.
      int64_t r = And();
      v = v || r;
    }
    return v;
  }
  int64_t And() {
    int64_t v = BitOr();
    while (Accept("&&")) {
      int64_t r = BitOr();
      v = v && r;
    }
    return v;
  }
  int64_t BitOr() {
    int64_t v = BitXor();
    while (Accept("|")) v |= BitXor();
    return v;
  }
  int64_t BitXor() {
    int64_t v = BitAnd();
    while (Accept("^")) v ^= BitAnd();
    return v;
  }
  int64_t BitAnd() {
    int64_t v = Eq();
    while (Accept("&")) v &= Eq();
    return v;
  }
  // Works from left to right on results of 0 or 1: 3 == 3 == 1 becomes 1 == 1, so 1.
  int64_t Eq() {
    int64_t v = Rel();
    for (;;) {
      if (Accept("=="))
        v = v == Rel();
      else if (Accept("!="))
        v = v != Rel();
      else
        return v;
    }
  }
  int64_t Rel() {
    int64_t v = Shift();
    for (;;) {
      if (Accept("<="))
        v = v <= Shift();
      else if (Accept(">="))
        v = v >= Shift();
      else if (Accept("<"))
        v = v < Shift();
      else if (Accept(">"))
        v = v > Shift();
      else
        return v;
    }
  }
  // The count is read by Add, so 1 << 2 + 1 is 8. Masking with 63 keeps it within the type's
  // width, where C++ defines the shift: 1 << 65 gives 2.
  int64_t Shift() {
    int64_t v = Add();
    for (;;) {
      if (Accept("<<"))
        v = static_cast<int64_t>(static_cast<uint64_t>(v) << (Add() & 63));
      else if (Accept(">>"))
        v >>= (Add() & 63);
      else
        return v;
    }
  }
  // Sums are formed unsigned because signed overflow is undefined in C++; they wrap instead. The
  // loop makes 1 - 2 - 3 equal -4.
  int64_t Add() {
    int64_t v = Mul();
    for (;;) {
      if (Accept("+"))
        v = static_cast<int64_t>(static_cast<uint64_t>(v) + static_cast<uint64_t>(Mul()));
      else if (Accept("-"))
        v = static_cast<int64_t>(static_cast<uint64_t>(v) - static_cast<uint64_t>(Mul()));
      else
        return v;
    }
  }
  int64_t Mul() {
    int64_t v = Unary();
    for (;;) {
      if (Accept("*")) {
        v = static_cast<int64_t>(static_cast<uint64_t>(v) * static_cast<uint64_t>(Unary()));
      } else if (Is("/") || Is("%")) {
        // The operator must be noted before Unary moves i_ on.
        bool div = t_[i_++].text == "/";
        int64_t r = Unary();
        if (r == 0) throw Error(at_, "division by zero in #if");
        // The smallest int64_t divided by -1 does not fit the type and could stop the program, so
        // -1 is handled without dividing.
        if (r == -1) {
          v = div ? static_cast<int64_t>(0 - static_cast<uint64_t>(v)) : 0;
        } else {
          v = div ? v / r : v % r;
        }
      } else {
        return v;
      }
    }
  }
  // Calls itself for the operand, so signs stack and bind tighter than any binary operator: -2 + 3
  // is 1. A parenthesis starts again at Cond.
  int64_t Unary() {
    if (Accept("-")) return static_cast<int64_t>(0 - static_cast<uint64_t>(Unary()));
    if (Accept("+")) return Unary();
    if (Accept("~")) return ~Unary();
    if (Accept("!")) return !Unary();
    if (Accept("(")) {
      int64_t v = Cond();
      if (!Accept(")")) throw Error(at_, "expected ')' in #if");
      return v;
    }
    if (i_ < t_.size() && t_[i_].kind == Tok::Number) return t_[i_++].value;
    if (i_ < t_.size() && t_[i_].kind == Tok::Ident) {  // not a macro: 0, as in C
      ++i_;
      return 0;
    }
    if (i_ >= t_.size()) throw Error(at_, "#if expression ends too early");
    throw Error(at_, "unexpected '" + Text(t_[i_]) + "' in #if");
  }

  // A reference: the tokens must outlive the evaluator.
  const std::vector<Token>& t_;
  size_t i_ = 0;
  Location at_;
};

}  // namespace

Preprocessor::Preprocessor(Sources& sources, std::vector<std::string> includeDirs)
    : sources_(sources), includeDirs_(std::move(includeDirs)) {
  // Set before any text is read, so that headers shared with C++ can test for the resource
  // compiler from their first line.
  Define("RC_INVOKED", "1");
  Define("NV_RC_INVOKED", "1");
}

// Makes a macro without parameters and replaces one of the same name. A value that Lex refuses
// throws here, unlike in DefineMacro.
void Preprocessor::Define(const std::string& name, const std::string& value) {
  Macro m;
  Lex(value, Location{}, m.body);
  macros_[name] = std::move(m);
}

// Search order: an absolute name as it is, then the directory of the file that from points into,
// the include directories in their order, and last the working directory. An empty result means
// not found.
std::string Preprocessor::Locate(const std::string& name, Location from) const {
  if (name.empty()) return {};
  if (name[0] == '/') return IsFile(name) ? name : std::string();
  if (from.file >= 0) {
    std::string p = DirOf(sources_.paths[static_cast<size_t>(from.file)]) + "/" + name;
    if (IsFile(p)) return p;
  }
  for (const std::string& d : includeDirs_) {
    std::string p = d + "/" + name;
    if (IsFile(p)) return p;
  }
  return IsFile(name) ? name : std::string();
}

// Clears only out_; macros and once-only files of an earlier call remain.
std::vector<Token> Preprocessor::Run(const std::string& script) {
  out_.clear();
  ProcessFile(script, Location{}, 0);
  Token end;
  end.kind = Tok::End;
  end.at = out_.empty() ? Location{sources_.Add(script), 1} : out_.back().at;
  out_.push_back(end);
  return std::move(out_);
}

// from is the place of the #include, used when path cannot be opened. depth is 0 for the script
// itself.
void Preprocessor::ProcessFile(const std::string& path, Location from, int depth) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Error(from, "cannot open '" + path + "'");
  std::stringstream ss;
  ss << in.rdbuf();
  std::string text = ss.str();
  // A UTF-8 byte order mark would otherwise stand before the first token or hide a # on the first
  // line.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  int file = sources_.Add(path);
  bool header = IsHeader(path);
  // The groups open on entry belong to the including files.
  size_t conds = conds_.size();
  for (const Line& line : SplitLines(text, file)) {
    Location at{file, line.number};
    std::string t = Trim(line.text);
    // Directives are followed in headers and skipped groups too; Directive itself decides what
    // counts there.
    if (!t.empty() && t[0] == '#') {
      Directive(Trim(t.substr(1)), at, path, depth);
      continue;
    }
    if (t.empty() || header || !Active()) continue;
    // Each logical line is expanded alone, so a macro call needs its closing parenthesis on the
    // same logical line.
    std::vector<Token> toks;
    Lex(line.text, at, toks);
    std::vector<std::string> active;
    std::vector<Token> expanded = Expand(toks, active);
    out_.insert(out_.end(), expanded.begin(), expanded.end());
  }
  // Names the innermost group still open, at its #if.
  if (conds_.size() > conds) throw Error(conds_.back().at, "#if without #endif");
}

namespace {

// The macro name at the start of s, which the directive `directive` needs.
std::string MacroName(const std::string& s, const std::string& directive, Location at) {
  std::string n;
  for (char c : s) {
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) break;
    n += c;
  }
  // An empty name comes from a missing one or from a foreign character at the start.
  if (n.empty() || std::isdigit(static_cast<unsigned char>(n[0])))
    throw Error(at, "#" + directive + " needs a macro name");
  return n;
}

}  // namespace

// Returns false when name is no conditional, so the caller goes on with it. Each entry of conds_
// keeps whether the surroundings are active, whether this branch is, and whether one was taken.
// For #if 0, #elif 1, #else, the second branch is active and sets taken, which turns the #else
// off.
bool Preprocessor::Conditional(const std::string& name, const std::string& rest, Location at) {
  if (name == "if" || name == "ifdef" || name == "ifndef") {
    // Inside a skipped group the condition is not evaluated, so an expression that cannot be read
    // does no harm there. The entry is still pushed to match its #endif.
    bool parent = Active();
    bool v = false;
    if (parent) {
      if (name == "if")
        v = Evaluate(rest, at);
      else
        v = (macros_.count(MacroName(rest, name, at)) != 0) == (name == "ifdef");
    }
    conds_.push_back({parent, parent && v, parent && v, false, at});
    return true;
  }
  if (name == "elif") {
    if (conds_.empty()) throw Error(at, "#elif without #if");
    Cond& c = conds_.back();
    if (c.sawElse) throw Error(at, "#elif after #else");
    // After a taken branch the later conditions are not evaluated either.
    if (c.taken || !c.parentActive) {
      c.active = false;
    } else {
      c.active = Evaluate(rest, at);
      c.taken = c.active;
    }
    return true;
  }
  if (name == "else") {
    if (conds_.empty()) throw Error(at, "#else without #if");
    Cond& c = conds_.back();
    if (c.sawElse) throw Error(at, "#else after #else");
    c.sawElse = true;
    c.active = c.parentActive && !c.taken;
    c.taken = true;
    return true;
  }
  if (name == "endif") {
    if (conds_.empty()) throw Error(at, "#endif without #if");
    conds_.pop_back();
    return true;
  }
  return false;
}

void Preprocessor::DefineMacro(const std::string& rest, Location at) {
  std::string n = MacroName(rest, "define", at);
  Macro m;
  size_t p = n.size();
  // Only a parenthesis directly after the name starts parameters: F(a) takes one, while F (1) has
  // the body (1).
  if (p < rest.size() && rest[p] == '(') {
    m.function = true;
    size_t close = rest.find(')', p);
    if (close == std::string::npos) throw Error(at, "#define " + n + ": missing ')'");
    std::string params = rest.substr(p + 1, close - p - 1);
    std::stringstream ps(params);
    std::string one;
    while (std::getline(ps, one, ',')) {
      one = Trim(one);
      // Empty pieces are dropped, so F() has no parameters.
      if (!one.empty()) m.params.push_back(one);
    }
    p = close + 1;
  }
  NV_ASSERT(p <= rest.size(), "the body starts within the line");
  // Shared headers define macros whose bodies this lexer may not read. The error is kept in broken
  // and thrown by Expand at the first use, so unused ones do not stop the script.
  try {
    Lex(rest.substr(p), at, m.body);
  } catch (const Error& err) {
    m.body.clear();
    m.broken = err.what();
  }
  macros_[n] = std::move(m);
}

void Preprocessor::Include(const std::string& rest, Location at, const std::string& path, int depth) {
  // The script is at depth 0, so 32 levels of includes fit below it. This ends a file that keeps
  // including itself.
  if (depth >= 32) throw Error(at, "#include nested too deeply");
  std::string file;
  bool angle = false;
  if (!rest.empty() && rest[0] == '"') {
    size_t close = rest.find('"', 1);
    if (close == std::string::npos) throw Error(at, "#include: missing '\"'");
    file = rest.substr(1, close - 1);
  } else if (!rest.empty() && rest[0] == '<') {
    size_t close = rest.find('>', 1);
    if (close == std::string::npos) throw Error(at, "#include: missing '>'");
    file = rest.substr(1, close - 1);
    angle = true;
  } else {
    throw Error(at, "#include expects \"file\" or <file>");
  }
  std::string found;
  if (file[0] == '/') {
    found = IsFile(file) ? file : "";
  } else {
    // The quoted form looks beside the including file first; the angle form tries that place only
    // after the include directories.
    std::string beside = DirOf(path) + "/" + file;
    if (!angle && IsFile(beside)) found = beside;
    for (size_t i = 0; found.empty() && i < includeDirs_.size(); ++i)
      if (IsFile(includeDirs_[i] + "/" + file)) found = includeDirs_[i] + "/" + file;
    if (found.empty() && IsFile(beside)) found = beside;
  }
  if (found.empty()) throw Error(at, "cannot find include file '" + file + "'");
  // Compared by canonical path, as Directive stored it.
  if (std::find(once_.begin(), once_.end(), Canonical(found)) != once_.end()) return;
  ProcessFile(found, at, depth + 1);
}

void Preprocessor::Directive(const std::string& text, Location at, const std::string& path, int depth) {
  size_t e = 0;
  while (e < text.size() && (std::isalnum(static_cast<unsigned char>(text[e])) || text[e] == '_')) ++e;
  std::string name = text.substr(0, e);
  std::string rest = Trim(text.substr(e));

  // Conditionals are followed even inside skipped groups.
  if (Conditional(name, rest, at)) return;
  // From here on a skipped group ignores everything, #error and unknown directives included.
  if (!Active()) return;

  if (name == "define") {
    DefineMacro(rest, at);
    return;
  }
  if (name == "undef") {
    macros_.erase(MacroName(rest, name, at));
    return;
  }
  if (name == "include") {
    Include(rest, at, path, depth);
    return;
  }
  if (name == "pragma") {
    if (rest == "once") once_.push_back(Canonical(path));
    return;  // code_page and the like change nothing here
  }
  if (name == "error") throw Error(at, "#error " + rest);
  if (name == "line" || name == "warning" || name == "ident" || name.empty()) return;
  if (IsHeader(path)) return;  // directives of other compilers in shared headers
  throw Error(at, "unknown directive '#" + name + "'");
}

// defined and __has_include are replaced by 1 or 0 before Expand runs. With X defined as 1,
// defined(X) would otherwise turn into defined(1).
bool Preprocessor::Evaluate(const std::string& text, Location at) {
  std::vector<Token> raw;
  Lex(text, at, raw);
  // defined X, defined(X) and __has_include(...) before macros expand.
  std::vector<Token> toks;
  for (size_t i = 0; i < raw.size(); ++i) {
    const Token& t = raw[i];
    auto isP = [&](size_t k, const char* p) { return k < raw.size() && raw[k].kind == Tok::Punct && raw[k].text == p; };
    if (t.kind == Tok::Ident && (t.text == "defined" || t.text == "__has_include")) {
      Token v;
      v.kind = Tok::Number;
      v.at = at;
      if (t.text == "defined") {
        size_t k = i + 1;
        bool paren = isP(k, "(");
        if (paren) ++k;
        if (k >= raw.size() || raw[k].kind != Tok::Ident) throw Error(at, "defined needs a macro name");
        v.value = macros_.count(raw[k].text) ? 1 : 0;
        // k ends on the last token used, with or without parentheses, and the loop then steps past
        // it: for defined(X), i goes from 0 to 3.
        if (paren && !isP(++k, ")")) throw Error(at, "defined: missing ')'");
        i = k;
      } else {
        if (!isP(i + 1, "(")) throw Error(at, "__has_include needs '('");
        size_t k = i + 2;
        std::string file;
        if (k < raw.size() && raw[k].kind == Tok::String) {
          file = Utf16ToUtf8(raw[k].str);
          ++k;
        } else if (isP(k, "<")) {
          // The name in angle brackets was cut into tokens, so their texts are joined again.
          for (++k; k < raw.size() && !isP(k, ">"); ++k) file += raw[k].text;
          ++k;
        }
        if (!isP(k, ")")) throw Error(at, "__has_include: missing ')'");
        bool found = false;
        for (const std::string& d : includeDirs_) found = found || IsFile(d + "/" + file);
        v.value = found || !Locate(file, at).empty() ? 1 : 0;
        i = k;
      }
      toks.push_back(v);
      continue;
    }
    toks.push_back(t);
  }
  std::vector<std::string> active;
  std::vector<Token> expanded = Expand(toks, active);
  return CondEval(expanded, at).Run() != 0;
}

// active holds the macros now being replaced, innermost last. It keeps a macro from expanding
// within its own result, which would never end.
std::vector<Token> Preprocessor::Expand(const std::vector<Token>& in, std::vector<std::string>& active) {
  std::vector<Token> out;
  for (size_t i = 0; i < in.size(); ++i) {
    const Token& t = in[i];
    auto it = t.kind == Tok::Ident && !t.noExpand ? macros_.find(t.text) : macros_.end();
    if (it == macros_.end()) {
      out.push_back(t);
      continue;
    }
    if (std::find(active.begin(), active.end(), t.text) != active.end()) {
      Token same = t;
      // The mark stays with the token, so later passes leave it alone too. With A defined as A +
      // 1, A becomes A + 1 and stops.
      same.noExpand = true;  // a macro that names itself stays a name
      out.push_back(same);
      continue;
    }
    const Macro& m = it->second;
    bool call = m.function && i + 1 < in.size() && in[i + 1].kind == Tok::Punct && in[i + 1].text == "(";
    if (m.function && !call) {  // a function-like macro's name alone is just a name
      out.push_back(t);
      continue;
    }
    // Only a real use gets here; the bare name of a function-like macro has already passed.
    if (!m.broken.empty()) throw Error(t.at, "macro " + t.text + " cannot be used here: " + m.broken);
    std::vector<Token> body;
    if (!call) {
      body = m.body;
    } else {
      // Starts with one empty argument, and each outer comma adds another. Commas in inner
      // parentheses do not split: F((1, 2), 3) has two arguments.
      std::vector<std::vector<Token>> args(1);
      size_t j = i + 2;
      int nest = 0;
      for (;; ++j) {
        if (j >= in.size()) throw Error(t.at, "unterminated call of macro " + t.text);
        const Token& a = in[j];
        if (a.kind == Tok::Punct && a.text == "(") ++nest;
        if (a.kind == Tok::Punct && a.text == ")") {
          if (nest == 0) break;
          --nest;
        }
        if (a.kind == Tok::Punct && a.text == "," && nest == 0)
          args.emplace_back();
        else
          args.back().push_back(a);
      }
      i = j;
      // F() reads as one empty argument; for a macro without parameters that means none.
      if (m.params.empty() && args.size() == 1 && args[0].empty()) args.clear();
      if (args.size() != m.params.size())
        throw Error(t.at, "macro " + t.text + " takes " + std::to_string(m.params.size()) + " argument(s)");
      // Arguments are expanded before they go in; the finished body is then expanded once more
      // with this macro active.
      for (auto& a : args) a = Expand(a, active);
      for (const Token& b : m.body) {
        auto p = b.kind == Tok::Ident ? std::find(m.params.begin(), m.params.end(), b.text) : m.params.end();
        if (p != m.params.end()) {
          const auto& a = args[static_cast<size_t>(p - m.params.begin())];
          body.insert(body.end(), a.begin(), a.end());
        } else {
          body.push_back(b);
        }
      }
    }
    // All tokens take the place of the use, so a later error points at the script's line and not
    // at the #define.
    for (Token& b : body) b.at = t.at;
    active.push_back(t.text);
    std::vector<Token> expanded = Expand(body, active);
    active.pop_back();
    out.insert(out.end(), expanded.begin(), expanded.end());
  }
  return out;
}

}  // namespace nv::rc
