// The registrar: parses a registry script completely, then applies it.
#include <com/registrar.h>

#include "regutil.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <memory>

namespace nv::com {

namespace {

// Turns a registry script into a tree of roots, keys and values, then writes that tree to the
// registry, removes it or lists it. The parser pulls tokens through Next and calls itself for
// nested blocks, and the functions that register, unregister and list walk the same nodes
// recursively. The registry is not touched before the whole text has parsed, so a syntax error
// leaves it as it was. Replacements are expanded while the text is read, so they have to be added
// before a script is run.
struct ValueDef {
  std::string name;  // empty: the key's default value
  DWORD type = REG_SZ;
  std::string data;  // bytes as stored (text without terminator)
};

// One key of the script with its flags, its values and the keys nested in its block. The name may
// be a path such as "A\B", which still makes a single node.
struct KeyNode {
  std::string name;
  bool noRemove = false;
  bool forceRemove = false;
  bool deleteKey = false;
  // Set when the script gave "= type data" after the name; without it defaultValue carries no
  // meaning.
  bool hasDefault = false;
  ValueDef defaultValue;
  std::vector<ValueDef> values;
  std::vector<KeyNode> children;
};

struct RootNode {
  HKEY root;
  std::string rootName;  // canonical short form, for listings
  std::vector<KeyNode> keys;
};

// Quoted is kept apart from Word so that quoted text is never read as a flag, a root or "val".
struct Token {
  enum Kind { End, Word, Quoted, Open, Close, Equals } kind = End;
  std::string text;
};

bool EqualsNoCase(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  // Both texts must end together: "val" against "value" stops at index 3 with "u" left over and
  // fails.
  return i == a.size() && b[i] == 0;
}

class Parser {
 public:
  // Keeps references only, so the text and the map must outlive the parser.
  Parser(const std::string& text, const std::map<std::string, std::string>& repl) : m_s(text), m_repl(repl) {}

  HRESULT Parse(std::vector<RootNode>* roots) {
    for (;;) {
      Token t;
      if (!Next(&t)) return E_INVALIDARG;
      if (t.kind == Token::End) return S_OK;
      if (t.kind != Token::Word) return E_INVALIDARG;
      RootNode r;
      if (!RootOf(t.text, &r)) return E_INVALIDARG;
      if (!Expect(Token::Open)) return E_INVALIDARG;
      // Passing null for the values makes a "val" entry directly under a root an error.
      HRESULT hr = ParseBody(&r.keys, nullptr);
      if (FAILED(hr)) return hr;
      // Appended only once its block has closed, so a listed root is always complete.
      roots->push_back(std::move(r));
    }
  }

