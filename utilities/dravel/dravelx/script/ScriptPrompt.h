// The parsing half of the script prompt: what a prompt statement asks and how
// the prompt window shows its label. The window itself only displays these.
#pragma once

#include <string>

namespace dravelx {

struct PromptSpec {
  std::string strLabel;
  std::string strDefault;
};

// From the prompt token as written (?label=default, ?=default, ?, Get) and,
// when the token carries neither, the statement's arguments: the default is
// argument 1 as written, the label the text of argument 2.
PromptSpec ParsePromptStatement(const std::string& token, int nArgs, const std::string& strWord1,
                                const std::string& strText2);

// The label as the prompt shows it: "&" before the first letter or digit
// unless the label already has an access key ("&&" is a plain "&"), and a
// closing ":".
std::string FormatPromptLabel(const std::string& label);

}  // namespace dravelx
