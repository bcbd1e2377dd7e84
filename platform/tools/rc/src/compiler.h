// nvrc: the preprocessor, the script compiler and the generated source.
#pragma once

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "common.h"

namespace nv::rc {

// The C-style preprocessor of resource scripts: #include, #define (object-
// and function-like), #undef, #if/#ifdef/#ifndef/#elif/#else/#endif,
// #pragma once, #error. Headers (.h, .c and the like) contribute only their
// directives, as is usual for resource compilers; scripts contribute their
// tokens, with macros expanded.
class Preprocessor {
 public:
  Preprocessor(Sources& sources, std::vector<std::string> includeDirs);
  // -D NAME[=VALUE]
  void Define(const std::string& name, const std::string& value);
  std::vector<Token> Run(const std::string& script);
  // A file a script names: beside the file that names it, then in the
  // include folders. Empty when there is none.
  std::string Locate(const std::string& name, Location from) const;

 private:
  struct Macro {
    bool function = false;
    std::vector<std::string> params;
    std::vector<Token> body;
    std::string broken;  // why the body could not be read; an error when used
  };
  struct Cond {
    bool parentActive, active, taken, sawElse;
    Location at;
  };
  void ProcessFile(const std::string& path, Location from, int depth);
  // One directive line (the text after its '#') of the file at `path`,
  // included `depth` deep. Its steps:
  void Directive(const std::string& text, Location at, const std::string& path, int depth);
  // - #if, #ifdef, #ifndef, #elif, #else and #endif (false for the others);
  bool Conditional(const std::string& name, const std::string& rest, Location at);
  // - #define;
  void DefineMacro(const std::string& rest, Location at);
  // - #include.
  void Include(const std::string& rest, Location at, const std::string& path, int depth);
  bool Active() const { return conds_.empty() || conds_.back().active; }
  bool Evaluate(const std::string& text, Location at);
  std::vector<Token> Expand(const std::vector<Token>& in, std::vector<std::string>& active);

  Sources& sources_;
  std::vector<std::string> includeDirs_;
  std::map<std::string, Macro> macros_;
  std::vector<Cond> conds_;
  std::vector<std::string> once_;
  std::vector<Token> out_;
};

struct Resource {
  uint16_t typeId = 0;
  std::string typeName;  // upper case; empty for an id
  uint16_t nameId = 0;
  std::string name;      // upper case; empty for an id
  uint16_t language = 0;
  std::vector<uint8_t> data;
  Location at;
};

// Compiles the script's tokens into resources. Throws Error.
std::vector<Resource> Compile(const std::vector<Token>& tokens, Preprocessor& pp, Sources& sources);

// The C++ source that holds the table and registers it with the platform.
void WriteSource(const std::vector<Resource>& resources, const std::string& script, std::ostream& out);

}  // namespace nv::rc