 private:
  static bool RootOf(const std::string& w, RootNode* r) {
    struct {
      const char* a;
      const char* b;
      HKEY h;
      const char* canon;
    } kRoots[] = {{"HKCR", "HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT, "HKCR"},
                  {"HKCU", "HKEY_CURRENT_USER", HKEY_CURRENT_USER, "HKCU"},
                  {"HKLM", "HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE, "HKLM"},
                  {"HKU", "HKEY_USERS", HKEY_USERS, "HKU"}};
    for (const auto& k : kRoots) {
      // Short and long root names are both accepted in any case; listings then show the short one.
      if (EqualsNoCase(w, k.a) || EqualsNoCase(w, k.b)) {
        r->root = k.h;
        r->rootName = k.canon;
        return true;
      }
    }
    return false;
  }

  // Keys and "val" entries up to the closing brace.
  HRESULT ParseBody(std::vector<KeyNode>* keys, std::vector<ValueDef>* values) {
    for (;;) {
      Token t;
      if (!Next(&t)) return E_INVALIDARG;
      if (t.kind == Token::Close) return S_OK;
      if (t.kind == Token::End) return E_INVALIDARG;  // unclosed block
      // Tested before the flags, so a key that is really called "val" has to be quoted.
      if (t.kind == Token::Word && EqualsNoCase(t.text, "val")) {
        if (!values) return E_INVALIDARG;  // values belong to keys, not roots
        ValueDef v;
        Token name;
        if (!Next(&name) || (name.kind != Token::Word && name.kind != Token::Quoted)) return E_INVALIDARG;
        v.name = name.text;
        if (!Expect(Token::Equals)) return E_INVALIDARG;
        HRESULT hr = ParseValue(&v);
        if (FAILED(hr)) return hr;
        values->push_back(std::move(v));
        continue;
      }
      KeyNode k;
      // Flags come before the name; a quoted name is never a flag.
      while (t.kind == Token::Word) {
        if (EqualsNoCase(t.text, "NoRemove")) k.noRemove = true;
        else if (EqualsNoCase(t.text, "ForceRemove")) k.forceRemove = true;
        else if (EqualsNoCase(t.text, "Delete")) k.deleteKey = true;
        else break;
        // Flags may be combined in any order. The loop stops at the first word that is no flag,
        // which becomes the name, so a key called "Delete" needs quotes.
        if (!Next(&t)) return E_INVALIDARG;
      }
      if (t.kind != Token::Word && t.kind != Token::Quoted) return E_INVALIDARG;
      // A name can come out empty from '' or from a replacement with empty text.
      if (t.text.empty()) return E_INVALIDARG;
      // A name may be a path of names ("A\B"), as the registry takes it; an
      // empty name in the path (a backslash leading, trailing or doubled)
      // would make the key written another than the key listed.
      if (t.text.front() == '\\' || t.text.back() == '\\' || t.text.find("\\\\") != std::string::npos)
        return E_INVALIDARG;
      k.name = t.text;
      Token after;
      // Only looks ahead: the default value and the block are both optional, and any other token
      // belongs to the next entry.
      if (!Peek(&after)) return E_INVALIDARG;
      if (after.kind == Token::Equals) {
        Next(&after);
        k.hasDefault = true;
        HRESULT hr = ParseValue(&k.defaultValue);
        if (FAILED(hr)) return hr;
        // After a default value the lookahead is stale and is read again, so that a block may
        // follow.
        if (!Peek(&after)) return E_INVALIDARG;
      }
      if (after.kind == Token::Open) {
        Next(&after);
        // Nested keys and values land in this node, and the call returns having consumed the
        // matching closing brace.
        HRESULT hr = ParseBody(&k.children, &k.values);
        if (FAILED(hr)) return hr;
      }
      keys->push_back(std::move(k));
    }
  }

  HRESULT ParseValue(ValueDef* v) {
    Token type, data;
    // The type is a single unquoted letter: s for text, d for a number, b for bytes in
    // hexadecimal.
    if (!Next(&type) || type.kind != Token::Word || type.text.size() != 1) return E_INVALIDARG;
    if (!Next(&data) || (data.kind != Token::Word && data.kind != Token::Quoted)) return E_INVALIDARG;
    switch (std::tolower(static_cast<unsigned char>(type.text[0]))) {
      case 's':
        v->type = REG_SZ;
        v->data = data.text;
        return S_OK;
      case 'd': {
        if (data.text.empty()) return E_INVALIDARG;
        char* end = nullptr;
        errno = 0;
        // Base 0 takes decimal, 0x and leading-zero octal: "0x10" gives 16 and "010" gives 8.
        long long n = std::strtoll(data.text.c_str(), &end, 0);
        // The range spans signed and unsigned 32-bit numbers: -1 is stored as 0xFFFFFFFF, while
        // 4294967296 is refused. Trailing characters are refused too.
        if (*end || errno == ERANGE || n < INT32_MIN || n > static_cast<long long>(UINT32_MAX)) return E_INVALIDARG;
        DWORD d = static_cast<DWORD>(n);
        v->type = REG_DWORD;
        // Stored as the four bytes in the machine's own order, the form later handed to
        // RegSetValueEx.
        v->data.assign(reinterpret_cast<const char*>(&d), sizeof d);
        return S_OK;
      }
      case 'b': {
        const std::string& h = data.text;
        // Two digits make one byte, so an odd count is an error. "0AFF" becomes the bytes 0x0A and
        // 0xFF.
        if (h.size() % 2) return E_INVALIDARG;
        v->type = REG_BINARY;
        v->data.clear();
        for (size_t i = 0; i < h.size(); i += 2) {
          if (!std::isxdigit(static_cast<unsigned char>(h[i])) || !std::isxdigit(static_cast<unsigned char>(h[i + 1])))
            return E_INVALIDARG;
          v->data.push_back(static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16)));
        }
        return S_OK;
      }
      default:
        return E_INVALIDARG;
    }
  }

