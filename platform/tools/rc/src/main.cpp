// nvrc: compiles a resource script into a C++ source that carries the
// module's resource table.
//
//   nvrc [-I dir]... [-D name[=value]]... -o out.cpp [-d out.d] script.rc
//
// -d writes the files the output depends on (the script, every header it
// includes, every picture and data file) in the make form build tools read.
// Exit status: 0 done, 1 an error in the script (reported as
// "file:line: error: text"), 2 wrong usage or an output that cannot be
// written.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "compiler.h"

namespace {

int Usage() {
  std::cerr << "usage: nvrc [-I dir]... [-D name[=value]]... -o out.cpp [-d out.d] script.rc\n";
  return 2;
}

std::string DepEscape(const std::string& p) {
  std::string o;
  for (char c : p) {
    if (c == ' ' || c == '#') o += '\\';
    if (c == '$') o += '$';
    o += c;
  }
  return o;
}

// Writes to a temporary name first, so that a failed run leaves no half file
// for the build to take as current.
bool WriteFile(const std::string& path, const std::string& text) {
  std::string tmp = path + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << text;
    if (!out.flush()) return false;
  }
  return std::rename(tmp.c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> includes;
  std::vector<std::pair<std::string, std::string>> defines;
  std::string output, depfile, script;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](const char* flag) -> std::string {
      if (a.size() > 2) return a.substr(2);
      if (i + 1 >= argc) {
        std::cerr << "nvrc: " << flag << " needs a value\n";
        return {};
      }
      return argv[++i];
    };
    if (a.rfind("-I", 0) == 0) {
      std::string d = value("-I");
      if (d.empty()) return Usage();
      includes.push_back(d);
    } else if (a.rfind("-D", 0) == 0) {
      std::string d = value("-D");
      if (d.empty()) return Usage();
      size_t eq = d.find('=');
      defines.emplace_back(d.substr(0, eq), eq == std::string::npos ? "1" : d.substr(eq + 1));
    } else if (a == "-o") {
      output = value("-o");
    } else if (a == "-d") {
      depfile = value("-d");
    } else if (!a.empty() && a[0] == '-') {
      std::cerr << "nvrc: unknown option " << a << "\n";
      return Usage();
    } else if (script.empty()) {
      script = a;
    } else {
      return Usage();
    }
  }
  if (script.empty() || output.empty()) return Usage();

  nv::rc::Sources sources;
  std::string source;
  try {
    nv::rc::Preprocessor pp(sources, includes);
    for (auto& [name, val] : defines) pp.Define(name, val);
    std::vector<nv::rc::Token> tokens = pp.Run(script);
    std::vector<nv::rc::Resource> resources = nv::rc::Compile(tokens, pp, sources);
    std::ostringstream out;
    nv::rc::WriteSource(resources, script, out);
    source = out.str();
  } catch (const nv::rc::Error& e) {
    std::cerr << sources.Describe(e.where) << ": error: " << e.what() << "\n";
    return 1;
  }
  if (!WriteFile(output, source)) {
    std::cerr << "nvrc: cannot write " << output << "\n";
    return 2;
  }
  if (!depfile.empty()) {
    std::string deps = DepEscape(output) + ":";
    for (const std::string& p : sources.paths) deps += " \\\n  " + DepEscape(p);
    deps += "\n";
    if (!WriteFile(depfile, deps)) {
      std::cerr << "nvrc: cannot write " << depfile << "\n";
      return 2;
    }
  }
  return 0;
}