  // Consumes the token even on a mismatch, which is harmless because callers then abandon the
  // parse.
  bool Expect(Token::Kind kind) {
    Token t;
    return Next(&t) && t.kind == kind;
  }

  // Reads a token and puts the position back, so the following Next returns the same one.
  bool Peek(Token* t) {
    size_t save = m_pos;
    bool ok = Next(t);
    m_pos = save;
    return ok;
  }

  // %NAME% from the replacement map ("%%" is a percent sign); false when unknown.
  bool Replacement(std::string* out) {
    // Entered with the position on the first percent sign. For "%%" the closing sign is the very
    // next character, so the name is empty.
    size_t close = m_s.find('%', m_pos + 1);
    if (close == std::string::npos) return false;
    std::string name = m_s.substr(m_pos + 1, close - m_pos - 1);
    m_pos = close + 1;
    if (name.empty()) {
      out->push_back('%');
      return true;
    }
    for (const auto& [k, v] : m_repl) {
      if (EqualsNoCase(k, name.c_str())) {
        // The text is inserted verbatim and not scanned again: blanks, quotes, braces or percent
        // signs in it neither end the token nor start another replacement.
        out->append(v);
        return true;
      }
    }
    return false;
  }

  // Returns false only for an unterminated quote or a replacement that cannot be resolved. The end
  // of the text is a token of its own and can be read repeatedly.
  bool Next(Token* t) {
    while (m_pos < m_s.size() && std::isspace(static_cast<unsigned char>(m_s[m_pos]))) ++m_pos;
    t->text.clear();
    if (m_pos >= m_s.size()) {
      t->kind = Token::End;
      return true;
    }
    char c = m_s[m_pos];
    // A brace followed by more than blank space starts a name: "{clsid}".
    bool braceName = c == '{' && m_pos + 1 < m_s.size() && !std::isspace(static_cast<unsigned char>(m_s[m_pos + 1])) &&
                     m_s[m_pos + 1] != '{' && m_s[m_pos + 1] != '}';
    // A block's opening brace therefore needs a blank after it: "{ Foo" opens a block, while
    // "{Foo" is read as a word.
    if (!braceName && (c == '{' || c == '}' || c == '=')) {
      t->kind = c == '{' ? Token::Open : c == '}' ? Token::Close : Token::Equals;
      ++m_pos;
      return true;
    }
    if (c == '\'') {
      t->kind = Token::Quoted;
      ++m_pos;
      for (;;) {
        if (m_pos >= m_s.size()) return false;  // unterminated text
        char d = m_s[m_pos];
        if (d == '\'') {
          // A doubled quote stands for one quote inside the text: 'It''s' reads as It's.
          if (m_pos + 1 < m_s.size() && m_s[m_pos + 1] == '\'') {
            t->text.push_back('\'');
            m_pos += 2;
            continue;
          }
          ++m_pos;
          return true;
        }
        if (d == '%') {
          if (!Replacement(&t->text)) return false;
          continue;
        }
        t->text.push_back(d);
        ++m_pos;
      }
    }
    t->kind = Token::Word;
    bool braced = braceName;
    while (m_pos < m_s.size()) {
      char d = m_s[m_pos];
      // These characters end a word without being consumed, so "a=s" yields a word, an equals sign
      // and another word.
      if (std::isspace(static_cast<unsigned char>(d)) || d == '=' || d == '\'') break;
      // An opening brace is taken only as the first character of a braced name; elsewhere it ends
      // the word and is left for the next token.
      if (d == '{' && !(braced && t->text.empty())) break;
      if (d == '}') {
        // In a plain word the brace stays unread and closes the block at the next call.
        if (braced) {  // the closing brace belongs to the name
          t->text.push_back(d);
          ++m_pos;
        }
        break;
      }
      if (d == '%') {
        if (!Replacement(&t->text)) return false;
        continue;
      }
      t->text.push_back(d);
      ++m_pos;
    }
    return true;
  }

  const std::string& m_s;
  const std::map<std::string, std::string>& m_repl;
  size_t m_pos = 0;
};

LONG SetValue(HKEY key, const ValueDef& v) {
  // An empty name is passed as null, which addresses the key's default value. Text takes its own
  // path because data holds no terminator.
  if (v.type == REG_SZ) return reg::WriteString(key, v.name.empty() ? nullptr : v.name.c_str(), v.data);
  return RegSetValueEx(key, v.name.empty() ? nullptr : v.name.c_str(), 0, v.type,
                       reinterpret_cast<const BYTE*>(v.data.data()), static_cast<DWORD>(v.data.size()));
}

LONG RegisterKey(HKEY parent, const KeyNode& k) {
  // Nothing else of a node marked Delete is applied, including its values and children.
  if (k.deleteKey) return reg::DeleteTree(parent, k.name);
  // Clearing the old tree first means the key ends up with just what the script lists.
  if (k.forceRemove) {
    LONG r = reg::DeleteTree(parent, k.name);
    if (r != ERROR_SUCCESS) return r;
  }
  reg::Key key;
  LONG r = key.Create(parent, k.name);
  if (r != ERROR_SUCCESS) return r;
  if (k.hasDefault && (r = SetValue(key.get(), k.defaultValue)) != ERROR_SUCCESS) return r;
  for (const ValueDef& v : k.values)
    if ((r = SetValue(key.get(), v)) != ERROR_SUCCESS) return r;
  // Values are written before the children, and the first error ends the walk; undoing is left to
  // Run.
  for (const KeyNode& c : k.children)
    if ((r = RegisterKey(key.get(), c)) != ERROR_SUCCESS) return r;
  return ERROR_SUCCESS;
}

LONG UnregisterKey(HKEY parent, const KeyNode& k) {
  if (k.deleteKey) return ERROR_SUCCESS;  // deleted when registering already
  // NoRemove wins over ForceRemove. Otherwise the whole tree goes, including keys that others put
  // below it.
  if (k.forceRemove && !k.noRemove) return reg::DeleteTree(parent, k.name);
  reg::Key key;
  LONG r = key.Open(parent, k.name, KEY_ALL_ACCESS);
  // A key that is already gone counts as success, so unregistering can be repeated or follow a
  // partial registration.
  if (r == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
  if (r != ERROR_SUCCESS) return r;
  // Children go first, so that any subkey still found below was not removed by this script.
  for (const KeyNode& c : k.children)
    if ((r = UnregisterKey(key.get(), c)) != ERROR_SUCCESS) return r;
  for (const ValueDef& v : k.values) {
    r = RegDeleteValue(key.get(), v.name.c_str());
    if (r != ERROR_SUCCESS && r != ERROR_FILE_NOT_FOUND) return r;
  }
  // A NoRemove key stays, but its children have been processed and its named values deleted by
  // now.
  if (k.noRemove) return ERROR_SUCCESS;
  // Keys that others put below it keep it standing.
  bool keep = reg::HasSubKeys(key.get());
  // The handle is released before the key it refers to is deleted through the parent.
  key.Close();
  if (keep) return ERROR_SUCCESS;
  r = RegDeleteKey(parent, k.name.c_str());
  return r == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : r;
}

// Lists a key before its values and its children, with full paths such as "HKCR\A\B".
void ListKey(const std::string& parent, const KeyNode& k, std::vector<ScriptItem>* out) {
  std::string path = parent + "\\" + k.name;
  ScriptItem key;
  key.key = path;
  key.noRemove = k.noRemove;
  key.forceRemove = k.forceRemove;
  key.deleteKey = k.deleteKey;
  out->push_back(key);
  // Listed as a key only, since registering ignores the content of such a node.
  if (k.deleteKey) return;
  if (k.hasDefault) {
    // valueName stays empty, which marks the default value.
    ScriptItem v;
    v.key = path;
    v.isValue = true;
    out->push_back(v);
  }
  for (const ValueDef& d : k.values) {
    ScriptItem v;
    v.key = path;
    v.isValue = true;
    v.valueName = d.name;
    out->push_back(v);
  }
  for (const KeyNode& c : k.children) ListKey(path, c, out);
}

HRESULT Run(const std::string& script, const std::map<std::string, std::string>& repl, bool bRegister) {
  std::vector<RootNode> roots;
  HRESULT hr = Parser(script, repl).Parse(&roots);
  if (FAILED(hr)) return hr;  // nothing was touched
  LONG r = ERROR_SUCCESS;
  for (const RootNode& root : roots) {
    for (const KeyNode& k : root.keys) {
      r = bRegister ? RegisterKey(root.root, k) : UnregisterKey(root.root, k);
      if (r != ERROR_SUCCESS) break;
    }
    // Leaves the outer loop too, so that r still holds the first error.
    if (r != ERROR_SUCCESS) break;
  }
  if (r == ERROR_SUCCESS) return S_OK;
  // A registration that failed half-way takes back what it wrote.
  if (bRegister)
    for (const RootNode& root : roots)
      for (const KeyNode& k : root.keys) UnregisterKey(root.root, k);
  // Reports the error that stopped the run; the results of the cleanup above are dropped.
  return HRESULT_FROM_WIN32(r);
}

}  // namespace

HRESULT CRegObject::AddReplacement(LPCOLESTR lpszKey, LPCOLESTR lpszItem) {
  if (!lpszKey || !lpszItem) return E_INVALIDARG;
  return AddReplacement(ToUtf8(lpszKey), ToUtf8(lpszItem));
}

HRESULT CRegObject::AddReplacement(const std::string& key, const std::string& item) {
  if (key.empty()) return E_INVALIDARG;
  // Lookup ignores case, so a second spelling must overwrite the existing entry. Adding "Module"
  // after "MODULE" changes the value and keeps the first key.
  for (auto& [k, v] : m_replacements) {
    if (EqualsNoCase(k, key.c_str())) {
      v = item;
      return S_OK;
    }
  }
  m_replacements[key] = item;
  return S_OK;
}

HRESULT CRegObject::ClearReplacements() {
  m_replacements.clear();
  return S_OK;
}

HRESULT CRegObject::StringRegister(LPCOLESTR bstrData) {
  if (!bstrData) return E_INVALIDARG;
  return Run(ToUtf8(bstrData), m_replacements, true);
}

HRESULT CRegObject::StringUnregister(LPCOLESTR bstrData) {
  if (!bstrData) return E_INVALIDARG;
  return Run(ToUtf8(bstrData), m_replacements, false);
}

HRESULT CRegObject::StringRegister(const std::string& script) { return Run(script, m_replacements, true); }

HRESULT CRegObject::StringUnregister(const std::string& script) { return Run(script, m_replacements, false); }

HRESULT CRegObject::ListItems(const std::string& script, std::vector<ScriptItem>* items) {
  if (!items) return E_POINTER;
  std::vector<RootNode> roots;
  HRESULT hr = Parser(script, m_replacements).Parse(&roots);
  if (FAILED(hr)) return hr;
  // Cleared only after a successful parse, so on a syntax error the caller keeps the previous
  // list.
  items->clear();
  for (const RootNode& root : roots)
    for (const KeyNode& k : root.keys) ListKey(root.rootName, k, items);
  return S_OK;
}

HRESULT RunModuleRegistryScript(const char* script, const std::string& modulePath, BOOL bRegister,
                                _ATL_REGMAP_ENTRY* pMapEntries) {
  if (!script) return E_INVALIDARG;
  CRegObject ro;
  ro.AddReplacement(std::string("MODULE"), modulePath);
  ro.AddReplacement(std::string("MODULE_RAW"), modulePath);
  // The map ends at an entry with a null key, and a null map means no entries. Coming after the
  // two above, an entry named MODULE overrides the module path.
  for (_ATL_REGMAP_ENTRY* e = pMapEntries; e && e->szKey; ++e) {
    // A null item is replaced by empty text, since AddReplacement refuses null.
    HRESULT hr = ro.AddReplacement(e->szKey, e->szData ? e->szData : u"");
    if (FAILED(hr)) return hr;
  }
  return bRegister ? ro.StringRegister(std::string(script)) : ro.StringUnregister(std::string(script));
}

}  // namespace nv::com
